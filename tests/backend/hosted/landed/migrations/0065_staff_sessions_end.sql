-- Clearing or changing the staff PIN dismisses the staff: every staff session of the shop ends
-- (its refresh token no longer refreshes); the owner's sessions stay.

create function private.end_staff_sessions(p_user uuid) returns void
language sql volatile security definer
set search_path = ''
as $$
    update auth.sessions set revoked_at = now()
     where user_id = p_user and revoked_at is null and claims -> 'app_metadata' ->> 'mode' = 'staff';
$$;

create or replace function public.set_staff_pin(p_owner_pin text, p_staff_pin text) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    refusal jsonb;
begin
    perform private.require_owner(true);
    if not private.pin_format_ok(p_staff_pin) then
        raise exception 'pin_invalid';
    end if;
    refusal := private.owner_pin_refusal(p_owner_pin);
    if refusal is not null then
        return refusal;
    end if;
    if p_staff_pin = p_owner_pin then
        return private.pin_refusal_answer(private.fn_error('staff_pin_same_as_owner', 409));
    end if;
    update private.user_secrets set staff_pin_hash = private.hash_secret(p_staff_pin), updated_at = now()
     where user_id = auth.uid();
    perform private.end_staff_sessions(auth.uid());
    return null;
end
$$;

create or replace function public.clear_staff_pin(p_owner_pin text) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    refusal jsonb;
begin
    perform private.require_owner(true);
    refusal := private.owner_pin_refusal(p_owner_pin);
    if refusal is not null then
        return refusal;
    end if;
    update private.user_secrets set staff_pin_hash = null, updated_at = now() where user_id = auth.uid();
    perform private.end_staff_sessions(auth.uid());
    return null;
end
$$;

revoke execute on function private.end_staff_sessions(uuid) from public;
