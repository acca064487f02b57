-- PIN recovery no longer closes for the people behind an address, and a stranger there can no
-- longer end the owner's code.
--
-- Before:
-- - Past the address's counts of the hour (100 code checks, 30 code requests, whatever names they
--   carried) every check and every request from the address answered rate_limited until the hour
--   ended: a client at the owner's address (a shop's Wi-Fi, a carrier's NAT) sending 130 calls at
--   the start of each hour kept the owner's right code refused, and its new request too.
-- - A reset code belonged to the account and the asking address: a client sharing the owner's
--   address replaced the owner's code with a request of its own and ended it with five wrong
--   checks, every time the owner asked again.
-- - Past the account's 20 wrong codes of the day, an address that had sent three wrong codes was
--   refused untested until the day ended, the owner's right code included when it shared that
--   address.
--
-- Now:
-- - A client may bind the code it asks for to a request id of its own choosing (32 to 128 letters,
--   digits, "-" or "_"; the app makes 128 random bits), sent with the request and with every check.
--   Such a code is tried only with its id, from wherever it comes: other clients, at the owner's
--   address or elsewhere, neither reach nor replace it. A request with the same id replaces that
--   code (and expires its older mail). The id is kept only as its SHA-256. Codes asked without an
--   id stay the asking address's, as before, and are never reached by a check that names an id,
--   nor an id's code by a check without one.
-- - Past the counts of the hour and past the day's unknown names (as before), a check still tests an
--   existing account's code: the right code passes, while unknown names and every other answer are
--   the same rate_limited, and a wrong code still counts on its code. A request past those counts
--   answers every well-formed name as a sent code and mails a code only to an existing account's
--   verified mailbox, within the mail budgets it always had (the minute between two codes of an
--   address, the mailbox's 5 an hour and 10 a day from one address, the address's 30 codes an
--   hour): requests naming unknown names mail nothing and spend none of them.
-- - Past the account's 20 wrong codes of the day, a code is tested once: its first wrong try ends
--   it (too_many_attempts), and the right code still passes whatever address it comes from. The
--   refusal of addresses that had sent three wrong codes goes.
--
-- What guessing costs now. A code is one of 1,000,000 six-digit values, lives 10 minutes, and is
-- mailed to the owner's mailbox each time (one address gets at most 10 a day into one mailbox).
-- Until the day's ceiling, 20 wrong codes in all; past it one guess per mailed code: at most
-- 20 + 10 x A a day from A addresses, each guess one more mail in the owner's mailbox. From one
-- address: 30 a day, 91 years to try every value (even odds 46). From 10: 120 a day, 23 years
-- (11). From 100: 1,020 a day, 2.7 years (even odds 1.3), with 1,000 unasked codes a day in the
-- owner's mailbox telling it. The refusal it replaces held 100 addresses to 320 a day (4.3 years at
-- even odds) by closing the address, the owner's included.
--
-- Left as it was: the mail budgets count per address, so a client at the owner's address can spend
-- them with real requests naming the owner (each one a code in the owner's mailbox); the owner then
-- asks from any other network. A budget that nobody at an address could spend would be a mailbox
-- anyone could fill.

alter table private.email_codes add column request_hash text;

drop index private.email_codes_user_purpose_caller_key;
create unique index email_codes_user_purpose_caller_key
    on private.email_codes (user_id, purpose, coalesce(caller, '')) where request_hash is null;
create unique index email_codes_user_purpose_request_key
    on private.email_codes (user_id, purpose, request_hash) where request_hash is not null;

-- A request id as the client sent it: well formed, or none.
create function private.request_id_ok(p_request text) returns boolean
language sql immutable
set search_path = ''
as $$
    select p_request is null or p_request ~ '^[0-9A-Za-z_-]{32,128}$';
$$;

-- How a request id is kept: its SHA-256, never the id itself.
create function private.request_hash(p_request text) returns text
language sql stable
set search_path = ''
as $$
    select case when p_request is not null then encode(sha256(convert_to(p_request, 'UTF8')), 'hex') end;
$$;

-- The day's count of a bucket's subject (0 before its first hit).
create function private.day_hits(p_bucket text, p_subject text) returns integer
language sql stable
set search_path = ''
as $$
    select coalesce((select c.hits from private.rate_counters c
                      where c.bucket = p_bucket and c.subject = p_subject
                        and c.window_start = to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)),
                    0);
$$;

-- Issues a code for the purpose to p_email and queues its mail. A reset code is the asking
-- address's, or, with a request id, that request's; a verify code the account's. The minute
-- between two codes is the asking address's, whatever request asked.
create function private.send_email_code(p_user uuid, p_purpose text, p_email text, p_request text)
returns jsonb
language plpgsql volatile
set search_path = ''
as $$
declare
    asker text := case when p_purpose = 'reset' then private.client_address() end;
    request text := case when p_purpose = 'reset' then private.request_hash(p_request) end;
    resend_at timestamptz;
    code text;
    new_code uuid;
    mail record;
    refusal jsonb;
begin
    -- Held until the code is written: a first request has no row to lock yet.
    perform pg_advisory_xact_lock(
        hashtextextended('email_code:' || p_user || ':' || p_purpose || ':' || coalesce(asker, ''), 0));
    select max(c.next_resend_at) into resend_at
      from private.email_codes c
     where c.user_id = p_user and c.purpose = p_purpose and c.caller is not distinct from asker
       and c.consumed_at is null;
    if resend_at > now() then
        return private.fn_error('rate_limited', 429, jsonb_build_object(
            'retry_in', greatest(1, ceil(extract(epoch from resend_at - now()))::integer)));
    end if;
    refusal := private.email_code_refusal(p_user, p_purpose, p_email);
    if refusal is not null then
        return refusal;
    end if;
    -- The account's other codes that ended or were used are worth nothing now.
    delete from private.email_codes x
     where x.user_id = p_user and x.purpose = p_purpose
       and (x.caller is distinct from asker or x.request_hash is distinct from request)
       and (x.consumed_at is not null or x.expires_at <= now());
    code := private.new_email_code();
    if request is null then
        insert into private.email_codes as c (user_id, purpose, code_hash, email, caller)
        values (p_user, p_purpose, private.hash_secret(code), p_email, asker)
        on conflict (user_id, purpose, coalesce(caller, '')) where request_hash is null do update
            set code_hash = excluded.code_hash, email = excluded.email, attempts = 0,
                expires_at = now() + interval '10 minutes', next_resend_at = now() + interval '60 seconds',
                consumed_at = null, created_at = now()
        returning c.id into new_code;
    else
        insert into private.email_codes as c (user_id, purpose, code_hash, email, caller, request_hash)
        values (p_user, p_purpose, private.hash_secret(code), p_email, asker, request)
        on conflict (user_id, purpose, request_hash) where request_hash is not null do update
            set code_hash = excluded.code_hash, email = excluded.email, caller = excluded.caller,
                attempts = 0, expires_at = now() + interval '10 minutes',
                next_resend_at = now() + interval '60 seconds', consumed_at = null, created_at = now()
        returning c.id into new_code;
    end if;
    select * into mail
      from private.code_mail((select u.language from public.users u where u.id = p_user), p_purpose, code);
    insert into private.mail_outbox (user_id, to_address, language, purpose, subject, body, code_id)
    select p_user, p_email, u.language, p_purpose, mail.subject, mail.body, new_code
      from public.users u where u.id = p_user;
    return jsonb_build_object('next_retry_in', 60);
end
$$;

CREATE OR REPLACE FUNCTION private.send_email_code(p_user uuid, p_purpose text, p_email text)
 RETURNS jsonb
 LANGUAGE sql
 SET search_path TO ''
AS $function$
    select private.send_email_code(p_user, p_purpose, p_email, null::text);
$function$;

-- Checks a code against the user's unused code for the purpose: a reset code is the one of the
-- request id given, or without one the one asked from the caller's address; five tries per code,
-- one past the account's 20 wrong reset codes of the day. Answers {"id", "email": <address the
-- code was sent to>} or the error to answer; the code stays usable until it is consumed.
create function private.check_email_code(p_user uuid, p_purpose text, p_code text, p_request text)
returns jsonb
language plpgsql volatile
set search_path = ''
as $$
declare
    c private.email_codes%rowtype;
    request text := private.request_hash(p_request);
    here text;
    past_ceiling boolean := false;
begin
    if p_purpose = 'reset' then
        here := private.client_address();
        -- The account's checks one at a time, so the ceiling sees every one.
        perform pg_advisory_xact_lock(hashtextextended('reset_check:' || p_user, 0));
        if request is not null then
            select * into c
              from private.email_codes x
             where x.user_id = p_user and x.purpose = 'reset' and x.consumed_at is null
               and x.request_hash = request
               for update;
        else
            select * into c
              from private.email_codes x
             where x.user_id = p_user and x.purpose = 'reset' and x.consumed_at is null
               and x.request_hash is null and (x.caller = here or x.caller is null)
             order by x.caller is null, x.created_at desc
             limit 1
               for update;
        end if;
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
    past_ceiling := p_purpose = 'reset' and private.reset_ceiling_reached(p_user);
    if c.attempts >= 5 or (past_ceiling and c.attempts > 0) then
        return private.fn_error('too_many_attempts', 403);
    end if;
    if coalesce(p_code ~ '^[0-9]{6}$', false) and private.secret_matches(p_code, c.code_hash) then
        return jsonb_build_object('id', c.id, 'email', c.email);
    end if;
    update private.email_codes set attempts = attempts + 1 where id = c.id;
    if p_purpose = 'reset' then
        perform private.rate_hit('reset_wrong:account', p_user::text, interval '1 day', 20);
        past_ceiling := private.reset_ceiling_reached(p_user);
    end if;
    return private.fn_error('wrong_code', 400, jsonb_build_object(
        'attempts_left', case when past_ceiling then 0 else 4 - c.attempts end));
end
$$;

CREATE OR REPLACE FUNCTION private.check_email_code(p_user uuid, p_purpose text, p_code text)
 RETURNS jsonb
 LANGUAGE sql
 SET search_path TO ''
AS $function$
    select private.check_email_code(p_user, p_purpose, p_code, null::text);
$function$;

-- The code request: past the address's counts or its unknown names a reset answers every
-- well-formed name alike and mails only an existing account's verified mailbox.
CREATE OR REPLACE FUNCTION functions.send_email_otp(body jsonb)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    purpose text := body ->> 'mode';
    uid uuid := auth.uid();
    me public.users%rowtype;
    address text;
    pin text := body ->> 'pin';
    request text := body ->> 'request';
    uname text;
    refusal jsonb;
    checked jsonb;
    wait integer;
    known boolean;
begin
    if purpose = 'verify' then
        refusal := private.account_write_refusal(true);
        if refusal is not null then
            return refusal;
        end if;
        select * into me from public.users u where u.id = uid;
        if jsonb_typeof(body -> 'email') = 'string' then
            address := lower(btrim(body ->> 'email'));
            if not private.email_address_ok(address) then
                return private.fn_error('email_invalid', 400);
            end if;
            -- Replacing a verified address is the owner's decision, at most once a week.
            if me.email_verified and me.email is not null and address <> me.email then
                if private.is_staff_session() then
                    return private.fn_error('unauthorized', 403);
                end if;
                if nullif(pin, '') is null then
                    return private.fn_error('pin_required', 403);
                end if;
                if not private.pin_format_ok(pin) then
                    return private.fn_error('pin_invalid', 400);
                end if;
                checked := private.check_pin(uid, pin, false);
                if checked ? 'error' then
                    return checked;
                end if;
                if exists (select 1 from private.email_changes c
                           where c.user_id = uid and c.changed_at > now() - interval '7 days') then
                    return private.fn_error('email_change_too_soon', 403);
                end if;
            end if;
        else
            address := me.email;
            if address is null then
                return private.fn_error('no_email', 400);
            end if;
        end if;
        return private.send_email_code(uid, 'verify', address);
    elsif purpose = 'reset' then
        if jsonb_typeof(body -> 'request') not in ('string', 'null') or not private.request_id_ok(request) then
            return private.fn_error('invalid_input', 400, '{"field": "request"}');
        end if;
        uname := private.normal_username(body ->> 'username');
        wait := greatest(private.lookup_wait('reset_send', uname), private.unknown_names_wait());
        select * into me from public.users u where u.username = uname;
        known := found;
        if wait > 0 then
            if uname is null then
                return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
            end if;
            -- Every name answers as a sent code: the answer tells nothing. A code goes only to an
            -- account's verified mailbox, within the mail budgets.
            if known and me.email is not null and me.email_verified then
                perform private.send_email_code(me.id, 'reset', me.email, request);
            else
                -- As long as making a code takes.
                perform private.hash_secret(private.new_email_code());
            end if;
            return jsonb_build_object('next_retry_in', 60);
        end if;
        if not known then
            if uname is not null then
                perform private.rate_hit('unknown_username:address', private.client_address(),
                                         interval '1 day', 300);
            end if;
            return private.fn_error('user_not_found', 404);
        end if;
        if me.email is null then
            return private.fn_error('no_email', 400);
        end if;
        if not me.email_verified then
            return private.fn_error('email_not_verified', 403);
        end if;
        return private.send_email_code(me.id, 'reset', me.email, request);
    end if;
    return private.fn_error('invalid_input', 400, '{"field": "mode"}');
end
$function$;

-- The check of a reset code: past the address's counts or its unknown names, as sign-in past its
-- limits, an existing account's right code passes and every other answer is the same rate_limited.
CREATE OR REPLACE FUNCTION functions.verify_email_otp(body jsonb)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    purpose text := body ->> 'mode';
    uid uuid := auth.uid();
    me public.users%rowtype;
    uname text;
    new_pin text := body ->> 'new_pin';
    request text := body ->> 'request';
    check_only boolean := coalesce(body -> 'check_only' = 'true'::jsonb, false);
    refusal jsonb;
    checked jsonb;
    wait integer;
    known boolean;
begin
    if purpose = 'verify' then
        refusal := private.account_write_refusal(true);
        if refusal is not null then
            return refusal;
        end if;
        checked := private.check_email_code(uid, 'verify', body ->> 'code');
        if checked ? 'error' then
            return checked;
        end if;
        select * into me from public.users u where u.id = uid;
        if me.email_verified and me.email is not null and me.email <> checked ->> 'email' then
            insert into private.email_changes (user_id, changed_at) values (uid, now())
            on conflict (user_id) do update set changed_at = excluded.changed_at;
        end if;
        update public.users
           set email = checked ->> 'email', email_verified = true, onboarding_completed = true
         where id = uid;
        perform private.consume_email_code(uid, 'verify');
        return '{}';
    elsif purpose = 'reset' then
        if jsonb_typeof(body -> 'request') not in ('string', 'null') or not private.request_id_ok(request) then
            return private.fn_error('invalid_input', 400, '{"field": "request"}');
        end if;
        uname := private.normal_username(body ->> 'username');
        wait := greatest(private.lookup_wait('reset_verify', uname), private.unknown_names_wait());
        select * into me from public.users u where u.username = uname;
        known := found;
        if wait > 0 then
            -- A malformed new PIN is refused before the code is tried, so it costs no attempt.
            if not check_only and not private.pin_format_ok(new_pin) then
                return private.fn_error('pin_invalid', 400);
            end if;
            if known then
                checked := private.check_email_code(me.id, 'reset', body ->> 'code', request);
            end if;
            if not known or checked ? 'error' then
                return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
            end if;
        else
            if not known then
                if uname is not null then
                    perform private.rate_hit('unknown_username:address', private.client_address(),
                                             interval '1 day', 300);
                end if;
                return private.fn_error('user_not_found', 404);
            end if;
            if not check_only and not private.pin_format_ok(new_pin) then
                return private.fn_error('pin_invalid', 400);
            end if;
            checked := private.check_email_code(me.id, 'reset', body ->> 'code', request);
            if checked ? 'error' then
                return checked;
            end if;
        end if;
        if check_only then
            return '{}';
        end if;
        if private.secret_matches(new_pin, (select s.staff_pin_hash from private.user_secrets s
                                            where s.user_id = me.id)) then
            return private.fn_error('staff_pin_same_as_owner', 409);
        end if;
        update private.user_secrets
           set pin_hash = private.hash_secret(new_pin), failed_attempts = 0, locked_until = null,
               updated_at = now()
         where user_id = me.id;
        perform private.consume_email_code(me.id, 'reset');
        return jsonb_build_object('session', jsonb_build_object('user_id', me.id, 'mode', 'owner'),
                                  'user', private.profile(me.id));
    end if;
    return private.fn_error('invalid_input', 400, '{"field": "mode"}');
end
$function$;

-- The reset mail also serves a sign-in that asks for the mailed code.
CREATE OR REPLACE FUNCTION private.code_mail(p_language text, p_purpose text, p_code text, OUT subject text,
                                             OUT body text)
 RETURNS record
 LANGUAGE sql
 IMMUTABLE
 SET search_path TO ''
AS $function$
    select case
               when p_language = 'fr' and p_purpose = 'reset'
                   then 'Korvani : connexion ou réinitialisation du code PIN'
               when p_language = 'fr' then 'Korvani : votre code de vérification'
               when p_purpose = 'reset' then 'Korvani: الدخول أو رمز سري جديد'
               else 'Korvani: رمز التحقق'
           end,
           case
               when p_language = 'fr' and p_purpose = 'reset' then
                   'Votre code pour vous connecter à Korvani ou réinitialiser votre code PIN : ' || p_code
                   || E'.\nIl expire dans 10 minutes. Si vous n''avez rien demandé, ignorez ce message.'
               when p_language = 'fr' then
                   'Votre code de vérification Korvani : ' || p_code
                   || E'.\nIl expire dans 10 minutes. Si vous n''avez rien demandé, ignorez ce message.'
               when p_purpose = 'reset' then
                   'رمز تسجيل الدخول إلى Korvani أو إعادة تعيين الرمز السري: ' || p_code
                   || E'.\nينتهي خلال 10 دقائق. إذا لم تطلب ذلك فتجاهل هذه الرسالة.'
               else
                   'رمز التحقق في Korvani: ' || p_code
                   || E'.\nينتهي خلال 10 دقائق. إذا لم تطلب ذلك فتجاهل هذه الرسالة.'
           end;
$function$;

drop function private.reset_wrong_from(uuid, text);
delete from private.rate_counters where bucket = 'reset_wrong:address';

revoke execute on function private.request_id_ok(text), private.request_hash(text),
    private.day_hits(text, text), private.send_email_code(uuid, text, text, text),
    private.check_email_code(uuid, text, text, text) from public;
