-- A stranger's wrong PINs no longer close the owner's door for the rest of the day.
--
-- Before: once the account's wrong PINs of the UTC day reached 20 (five from each of four
-- addresses of a stranger), a sign-in from an address the account did not know was refused untested
-- until the day ended, the owner's right PIN included (the app's unlock after its lock too, which is
-- a sign-in), and a lock reached anywhere lasted until the day ended instead of 15 minutes: five
-- more wrong PINs from the owner's own address (a shared network) locked the owner there as well,
-- and five typos of the owner in its own session locked every PIN check of the account.
--
-- Now:
-- - A lock of an address is 15 minutes, always.
-- - Past the day's ceiling, a sign-in is tested with the PIN alone only from an address the account
--   knows that sent fewer than 5 wrong PINs that day. Any other asks for what the stranger lacks:
--   the code mailed to the account's verified address (a reset code, asked with send-email-otp in
--   reset mode, bound to the client's request id). Without it the answer is email_code_required
--   (403) and the PIN is not tried, nor counted. With it the code is checked first (its answers
--   are a reset check's: wrong_code, code_expired, too_many_attempts, no_code), then the PIN: the
--   right one signs in and uses the code up, a wrong one counts as every wrong PIN does and also as
--   a wrong try of the code. Past sign-in's own limits the request for the code is answered as it is,
--   not hidden as rate_limited: it tells nothing of the PIN, which was not tried.
-- - An account without a verified address has nothing a stranger lacks to be asked for: its
--   sign-ins that would need the code wait untested for the day's end, as before.
-- - The sessions' lock (a wrong PIN inside one of the account's own sessions, which only the owner
--   and its staff hold) is 15 minutes, and lasts to the day's end only once the sessions themselves
--   sent 10 wrong PINs that day: the wrong PINs of strangers no longer lengthen it.
--
-- What guessing the PIN costs now. Past the ceiling a PIN is tried without the mailed code only from
-- the account's known addresses, 5 a day each, and from its sessions, 10 a day; every other try
-- first needs the right code from the owner's mailbox. So, as before, at most 20 + 5 a day per
-- known address (plus 10 from the sessions, which need the account already): 1,000,000 / 35 takes
-- 78 years from two known addresses and a session.

-- Whether a sign-in from p_address needs the mailed code.
create function private.sign_in_needs_code(p_user uuid, p_address text, p_known boolean) returns boolean
language sql stable
set search_path = ''
as $$
    select private.pin_ceiling_reached(p_user)
       and not (p_known and private.day_hits('pin_wrong:address', p_user || ' ' || p_address) < 5);
$$;

-- A sign-in's PIN check, counted at the caller's address; `p_code` and `p_request`: the mailed code
-- and its request id, tried only when the sign-in needs them. Answers {"mode": "owner"|"staff"} or
-- the error to answer.
create function private.sign_in_check(p_user uuid, p_pin text, p_allow_staff boolean, p_code text,
                                      p_request text)
returns jsonb
language plpgsql volatile
set search_path = ''
as $$
declare
    s private.user_secrets%rowtype;
    t private.pin_tries%rowtype;
    here text := private.client_address();
    day_end timestamptz := to_timestamp(floor(extract(epoch from now()) / 86400) * 86400) + interval '1 day';
    mailbox boolean;
    mailed jsonb;
    is_owner boolean := false;
    is_staff boolean := false;
    lock_end timestamptz;
begin
    -- Taken first, as the reset's code check takes it before it changes the PIN: a sign-in and a
    -- reset of one account wait for each other instead of each holding what the other needs.
    perform pg_advisory_xact_lock(hashtextextended('reset_check:' || p_user, 0));
    -- Serialises every check of the account, so the counts and the ceiling see each other.
    select * into s from private.user_secrets where user_id = p_user for update;
    if not found then
        return private.fn_error('pin_incorrect', 401);
    end if;
    if s.locked_until > now() then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', s.locked_until));
    end if;
    select * into t from private.pin_tries where user_id = p_user and address = here;
    if t.locked_until > now() then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', t.locked_until));
    end if;
    if private.sign_in_needs_code(p_user, here, coalesce(t.known_until > now(), false)) then
        select coalesce(u.email is not null and u.email_verified, false) into mailbox
          from public.users u where u.id = p_user;
        if not coalesce(mailbox, false) then
            return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', day_end));
        end if;
        if nullif(p_code, '') is null then
            return private.fn_error('email_code_required', 403);
        end if;
        mailed := private.check_email_code(p_user, 'reset', p_code, p_request);
        if mailed ? 'error' then
            return mailed;
        end if;
    end if;
    if t.user_id is null then
        -- The account's rows of addresses neither locked nor known go after a day.
        delete from private.pin_tries x
         where x.user_id = p_user and x.updated_at < now() - interval '1 day'
           and not coalesce(x.locked_until > now(), false) and not coalesce(x.known_until > now(), false);
        insert into private.pin_tries (user_id, address) values (p_user, here) returning * into t;
    end if;
    if private.pin_format_ok(p_pin) then
        is_owner := private.secret_matches(p_pin, s.pin_hash);
        is_staff := not is_owner and p_allow_staff and private.secret_matches(p_pin, s.staff_pin_hash);
    end if;
    if is_owner or is_staff then
        -- The owner's right PIN sets the address's count back (the staff's does not, or the staff
        -- could try four owner PINs between its sign-ins for ever); either makes the address known.
        update private.pin_tries
           set failed = case when is_owner then 0 else failed end,
               locked_until = case when is_owner then null else locked_until end,
               known_until = now() + interval '30 days', updated_at = now()
         where user_id = p_user and address = here;
        if is_owner and (s.failed_attempts <> 0 or s.locked_until is not null) then
            update private.user_secrets set failed_attempts = 0, locked_until = null, updated_at = now()
             where user_id = p_user;
        end if;
        if mailed is not null then
            update private.email_codes set consumed_at = now() where id = (mailed ->> 'id')::uuid;
        end if;
        return jsonb_build_object('mode', case when is_owner then 'owner' else 'staff' end);
    end if;

    if mailed is not null then
        update private.email_codes set attempts = attempts + 1 where id = (mailed ->> 'id')::uuid;
    end if;
    perform private.rate_hit('pin_wrong:account', p_user::text, interval '1 day', 20);
    perform private.rate_hit('pin_wrong:address', p_user || ' ' || here, interval '1 day', 5);
    if t.failed + 1 >= 5 then
        lock_end := now() + interval '15 minutes';
    end if;
    update private.pin_tries
       set failed = case when lock_end is null then failed + 1 else 0 end,
           locked_until = coalesce(lock_end, locked_until), updated_at = now()
     where user_id = p_user and address = here;
    if lock_end is not null then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', lock_end));
    end if;
    return private.fn_error('pin_incorrect', 401);
end
$$;

CREATE OR REPLACE FUNCTION private.check_pin(p_user uuid, p_pin text, p_allow_staff boolean)
 RETURNS jsonb
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    s private.user_secrets%rowtype;
    lock_end timestamptz;
begin
    -- A sign-in (the one check that takes the staff PIN) counts at its address even when its client
    -- still holds a session of the account.
    if auth.uid() is distinct from p_user or p_allow_staff then
        return private.sign_in_check(p_user, p_pin, p_allow_staff, null, null);
    end if;

    -- One of the account's own sessions: the account's count, never the ceiling's refusal.
    select * into s from private.user_secrets where user_id = p_user for update;
    if not found then
        return private.fn_error('pin_incorrect', 401);
    end if;
    if s.locked_until > now() then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', s.locked_until));
    end if;
    if private.pin_format_ok(p_pin) and private.secret_matches(p_pin, s.pin_hash) then
        if s.failed_attempts <> 0 or s.locked_until is not null then
            update private.user_secrets set failed_attempts = 0, locked_until = null, updated_at = now()
             where user_id = p_user;
        end if;
        return jsonb_build_object('mode', 'owner');
    end if;
    perform private.rate_hit('pin_wrong:account', p_user::text, interval '1 day', 20);
    perform private.rate_hit('pin_wrong:sessions', p_user::text, interval '1 day', 10);
    if s.failed_attempts + 1 >= 5 then
        lock_end := case when private.day_hits('pin_wrong:sessions', p_user::text) >= 10
                         then greatest(now() + interval '15 minutes',
                                       to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)
                                           + interval '1 day')
                         else now() + interval '15 minutes' end;
    end if;
    update private.user_secrets
       set failed_attempts = case when lock_end is null then failed_attempts + 1 else 0 end,
           locked_until = coalesce(lock_end, locked_until), updated_at = now()
     where user_id = p_user;
    if lock_end is not null then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', lock_end));
    end if;
    return private.fn_error('pin_incorrect', 401);
end
$function$;

CREATE OR REPLACE FUNCTION functions.login(body jsonb)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    uname text := private.normal_username(body ->> 'username');
    pin text := body ->> 'pin';
    code text := body ->> 'code';
    request text := body ->> 'request';
    uid uuid;
    wait integer;
    checked jsonb;
    staff boolean;
begin
    if jsonb_typeof(body -> 'request') not in ('string', 'null') or not private.request_id_ok(request) then
        return private.fn_error('invalid_input', 400, '{"field": "request"}');
    end if;
    wait := private.throttle('login', uname);
    select u.id into uid from public.users u where u.username = uname;
    if wait > 0 then
        if uid is null or not private.pin_format_ok(pin) then
            if private.pin_format_ok(pin) then
                -- An unknown name costs the time of a PIN check too, so the time does not tell.
                perform private.secret_matches(pin, '$2a$10$N9qo8uLOickgx2ZMRZoMyeIjZAgcfl7p92ldGxad68LJZdL17lhWy');
            end if;
            return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
        end if;
        checked := private.sign_in_check(uid, pin, true, code, request);
        if checked ? 'error' then
            -- Asking for the mailed code tells nothing of the PIN, which was not tried.
            if checked ->> 'error' = 'email_code_required' then
                return checked;
            end if;
            return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
        end if;
    else
        if uid is null then
            return private.fn_error('user_not_found', 404);
        end if;
        if not private.pin_format_ok(pin) then
            return private.fn_error('pin_invalid', 400);
        end if;
        checked := private.sign_in_check(uid, pin, true, code, request);
        if checked ? 'error' then
            return checked;
        end if;
    end if;
    staff := checked ->> 'mode' = 'staff';
    return jsonb_build_object(
        'session', jsonb_build_object('user_id', uid, 'mode', case when staff then 'staff' else 'owner' end),
        'user', private.profile(uid),
        'onboarding_completed', (select u.onboarding_completed from public.users u where u.id = uid),
        'mode', case when staff then 'staff' else 'owner' end);
end
$function$;

-- A new PIN starts with no wrong tries anywhere (the guesses were at the old one); the addresses
-- stay known.
CREATE OR REPLACE FUNCTION private.pin_changed()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
begin
    if new.pin_hash is distinct from old.pin_hash then
        update private.pin_tries set failed = 0, locked_until = null, updated_at = now()
         where user_id = new.user_id and (failed <> 0 or locked_until is not null);
        delete from private.rate_counters c
         where (c.bucket in ('pin_wrong:account', 'pin_wrong:sessions') and c.subject = new.user_id::text)
            or (c.bucket = 'pin_wrong:address' and c.subject like new.user_id || ' %');
    end if;
    return new;
end
$function$;

drop function private.pin_lock_end(uuid);

-- Locks that were made to last the day end within 15 minutes.
update private.pin_tries set locked_until = now() + interval '15 minutes'
 where locked_until > now() + interval '15 minutes';
update private.user_secrets set locked_until = now() + interval '15 minutes'
 where locked_until > now() + interval '15 minutes';

revoke execute on function private.sign_in_needs_code(uuid, text, boolean),
    private.sign_in_check(uuid, text, boolean, text, text) from public;
