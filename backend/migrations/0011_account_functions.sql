-- Server functions of the account: username check, sign-in, registration, PIN and username
-- changes. Each takes the request body and answers an object; a refusal is answered as
-- {"error", "status", ...} (never raised), so that counted wrong PINs and throttle hits commit.

create function functions.check_username(body jsonb) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    uname text := private.normal_username(body ->> 'username');
    wait integer;
    done boolean;
begin
    wait := private.throttle('check_username', uname);
    if wait > 0 then
        return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
    end if;
    if uname is null then
        return private.fn_error('username_invalid', 400);
    end if;
    select u.onboarding_completed into done from public.users u where u.username = uname;
    return jsonb_build_object('exists', found, 'onboarding_completed', coalesce(done, false));
end
$$;

-- The staff PIN opens a session marked staff in its token; a ban never blocks signing in.
create function functions.login(body jsonb) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    uname text := private.normal_username(body ->> 'username');
    pin text := body ->> 'pin';
    uid uuid;
    wait integer;
    checked jsonb;
    staff boolean;
begin
    wait := private.throttle('login', uname);
    if wait > 0 then
        return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
    end if;
    select u.id into uid from public.users u where u.username = uname;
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
    staff := checked ->> 'mode' = 'staff';
    return jsonb_build_object(
        'refresh_token', auth.create_session(uid, case when staff
                                                       then '{"app_metadata": {"mode": "staff"}}'::jsonb
                                                       else '{}'::jsonb end),
        'user', private.profile(uid),
        'onboarding_completed', (select u.onboarding_completed from public.users u where u.id = uid),
        'mode', case when staff then 'staff' else 'owner' end);
end
$$;

create function functions.register(body jsonb) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    uname text := private.normal_username(body ->> 'username');
    pin text := body ->> 'pin';
    account_role text := body ->> 'role';
    full_name text := btrim(coalesce(body ->> 'name', ''));
    phone_number text := nullif(btrim(coalesce(body ->> 'phone', '')), '');
    shop_title text := btrim(coalesce(body ->> 'shop_name', ''));
    kind text := coalesce(nullif(btrim(body ->> 'shop_type'), ''), 'grocery');
    lang text := coalesce(body ->> 'language', 'ar');
    uid uuid;
    wait integer;
begin
    wait := private.throttle('register', uname);
    if wait > 0 then
        return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
    end if;
    if uname is null then
        return private.fn_error('username_invalid', 400);
    end if;
    if not private.pin_format_ok(pin) then
        return private.fn_error('pin_invalid', 400);
    end if;
    if account_role is null or account_role not in ('shop', 'customer') then
        return private.fn_error('invalid_input', 400, '{"field": "role"}');
    end if;
    if full_name = '' then
        return private.fn_error('invalid_input', 400, '{"field": "name"}');
    end if;
    if account_role = 'shop' and shop_title = '' then
        return private.fn_error('invalid_input', 400, '{"field": "shop_name"}');
    end if;
    if lang not in ('ar', 'fr') then
        return private.fn_error('invalid_input', 400, '{"field": "language"}');
    end if;
    if phone_number is not null and phone_number !~ '^\+222[0-9]{1,8}$' then
        return private.fn_error('invalid_input', 400, '{"field": "phone"}');
    end if;
    if body -> 'terms_accepted' is distinct from 'true'::jsonb then
        return private.fn_error('terms_not_accepted', 400);
    end if;
    if exists (select 1 from public.users u where u.username = uname) then
        return private.fn_error('username_exists', 409);
    end if;
    if phone_number is not null and exists (select 1 from public.users u where u.phone = phone_number) then
        return private.fn_error('phone_exists', 409);
    end if;
    begin
        insert into auth.users (email) values (null) returning id into uid;
        insert into public.users (id, username, role, name, phone, language, terms_accepted_at)
        values (uid, uname, account_role, full_name, phone_number, lang, now());
        insert into private.user_secrets (user_id, pin_hash, terms_version)
        values (uid, private.hash_secret(pin), left(body ->> 'terms_version', 40));
        if account_role = 'shop' then
            insert into public.shops (id, shop_name, shop_type) values (uid, shop_title, kind);
        end if;
    exception when unique_violation then
        -- Someone registered the same name or phone in the meantime.
        return private.fn_error(case when exists (select 1 from public.users u where u.username = uname)
                                     then 'username_exists' else 'phone_exists' end, 409);
    end;
    return jsonb_build_object('refresh_token', auth.create_session(uid, '{}'), 'user', private.profile(uid));
end
$$;

-- Owner sessions only; the new PIN must differ from the staff PIN, or the staff would sign in
-- as the owner.
create function functions.change_pin(body jsonb) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    uid uuid := auth.uid();
    current_pin text := body ->> 'current_pin';
    new_pin text := body ->> 'new_pin';
    refusal jsonb := private.account_write_refusal(true);
    checked jsonb;
begin
    if refusal is not null then
        return refusal;
    end if;
    if not private.pin_format_ok(current_pin) or not private.pin_format_ok(new_pin) then
        return private.fn_error('pin_invalid', 400);
    end if;
    checked := private.check_pin(uid, current_pin, false);
    if checked ? 'error' then
        return checked;
    end if;
    if private.secret_matches(new_pin, (select s.staff_pin_hash from private.user_secrets s
                                        where s.user_id = uid)) then
        return private.fn_error('staff_pin_same_as_owner', 409);
    end if;
    update private.user_secrets set pin_hash = private.hash_secret(new_pin), updated_at = now()
     where user_id = uid;
    return '{}';
end
$$;

create function functions.change_username(body jsonb) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    uid uuid := auth.uid();
    uname text := private.normal_username(body ->> 'username');
    pin text := body ->> 'pin';
    refusal jsonb := private.account_write_refusal(true);
    checked jsonb;
    me public.users%rowtype;
begin
    if refusal is not null then
        return refusal;
    end if;
    if uname is null then
        return private.fn_error('username_invalid', 400);
    end if;
    if not private.pin_format_ok(pin) then
        return private.fn_error('pin_invalid', 400);
    end if;
    checked := private.check_pin(uid, pin, false);
    if checked ? 'error' then
        return checked;
    end if;
    select * into me from public.users u where u.id = uid;
    if me.username = uname then
        return private.fn_error('username_same', 400);
    end if;
    if me.username_changed_at > now() - interval '60 days' then
        return private.fn_error('username_cooldown', 403);
    end if;
    if exists (select 1 from public.users u where u.username = uname) then
        return private.fn_error('username_exists', 409);
    end if;
    begin
        update public.users set username = uname, username_changed_at = now() where id = uid;
    exception when unique_violation then
        return private.fn_error('username_exists', 409);
    end;
    return jsonb_build_object('user', private.profile(uid));
end
$$;

revoke execute on function functions.check_username(jsonb), functions.login(jsonb), functions.register(jsonb),
    functions.change_pin(jsonb), functions.change_username(jsonb) from public;
grant execute on function functions.check_username(jsonb), functions.login(jsonb), functions.register(jsonb),
    functions.change_pin(jsonb), functions.change_username(jsonb) to service_role;
