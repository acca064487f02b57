-- A limit on sign-in no longer locks out the people behind the limited address or name.
--
-- Past any of login's limits (its per-name and per-address counts, or the day's unknown names
-- from the address) every call answered rate_limited: one client making 300 unknown-name calls
-- kept everyone behind its address (a shop's Wi-Fi, a carrier's NAT, an IPv6 /64) out for the
-- rest of the day, even with the right PIN, and 20 calls naming an account kept its owner out.
-- The limits exist to stop enumeration and guessing; the right name and PIN tell their owner
-- nothing. Past a limit, login now still checks the PIN of an existing account: the right one
-- signs in, while unknown names, malformed and wrong PINs and locked accounts all answer the same
-- rate_limited. Wrong PINs still count toward the account's lock-out, so no more can be guessed.

CREATE OR REPLACE FUNCTION functions.login(body jsonb)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    uname text := private.normal_username(body ->> 'username');
    pin text := body ->> 'pin';
    uid uuid;
    wait integer;
    checked jsonb;
    staff boolean;
begin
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
        checked := private.check_pin(uid, pin, true);
        if checked ? 'error' then
            return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
        end if;
    else
        if uid is null then
            return private.fn_error('user_not_found', 404);
        end if;
        if not private.pin_format_ok(pin) then
            return private.fn_error('pin_invalid', 400);
        end if;
        checked := private.check_pin(uid, pin, true);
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
