-- Operations the owner confirms with the account's own PIN: sign out everywhere, the staff PIN and
-- the shop's bank numbers. Owner sessions only. Refusals that cost no attempt are raised; a PIN
-- refusal is answered with response.status (PostgREST's error shape) so that its count commits.

-- Raises the refusal of a caller who may not run an owner operation (shops only when asked).
create function private.require_owner(p_shop_only boolean) returns void
language plpgsql stable
set search_path = ''
as $$
begin
    perform private.require_account_writer(true);
    if p_shop_only and private.caller_role() is distinct from 'shop' then
        raise exception 'shop_only';
    end if;
end
$$;

-- An error of check_pin as a procedure's answer: the status goes out as the HTTP status and the
-- body reads like a raised error, so the caller sees the code as the message.
create function private.pin_refusal_answer(p_refusal jsonb) returns jsonb
language plpgsql volatile
set search_path = ''
as $$
begin
    perform set_config('response.status', p_refusal ->> 'status', true);
    return jsonb_build_object('code', 'PT' || (p_refusal ->> 'status'), 'message', p_refusal ->> 'error',
                              'details', p_refusal ->> 'locked_until', 'hint', null);
end
$$;

-- Checks the owner PIN of the caller, counted as at sign-in (never the staff PIN). Null when it
-- is right, else the answer to return. A malformed PIN is refused before it costs an attempt.
create function private.owner_pin_refusal(p_owner_pin text) returns jsonb
language plpgsql volatile
set search_path = ''
as $$
declare
    checked jsonb;
begin
    if not private.pin_format_ok(p_owner_pin) then
        raise exception 'pin_invalid';
    end if;
    checked := private.check_pin(auth.uid(), p_owner_pin, false);
    if checked ? 'error' then
        return private.pin_refusal_answer(checked);
    end if;
    return null;
end
$$;

-- Ends every session of the account, this one too; the notification tells the other devices,
-- which then find their session gone.
create function public.logout_everywhere(p_owner_pin text) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    refusal jsonb;
    fr boolean;
begin
    perform private.require_owner(false);
    refusal := private.owner_pin_refusal(p_owner_pin);
    if refusal is not null then
        return refusal;
    end if;
    perform auth.revoke_user_sessions(auth.uid());
    select u.language = 'fr' into fr from public.users u where u.id = auth.uid();
    insert into public.notifications (user_id, type, title, body, data)
    values (auth.uid(), 'security',
            case when fr then 'Déconnexion de tous les appareils' else 'تسجيل الخروج من جميع الأجهزة' end,
            case when fr then 'Toutes les sessions ont été fermées. Reconnectez-vous.'
                 else 'تم إنهاء جميع الجلسات. سجّل الدخول من جديد.' end,
            '{"action": "session_check"}');
    return null;
end
$$;

-- The staff PIN opens a staff session of the shop; it must differ from the owner PIN, or the
-- staff would sign in as the owner.
create function public.set_staff_pin(p_owner_pin text, p_staff_pin text) returns jsonb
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
    return null;
end
$$;

create function public.clear_staff_pin(p_owner_pin text) returns jsonb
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
    return null;
end
$$;

-- The shop's five bank numbers, all at once: a bank left out or given "" keeps no row.
create function public.set_bank_accounts(p_owner_pin text, p_accounts jsonb) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    refusal jsonb;
begin
    perform private.require_owner(true);
    if jsonb_typeof(p_accounts) is distinct from 'object' then
        raise exception 'invalid_input';
    end if;
    if exists (select 1 from jsonb_each(p_accounts) a
               where a.key not in ('sedad', 'bankily', 'masrafi', 'bimbank', 'click')) then
        raise exception 'invalid_bank';
    end if;
    if exists (select 1 from jsonb_each(p_accounts) a where jsonb_typeof(a.value) <> 'string') then
        raise exception 'invalid_input';
    end if;
    refusal := private.owner_pin_refusal(p_owner_pin);
    if refusal is not null then
        return refusal;
    end if;
    delete from public.shop_bank_accounts where shop_id = auth.uid();
    insert into public.shop_bank_accounts (shop_id, bank, number)
    select auth.uid(), a.key, btrim(a.value)
      from jsonb_each_text(p_accounts) a
     where btrim(a.value) <> '';
    return null;
end
$$;

revoke execute on function private.require_owner(boolean), private.pin_refusal_answer(jsonb),
    private.owner_pin_refusal(text) from public;
revoke execute on function public.logout_everywhere(text), public.set_staff_pin(text, text),
    public.clear_staff_pin(text), public.set_bank_accounts(text, jsonb) from public;
grant execute on function public.logout_everywhere(text), public.set_staff_pin(text, text),
    public.clear_staff_pin(text), public.set_bank_accounts(text, jsonb) to authenticated;
