-- A forgotten PIN can be recovered behind an address that asked many unknown names. Past 300
-- unknown names in a day from one address, every function that tells whether a name exists
-- answered rate_limited for the rest of the day, for known names too: one client sending 310
-- unknown names closed the PIN reset for every person behind its address (a shop's Wi-Fi, a
-- carrier's NAT), and the reset is the one way back in without the PIN.
--
-- The penalty now falls on unknown names only, and still tells nothing about a name:
-- - Asking a reset code past it, every well-formed name answers as a sent code does; a code is
--   mailed only to an existing account's verified mailbox, within the budgets it always had (the
--   name's and the address's requests, the mailbox's codes from that address, the address's codes,
--   the minute between two codes).
-- - Checking a reset code past it is as sign-in past its limits: an existing account's right code
--   passes, while unknown names and wrong codes answer the same rate_limited; each wrong code
--   still counts toward its five tries.
-- The other functions (check-username, login, register) keep the penalty as it was.
--
-- Also, the support requests for a forgotten PIN counted the calls naming one username from
-- anywhere: ten from a stranger and the owner could neither file nor look up its own for the hour.
-- That count is now kept per username and client address, as check-username's and the reset code
-- requests' are; the address's count of support calls stays.

-- The wait of an action's own counts: the name's (from this address for the lookups and requests
-- that tell nothing new) and the address's. Counts one call.
create function private.lookup_wait(p_action text, p_username text) returns integer
language plpgsql volatile
set search_path = ''
as $$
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
                                      case when p_action in ('check_username', 'reset_send', 'support')
                                           then p_username || ' ' || address
                                           else p_username end,
                                      win, per_name);
    end if;
    return greatest(wait_name, private.rate_hit(p_action || ':address', address, win, per_address));
end
$$;

-- Seconds until the day's window of unknown names from the caller's address ends, once 300 were
-- asked in it; 0 before.
create function private.unknown_names_wait() returns integer
language sql stable
set search_path = ''
as $$
    select case when coalesce((select c.hits from private.rate_counters c
                                where c.bucket = 'unknown_username:address'
                                  and c.subject = private.client_address()
                                  and c.window_start = to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)),
                              0) >= 300
                then greatest(1, ceil(extract(epoch from to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)
                                                          + interval '1 day' - now()))::integer)
                else 0 end;
$$;

CREATE OR REPLACE FUNCTION private.throttle(p_action text, p_username text)
 RETURNS integer
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    wait integer := private.lookup_wait(p_action, p_username);
    penalty integer;
begin
    if p_action = 'support' then
        return wait;
    end if;
    -- The day's unknown names from this address; counted only for calls that go on to answer.
    penalty := private.unknown_names_wait();
    if penalty > 0 then
        return greatest(wait, penalty);
    end if;
    if wait = 0 and p_username is not null
       and not exists (select 1 from public.users u where u.username = p_username) then
        perform private.rate_hit('unknown_username:address', private.client_address(), interval '1 day', 300);
    end if;
    return wait;
end
$function$;

CREATE OR REPLACE FUNCTION functions.verify_email_otp(body jsonb) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    purpose text := body ->> 'mode';
    uid uuid := auth.uid();
    me public.users%rowtype;
    uname text;
    new_pin text := body ->> 'new_pin';
    check_only boolean := body -> 'check_only' = 'true'::jsonb;
    refusal jsonb;
    checked jsonb;
    wait integer;
    penalty integer;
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
        uname := private.normal_username(body ->> 'username');
        wait := private.lookup_wait('reset_verify', uname);
        if wait > 0 then
            return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
        end if;
        select * into me from public.users u where u.username = uname;
        known := found;
        penalty := private.unknown_names_wait();
        if penalty > 0 then
            -- As sign-in past its limits: the right code of an existing account still passes, and
            -- unknown names and wrong codes answer alike. A wrong code still counts on its code.
            if not coalesce(check_only, false) and not private.pin_format_ok(new_pin) then
                return private.fn_error('pin_invalid', 400);
            end if;
            if known then
                checked := private.check_email_code(me.id, 'reset', body ->> 'code');
            end if;
            if not known or checked ? 'error' then
                return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', penalty));
            end if;
        else
            if not known then
                if uname is not null then
                    perform private.rate_hit('unknown_username:address', private.client_address(),
                                             interval '1 day', 300);
                end if;
                return private.fn_error('user_not_found', 404);
            end if;
            -- A malformed new PIN is refused before the code is tried, so it costs no attempt.
            if not coalesce(check_only, false) and not private.pin_format_ok(new_pin) then
                return private.fn_error('pin_invalid', 400);
            end if;
            checked := private.check_email_code(me.id, 'reset', body ->> 'code');
            if checked ? 'error' then
                return checked;
            end if;
        end if;
        if coalesce(check_only, false) then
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
$$;

revoke execute on function private.lookup_wait(text, text), private.unknown_names_wait() from public;
