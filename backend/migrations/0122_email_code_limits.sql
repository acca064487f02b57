-- E-mail codes can no longer fill the outbox or someone else's mailbox. A code could be asked
-- every 60 seconds per account and purpose, to any address for a signed-in account that had none
-- verified: 1,440 mails a day from one account into one stranger's mailbox, and as many accounts
-- as the registrations allow.
--
-- Besides the minute between two codes of one account and purpose:
-- - a mailbox receives at most 5 codes an hour and 10 a day, whoever asks;
-- - an account asks at most 10 codes a day;
-- - a client address asks at most 30 codes an hour.
-- Past a limit the answer is rate_limited (429) with retry_in, the seconds until the oldest code
-- counted leaves its window, as for the minute between codes.

create table private.email_code_sends (
    id         bigserial primary key,
    user_id    uuid not null references public.users (id) on delete cascade,
    address    text not null,
    created_at timestamptz not null default now()
);
create index email_code_sends_address_idx on private.email_code_sends (address, created_at);
create index email_code_sends_user_idx on private.email_code_sends (user_id, created_at);

-- Seconds until fewer than p_max of the sends (p_times, within p_window of now) remain; 0 when
-- there are fewer already.
create function private.email_sends_wait(p_times timestamptz[], p_window interval, p_max integer)
returns integer
language sql stable
set search_path = ''
as $$
    select case when count(*) < p_max then 0
                else greatest(1, ceil(extract(epoch from
                         (array_agg(t order by t desc))[p_max] + p_window - now()))::integer) end
      from unnest(p_times) t
     where t > now() - p_window;
$$;

-- Seconds to wait before a code may go from p_user to p_email; 0 when it may, and then it counts.
create function private.email_code_wait(p_user uuid, p_email text) returns integer
language plpgsql volatile
set search_path = ''
as $$
declare
    mailbox text := lower(btrim(p_email));
    to_mailbox timestamptz[];
    by_user timestamptz[];
    wait integer;
begin
    -- Two requests at once count each other.
    perform pg_advisory_xact_lock(hashtextextended('email_code_mailbox:' || mailbox, 0));
    perform pg_advisory_xact_lock(hashtextextended('email_code_user:' || p_user, 0));
    delete from private.email_code_sends s
     where (s.address = mailbox or s.user_id = p_user) and s.created_at < now() - interval '1 day';
    select coalesce(array_agg(s.created_at), '{}') into to_mailbox
      from private.email_code_sends s where s.address = mailbox;
    select coalesce(array_agg(s.created_at), '{}') into by_user
      from private.email_code_sends s where s.user_id = p_user;
    wait := greatest(private.email_sends_wait(to_mailbox, interval '1 hour', 5),
                     private.email_sends_wait(to_mailbox, interval '1 day', 10),
                     private.email_sends_wait(by_user, interval '1 day', 10));
    if wait = 0 then
        wait := private.rate_hit('email_code:address', private.client_address(), interval '1 hour', 30);
    end if;
    if wait = 0 then
        insert into private.email_code_sends (user_id, address) values (p_user, mailbox);
    end if;
    return wait;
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
    wait integer;
begin
    select c.next_resend_at into resend_at
      from private.email_codes c
     where c.user_id = p_user and c.purpose = p_purpose and c.consumed_at is null
       for update;
    if resend_at > now() then
        return private.fn_error('rate_limited', 429, jsonb_build_object(
            'retry_in', greatest(1, ceil(extract(epoch from resend_at - now()))::integer)));
    end if;
    wait := private.email_code_wait(p_user, p_email);
    if wait > 0 then
        return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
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

revoke execute on function private.email_sends_wait(timestamptz[], interval, integer),
    private.email_code_wait(uuid, text) from public;
