-- E-mail codes a stranger asks for no longer spend the owner's budget, the mailbox cap counts
-- the mailbox, and two first requests at once make one code.
--
-- - Any account could ask verify codes for an address another account had verified (in any
--   case): eight of them over two hours and the owner's own reset code was refused for the day.
--   A verify code for a mailbox another account has verified is now refused (email_in_use, 409),
--   mailing nothing; the refusal is charged to the caller's account and address.
-- - Anyone naming a username asked reset codes into its owner's mailbox: four of them and the
--   owner's own was refused for the hour (ten and the username's count was full). A reset code
--   is now charged to the address that asks: at most 5 an hour and 10 a day into one mailbox
--   from one client address (and the username's count of reset requests is kept per address,
--   0126). Neither touches the mailbox's count of verify codes nor the account's.
-- - The mailbox cap counted the written address: box+0@… to box+11@… were twelve mailboxes.
--   It now counts the mailbox, the address without its sub-address tag, case folded; the
--   address stored and mailed stays as written.
-- - A first request has no code row to lock, so parallel first requests all passed the minute
--   between two codes. A request now holds a lock on its account and purpose throughout.

-- The mailbox an address delivers to: without the "+tag" of its local part, case folded.
create function private.mailbox(p_address text) returns text
language sql immutable
set search_path = ''
as $$
    select lower(regexp_replace(btrim(p_address), '^([^@+]*)\+[^@]*(@[^@]*)$', '\1\2'));
$$;

-- Whose request each send was: the purpose, the client address that asked, and whether a mail
-- went (a refused verify code for another account's mailbox is counted against its caller only).
alter table private.email_code_sends
    add column purpose text not null default 'verify' check (purpose in ('verify', 'reset')),
    add column caller  text,
    add column mailed  boolean not null default true;
update private.email_code_sends set address = private.mailbox(address);

-- The refusal for a code from p_user's request (purpose p_purpose) to p_email, or null when it
-- may go; then it is counted.
create function private.email_code_refusal(p_user uuid, p_purpose text, p_email text) returns jsonb
language plpgsql volatile
set search_path = ''
as $$
declare
    mbox text := private.mailbox(p_email);
    caller_address text := private.client_address();
    in_use boolean := false;
    times timestamptz[];
    wait integer := 0;
begin
    -- Two requests at once count each other.
    perform pg_advisory_xact_lock(hashtextextended('email_code_mailbox:' || mbox, 0));
    perform pg_advisory_xact_lock(hashtextextended('email_code_user:' || p_user, 0));
    delete from private.email_code_sends s
     where (s.address = mbox or s.user_id = p_user) and s.created_at < now() - interval '1 day';
    if p_purpose = 'verify' then
        in_use := exists (select 1 from public.users u
                           where u.id <> p_user and u.email_verified and private.mailbox(u.email) = mbox);
        select coalesce(array_agg(s.created_at), '{}') into times
          from private.email_code_sends s where s.user_id = p_user and s.purpose = 'verify';
        wait := private.email_sends_wait(times, interval '1 day', 10);
        if not in_use then
            select coalesce(array_agg(s.created_at), '{}') into times
              from private.email_code_sends s
             where s.address = mbox and s.purpose = 'verify' and s.mailed;
            wait := greatest(wait, private.email_sends_wait(times, interval '1 hour', 5),
                             private.email_sends_wait(times, interval '1 day', 10));
        end if;
    else
        select coalesce(array_agg(s.created_at), '{}') into times
          from private.email_code_sends s
         where s.address = mbox and s.purpose = 'reset' and s.caller = caller_address;
        wait := greatest(private.email_sends_wait(times, interval '1 hour', 5),
                         private.email_sends_wait(times, interval '1 day', 10));
    end if;
    if wait = 0 then
        wait := private.rate_hit('email_code:address', caller_address, interval '1 hour', 30);
    end if;
    if wait > 0 then
        return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
    end if;
    insert into private.email_code_sends (user_id, address, purpose, caller, mailed)
    values (p_user, mbox, p_purpose, caller_address, not in_use);
    if in_use then
        return private.fn_error('email_in_use', 409);
    end if;
    return null;
end
$$;

CREATE OR REPLACE FUNCTION private.send_email_code(p_user uuid, p_purpose text, p_email text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    resend_at timestamptz;
    code text;
    mail record;
    refusal jsonb;
begin
    -- Held until the code is written: a first request has no row to lock yet.
    perform pg_advisory_xact_lock(hashtextextended('email_code:' || p_user || ':' || p_purpose, 0));
    select c.next_resend_at into resend_at
      from private.email_codes c
     where c.user_id = p_user and c.purpose = p_purpose and c.consumed_at is null
       for update;
    if resend_at > now() then
        return private.fn_error('rate_limited', 429, jsonb_build_object(
            'retry_in', greatest(1, ceil(extract(epoch from resend_at - now()))::integer)));
    end if;
    refusal := private.email_code_refusal(p_user, p_purpose, p_email);
    if refusal is not null then
        return refusal;
    end if;
    code := private.new_email_code();
    insert into private.email_codes as c (user_id, purpose, code_hash, email)
    values (p_user, p_purpose, private.hash_secret(code), p_email)
    on conflict (user_id, purpose) do update
        set code_hash = excluded.code_hash, email = excluded.email, attempts = 0,
            expires_at = now() + interval '10 minutes', next_resend_at = now() + interval '60 seconds',
            consumed_at = null, created_at = now();
    select * into mail
      from private.code_mail((select u.language from public.users u where u.id = p_user), p_purpose, code);
    insert into private.mail_outbox (user_id, to_address, language, purpose, subject, body)
    select p_user, p_email, u.language, p_purpose, mail.subject, mail.body
      from public.users u where u.id = p_user;
    return jsonb_build_object('next_retry_in', 60);
end
$function$;

drop function private.email_code_wait(uuid, text);

revoke execute on function private.mailbox(text), private.email_code_refusal(uuid, text, text) from public;
