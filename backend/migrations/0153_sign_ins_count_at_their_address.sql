-- A sign-in made by a client that still holds a session of the same account (signing in again,
-- as the staff for instance) was taken for a check inside that session: only the owner's PIN was
-- tried, so the staff PIN was refused. The sign-in is the one check that accepts the staff PIN;
-- it now counts at its address whoever calls it.

CREATE OR REPLACE FUNCTION private.check_pin(p_user uuid, p_pin text, p_allow_staff boolean)
 RETURNS jsonb
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    s private.user_secrets%rowtype;
    t private.pin_tries%rowtype;
    here text;
    is_owner boolean := false;
    is_staff boolean := false;
    owner_lock timestamptz;
begin
    -- Serialises every check of the account, so the counts and the ceiling see each other.
    select * into s from private.user_secrets where user_id = p_user for update;
    if not found then
        return private.fn_error('pin_incorrect', 401);
    end if;
    if s.locked_until > now() then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', s.locked_until));
    end if;

    if auth.uid() is not distinct from p_user and not p_allow_staff then
        -- One of the account's own sessions: the account's count, never the ceiling's refusal.
        if private.pin_format_ok(p_pin) and private.secret_matches(p_pin, s.pin_hash) then
            if s.failed_attempts <> 0 or s.locked_until is not null then
                update private.user_secrets set failed_attempts = 0, locked_until = null, updated_at = now()
                 where user_id = p_user;
            end if;
            return jsonb_build_object('mode', 'owner');
        end if;
        perform private.rate_hit('pin_wrong:account', p_user::text, interval '1 day', 20);
        if s.failed_attempts + 1 >= 5 then
            owner_lock := private.pin_lock_end(p_user);
        end if;
        update private.user_secrets
           set failed_attempts = case when owner_lock is null then failed_attempts + 1 else 0 end,
               locked_until = coalesce(owner_lock, locked_until), updated_at = now()
         where user_id = p_user;
        if owner_lock is not null then
            return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', owner_lock));
        end if;
        return private.fn_error('pin_incorrect', 401);
    end if;

    -- A sign-in: the counts of the account at this address.
    here := private.client_address();
    select * into t from private.pin_tries where user_id = p_user and address = here;
    if t.locked_until > now() then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', t.locked_until));
    end if;
    -- Past the day's ceiling only an address the account knows is still tried.
    if not coalesce(t.known_until > now(), false) and private.pin_ceiling_reached(p_user) then
        return private.fn_error('account_locked', 423, jsonb_build_object(
            'locked_until', to_timestamp(floor(extract(epoch from now()) / 86400) * 86400) + interval '1 day'));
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
        update private.pin_tries
           set failed = case when is_owner then 0 else failed end,
               locked_until = case when is_owner then null else locked_until end,
               known_until = now() + interval '30 days', updated_at = now()
         where user_id = p_user and address = here;
        if is_owner and (s.failed_attempts <> 0 or s.locked_until is not null) then
            update private.user_secrets set failed_attempts = 0, locked_until = null, updated_at = now()
             where user_id = p_user;
        end if;
        return jsonb_build_object('mode', case when is_owner then 'owner' else 'staff' end);
    end if;

    perform private.rate_hit('pin_wrong:account', p_user::text, interval '1 day', 20);
    if t.failed + 1 >= 5 then
        owner_lock := private.pin_lock_end(p_user);
    end if;
    update private.pin_tries
       set failed = case when owner_lock is null then failed + 1 else 0 end,
           locked_until = coalesce(owner_lock, locked_until), updated_at = now()
     where user_id = p_user and address = here;
    if owner_lock is not null then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', owner_lock));
    end if;
    return private.fn_error('pin_incorrect', 401);
end
$function$;
