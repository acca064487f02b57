-- A stranger can no longer close an owner's PIN recovery. An account had one reset code, whoever
-- asked for it, and a stranger naming the username could end it three ways: five wrong codes
-- killed the owner's live code, a request after the minute's wait replaced it (and expired its
-- queued mail), and 30 checks an hour naming the username spent the name's count of checks, for
-- the owner too.
--
-- Now:
-- - A reset code belongs to the account and the client address that asked for it. A check is
--   tested against the code asked from its own address only; a request replaces only the code
--   asked from its address, and its mail expires only that code's older mail. A stranger
--   elsewhere reaches none of the owner's code. Verify codes, asked inside the account's own
--   session, stay one per account.
-- - Wrong tries are counted on each code (five, as before), and per account and address for the
--   day; the count of checks naming a username is kept per username and client address, as the
--   reset requests' are, and the address's own count of checks stays.
-- - What bounded guessing across addresses is now a ceiling of 20 wrong reset codes a UTC day per
--   account, from all addresses together. Past it, an address that has already sent 3 wrong
--   codes for the account that day has its checks refused untested (rate_limited) until the day
--   ends; any other address, the owner's with its code from its own mailbox among them, is still
--   tested.
-- - When the PIN is reset every reset code of the account ends, as before.
--
-- What guessing costs now. A code is one of 1,000,000 six-digit values and lives 10 minutes,
-- takes 5 tries, and one address gets at most 5 codes an hour and 10 a day into one mailbox (each
-- one a mail in the owner's mailbox): at most 50 wrong codes a day from one address without the
-- ceiling. With it, a day allows at most 20 + 3 x A wrong codes from A addresses. From one
-- address: 20 a day, so trying every value takes 1,000,000 / 20 = 50,000 days, 137 years (even
-- odds 68 years). From 10 addresses: 50 a day, 55 years (even odds 27). From 100: 320 a day,
-- 8.6 years (even odds 4.3), with 1,000 mails a day in the owner's mailbox telling it. Before,
-- 30 checks an hour per username from any number of addresses allowed 720 a day: 3.8 years (even
-- odds 1.9), and closed the owner's own recovery while at it.
--
-- Codes stored before: a live reset code takes the address of the request that made it (its
-- send, recorded in the same transaction); a code whose request is not known is tried from any
-- address until it ends, as before, at most ten minutes. Mails already queued keep their end.

alter table private.email_codes add column caller text;

update private.email_codes c
   set caller = s.caller
  from private.email_code_sends s
 where c.purpose = 'reset' and s.purpose = 'reset' and s.user_id = c.user_id
   and s.created_at = c.created_at and s.caller is not null;

drop index private.email_codes_user_purpose_key;
create unique index email_codes_user_purpose_caller_key
    on private.email_codes (user_id, purpose, coalesce(caller, ''));

-- The code a mail carries: a new mail expires only the older mail of the same code.
alter table private.mail_outbox add column code_id uuid;
create index mail_outbox_code_idx on private.mail_outbox (code_id) where status = 'queued';

CREATE OR REPLACE FUNCTION private.mail_outbox_code_life()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
begin
    if new.code_id is not null then
        select c.expires_at into new.expires_at from private.email_codes c where c.id = new.code_id;
        update private.mail_outbox
           set status = 'expired', last_error = 'replaced by a newer code', lease = null, leased_until = null
         where code_id = new.code_id and status = 'queued'
           and (leased_until is null or leased_until <= now());
        return new;
    end if;
    select c.expires_at into new.expires_at
      from private.email_codes c
     where c.user_id = new.user_id and c.purpose = new.purpose and c.consumed_at is null and c.caller is null;
    if found then
        update private.mail_outbox
           set status = 'expired', last_error = 'replaced by a newer code', lease = null, leased_until = null
         where user_id = new.user_id and purpose = new.purpose and status = 'queued'
           and (leased_until is null or leased_until <= now());
    end if;
    return new;
end
$function$;

CREATE OR REPLACE FUNCTION private.send_email_code(p_user uuid, p_purpose text, p_email text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    -- A reset code is the asking address's; a verify code the account's.
    asker text := case when p_purpose = 'reset' then private.client_address() end;
    resend_at timestamptz;
    code text;
    new_code uuid;
    mail record;
    refusal jsonb;
begin
    -- Held until the code is written: a first request has no row to lock yet.
    perform pg_advisory_xact_lock(
        hashtextextended('email_code:' || p_user || ':' || p_purpose || ':' || coalesce(asker, ''), 0));
    select c.next_resend_at into resend_at
      from private.email_codes c
     where c.user_id = p_user and c.purpose = p_purpose and c.caller is not distinct from asker
       and c.consumed_at is null
       for update;
    if resend_at > now() then
        return private.fn_error('rate_limited', 429, jsonb_build_object(
            'retry_in', greatest(1, ceil(extract(epoch from resend_at - now()))::integer)));
    end if;
    refusal := private.email_code_refusal(p_user, p_purpose, p_email);
    if refusal is not null then
        return refusal;
    end if;
    -- The account's codes from elsewhere that ended or were used are worth nothing now.
    delete from private.email_codes x
     where x.user_id = p_user and x.purpose = p_purpose and x.caller is distinct from asker
       and (x.consumed_at is not null or x.expires_at <= now());
    code := private.new_email_code();
    insert into private.email_codes as c (user_id, purpose, code_hash, email, caller)
    values (p_user, p_purpose, private.hash_secret(code), p_email, asker)
    on conflict (user_id, purpose, coalesce(caller, '')) do update
        set code_hash = excluded.code_hash, email = excluded.email, attempts = 0,
            expires_at = now() + interval '10 minutes', next_resend_at = now() + interval '60 seconds',
            consumed_at = null, created_at = now()
    returning c.id into new_code;
    select * into mail
      from private.code_mail((select u.language from public.users u where u.id = p_user), p_purpose, code);
    insert into private.mail_outbox (user_id, to_address, language, purpose, subject, body, code_id)
    select p_user, p_email, u.language, p_purpose, mail.subject, mail.body, new_code
      from public.users u where u.id = p_user;
    return jsonb_build_object('next_retry_in', 60);
end
$function$;

-- The account's wrong reset codes today from everywhere: the ceiling's count.
create function private.reset_ceiling_reached(p_user uuid) returns boolean
language sql stable
set search_path = ''
as $$
    select coalesce((select c.hits >= 20 from private.rate_counters c
                      where c.bucket = 'reset_wrong:account' and c.subject = p_user::text
                        and c.window_start = to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)),
                    false);
$$;

-- The account's wrong reset codes today from p_address.
create function private.reset_wrong_from(p_user uuid, p_address text) returns integer
language sql stable
set search_path = ''
as $$
    select coalesce((select c.hits from private.rate_counters c
                      where c.bucket = 'reset_wrong:address' and c.subject = p_user || ' ' || p_address
                        and c.window_start = to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)),
                    0);
$$;

-- Checks a code against the user's unused code for the purpose (a reset code: the one asked from
-- the caller's address); five tries per code, each wrong one counted. Answers {"email": <address
-- the code was sent to>} or the error to answer; the code stays usable until it is consumed.
CREATE OR REPLACE FUNCTION private.check_email_code(p_user uuid, p_purpose text, p_code text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    c private.email_codes%rowtype;
    here text;
    day_end timestamptz := to_timestamp(floor(extract(epoch from now()) / 86400) * 86400) + interval '1 day';
begin
    if p_purpose = 'reset' then
        here := private.client_address();
        -- The account's checks one at a time, so the ceiling sees every one.
        perform pg_advisory_xact_lock(hashtextextended('reset_check:' || p_user, 0));
        select * into c
          from private.email_codes x
         where x.user_id = p_user and x.purpose = 'reset' and x.consumed_at is null
           and (x.caller = here or x.caller is null)
         order by x.caller is null, x.created_at desc
         limit 1
           for update;
    else
        select * into c
          from private.email_codes x
         where x.user_id = p_user and x.purpose = p_purpose and x.consumed_at is null and x.caller is null
           for update;
    end if;
    if not found then
        return private.fn_error('no_code', 404);
    end if;
    if c.expires_at <= now() then
        return private.fn_error('code_expired', 410);
    end if;
    if c.attempts >= 5 then
        return private.fn_error('too_many_attempts', 403);
    end if;
    if p_purpose = 'reset' and private.reset_ceiling_reached(p_user)
       and private.reset_wrong_from(p_user, here) >= 3 then
        return private.fn_error('rate_limited', 429, jsonb_build_object(
            'retry_in', greatest(1, ceil(extract(epoch from day_end - now()))::integer)));
    end if;
    if coalesce(p_code ~ '^[0-9]{6}$', false) and private.secret_matches(p_code, c.code_hash) then
        return jsonb_build_object('email', c.email);
    end if;
    update private.email_codes set attempts = attempts + 1 where id = c.id;
    if p_purpose = 'reset' then
        perform private.rate_hit('reset_wrong:account', p_user::text, interval '1 day', 20);
        perform private.rate_hit('reset_wrong:address', p_user || ' ' || here, interval '1 day', 3);
    end if;
    return private.fn_error('wrong_code', 400, jsonb_build_object('attempts_left', 4 - c.attempts));
end
$function$;

-- The wait of an action's own counts: the name's (from this address for the lookups, the reset
-- requests and checks, and the support requests) and the address's. Counts one call.
CREATE OR REPLACE FUNCTION private.lookup_wait(p_action text, p_username text)
 RETURNS integer
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    win interval;
    per_name integer;
    per_address integer;
    wait_name integer := 0;
    address text := private.client_address();
begin
    case p_action
        when 'check_username' then win := '10 minutes'; per_name := 30; per_address := 120;
        when 'login' then win := '15 minutes'; per_name := 20; per_address := 60;
        when 'register' then win := '1 hour'; per_name := 5; per_address := 20;
        when 'reset_send' then win := '1 hour'; per_name := 10; per_address := 30;
        when 'reset_verify' then win := '1 hour'; per_name := 30; per_address := 100;
        when 'support' then win := '1 hour'; per_name := 10; per_address := 30;
        else raise exception 'unknown throttle %', p_action;
    end case;
    if p_username is not null then
        wait_name := private.rate_hit(p_action || ':username',
                                      case when p_action in ('check_username', 'reset_send', 'reset_verify',
                                                             'support')
                                           then p_username || ' ' || address
                                           else p_username end,
                                      win, per_name);
    end if;
    return greatest(wait_name, private.rate_hit(p_action || ':address', address, win, per_address));
end
$function$;

revoke execute on function private.reset_ceiling_reached(uuid), private.reset_wrong_from(uuid, text)
    from public;
