-- The owner's PIN and the staff PIN keep their wrong tries apart. Before, any right PIN set the one
-- count back to 0, so a staff member could try four owner PINs (verify_pin), sign in with the
-- staff PIN and try four more, for ever, without ever reaching the lock-out.
--
-- Now:
-- - failed_attempts / locked_until are the owner's PIN's: every check of the owner's PIN from any
--   session (sign-in, verify_pin, PIN and username changes, e-mail, staff PIN and bank numbers,
--   deletion) that fails adds one; only the owner's right PIN sets them back. Five in a row lock
--   every PIN check of the account for 15 minutes, the sign-in included.
-- - staff_failed_attempts / staff_locked_until are the staff PIN's: a sign-in whose PIN is neither
--   PIN adds one to both counts (it tried both); the staff PIN's right sign-in sets back its own
--   count only, the owner's right sign-in both. Five in a row lock the staff PIN for 15 minutes
--   (the owner still signs in), and a new or cleared staff PIN starts from 0.

alter table private.user_secrets
    add column staff_failed_attempts integer not null default 0 check (staff_failed_attempts >= 0),
    add column staff_locked_until timestamptz;

CREATE OR REPLACE FUNCTION private.check_pin(p_user uuid, p_pin text, p_allow_staff boolean)
 RETURNS jsonb
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    s private.user_secrets%rowtype;
    is_owner boolean := false;
    is_staff boolean := false;
    staff_open boolean;
    owner_lock timestamptz;
    staff_lock timestamptz;
begin
    select * into s from private.user_secrets where user_id = p_user for update;
    if not found then
        return private.fn_error('pin_incorrect', 401);
    end if;
    if s.locked_until > now() then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', s.locked_until));
    end if;
    -- The staff PIN is tried at sign-in only, when there is one and it is not locked.
    staff_open := p_allow_staff and s.staff_pin_hash is not null
                  and not coalesce(s.staff_locked_until > now(), false);
    if private.pin_format_ok(p_pin) then
        is_owner := private.secret_matches(p_pin, s.pin_hash);
        is_staff := not is_owner and staff_open and private.secret_matches(p_pin, s.staff_pin_hash);
    end if;
    if is_owner then
        -- At the sign-in, where both PINs were tried, the owner's right PIN shows whose the wrong
        -- tries were: the staff PIN's count starts again too (a lock of it runs its course).
        if s.failed_attempts <> 0 or s.locked_until is not null
           or (p_allow_staff and s.staff_failed_attempts <> 0) then
            update private.user_secrets
               set failed_attempts = 0, locked_until = null, updated_at = now(),
                   staff_failed_attempts = case when p_allow_staff then 0 else staff_failed_attempts end
             where user_id = p_user;
        end if;
        return jsonb_build_object('mode', 'owner');
    end if;
    if is_staff then
        -- The owner's count stays as it is.
        if s.staff_failed_attempts <> 0 or s.staff_locked_until is not null then
            update private.user_secrets
               set staff_failed_attempts = 0, staff_locked_until = null, updated_at = now()
             where user_id = p_user;
        end if;
        return jsonb_build_object('mode', 'staff');
    end if;
    -- A wrong owner PIN, whatever the session that sent it.
    if s.failed_attempts + 1 >= 5 then
        owner_lock := now() + interval '15 minutes';
    end if;
    -- A sign-in's wrong PIN is a wrong staff PIN too, while the staff PIN is open to tries.
    if staff_open and s.staff_failed_attempts + 1 >= 5 then
        staff_lock := now() + interval '15 minutes';
    end if;
    update private.user_secrets
       set failed_attempts = case when owner_lock is null then failed_attempts + 1 else 0 end,
           locked_until = coalesce(owner_lock, locked_until),
           staff_failed_attempts = case when not staff_open then staff_failed_attempts
                                        when staff_lock is null then staff_failed_attempts + 1
                                        else 0 end,
           staff_locked_until = coalesce(staff_lock, staff_locked_until),
           updated_at = now()
     where user_id = p_user;
    if owner_lock is not null then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', owner_lock));
    end if;
    staff_lock := coalesce(staff_lock, case when p_allow_staff and s.staff_locked_until > now()
                                            then s.staff_locked_until end);
    if staff_lock is not null then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', staff_lock));
    end if;
    return private.fn_error('pin_incorrect', 401);
end
$function$;

-- A new staff PIN, or none, starts with no wrong tries and no lock of its own.
CREATE OR REPLACE FUNCTION public.set_staff_pin(p_owner_pin text, p_staff_pin text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    refusal jsonb;
begin
    perform private.require_owner(true);
    if not private.pin_format_ok(p_staff_pin) then
        raise exception 'pin_invalid' using errcode = 'KR001';
    end if;
    refusal := private.owner_pin_refusal(p_owner_pin);
    if refusal is not null then
        return refusal;
    end if;
    if p_staff_pin = p_owner_pin then
        return private.pin_refusal_answer(private.fn_error('staff_pin_same_as_owner', 409));
    end if;
    update private.user_secrets
       set staff_pin_hash = private.hash_secret(p_staff_pin), staff_failed_attempts = 0,
           staff_locked_until = null, updated_at = now()
     where user_id = auth.uid();
    perform private.end_staff_sessions(auth.uid());
    return null;
end
$function$;

CREATE OR REPLACE FUNCTION public.clear_staff_pin(p_owner_pin text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    refusal jsonb;
begin
    perform private.require_owner(true);
    refusal := private.owner_pin_refusal(p_owner_pin);
    if refusal is not null then
        return refusal;
    end if;
    update private.user_secrets
       set staff_pin_hash = null, staff_failed_attempts = 0, staff_locked_until = null, updated_at = now()
     where user_id = auth.uid();
    perform private.end_staff_sessions(auth.uid());
    return null;
end
$function$;
