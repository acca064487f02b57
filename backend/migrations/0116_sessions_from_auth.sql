-- Sessions come from the auth service, not from SQL. The sign-in functions check the PIN, the
-- throttle and the lock-out as before and name the account ("session": {"user_id", "mode"}); the
-- server function around them then opens the session at the auth service (its password grant, with
-- a password the server derives for each account) and answers its refresh token, as before.
-- Registration finds its auth user made by the server (the auth service's admin API) and named in
-- the server context. A staff session is marked by its id once opened; the access-token hook puts
-- the mark into every token of that session, and ending the staff's sessions ends exactly those.

create table private.session_marks (
    session_id uuid primary key,
    user_id    uuid not null references auth.users (id) on delete cascade,
    mode       text not null check (mode = 'staff'),
    created_at timestamptz not null default now()
);
create index session_marks_user_idx on private.session_marks (user_id);

-- Marks a session the server just opened for a staff sign-in of that account.
create function public.mark_staff_session(p_session_id uuid, p_user_id uuid) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    if not exists (select 1 from auth.sessions s where s.id = p_session_id and s.user_id = p_user_id) then
        raise exception 'session_not_found' using errcode = 'KR001';
    end if;
    insert into private.session_marks (session_id, user_id, mode) values (p_session_id, p_user_id, 'staff')
    on conflict (session_id) do nothing;
end
$$;

revoke execute on function public.mark_staff_session(uuid, uuid) from public, anon, authenticated;
grant execute on function public.mark_staff_session(uuid, uuid) to service_role;

-- The auth service's custom access-token hook: every token of a marked session says "staff" in its
-- app_metadata (the row rules and functions read it there).
create function public.custom_access_token_hook(event jsonb) returns jsonb
language plpgsql stable security definer
set search_path = ''
as $$
declare
    claims jsonb := coalesce(event -> 'claims', '{}');
begin
    if exists (select 1 from private.session_marks m
                where m.session_id = private.try_uuid(claims ->> 'session_id')
                  and m.user_id = private.try_uuid(claims ->> 'sub')
                  and m.mode = 'staff') then
        claims := jsonb_set(claims, '{app_metadata}',
                            case when jsonb_typeof(claims -> 'app_metadata') = 'object'
                                 then claims -> 'app_metadata' else '{}' end || '{"mode": "staff"}');
    end if;
    return jsonb_build_object('claims', claims);
end
$$;

revoke execute on function public.custom_access_token_hook(jsonb) from public, anon, authenticated;
grant execute on function public.custom_access_token_hook(jsonb) to service_role;
do $$
begin
    -- The role the hosted auth service calls its hooks as.
    if exists (select 1 from pg_roles where rolname = 'supabase_auth_admin') then
        grant usage on schema public to supabase_auth_admin;
        grant execute on function public.custom_access_token_hook(jsonb) to supabase_auth_admin;
    end if;
end
$$;

-- Ends the account's sessions (only its staff's with p_staff_only): their refresh tokens stop
-- working; access tokens already out run to their expiry. The hosted auth service forgets a
-- deleted session; the local stand-in keeps it, marked ended, so it can say so.
create function private.end_sessions(p_user uuid, p_staff_only boolean) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    if exists (select 1 from pg_attribute a
                where a.attrelid = 'auth.sessions'::regclass and a.attname = 'revoked_at' and not a.attisdropped) then
        execute 'update auth.sessions s set revoked_at = now()
                  where s.user_id = $1 and s.revoked_at is null
                    and (not $2 or s.id in (select m.session_id from private.session_marks m where m.user_id = $1)
                         or s.claims -> ''app_metadata'' ->> ''mode'' = ''staff'')'
          using p_user, p_staff_only;
    else
        delete from auth.sessions s
         where s.user_id = p_user
           and (not p_staff_only
                or s.id in (select m.session_id from private.session_marks m where m.user_id = p_user));
    end if;
    delete from private.session_marks m where m.user_id = p_user;
end
$$;

revoke execute on function private.end_sessions(uuid, boolean) from public;

create or replace function private.end_staff_sessions(p_user uuid) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    perform private.end_sessions(p_user, true);
end
$$;

create or replace function public.logout_everywhere(p_owner_pin text) returns jsonb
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
    perform private.end_sessions(auth.uid(), false);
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

create or replace function functions.login(body jsonb) returns jsonb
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
        'session', jsonb_build_object('user_id', uid, 'mode', case when staff then 'staff' else 'owner' end),
        'user', private.profile(uid),
        'onboarding_completed', (select u.onboarding_completed from public.users u where u.id = uid),
        'mode', case when staff then 'staff' else 'owner' end);
end
$$;

create or replace function functions.register(body jsonb) returns jsonb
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
    -- The auth user the server made for this account before calling.
    uid uuid := private.try_uuid(private.server_context() ->> 'auth_user_id');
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
        if uid is null or exists (select 1 from public.users u where u.id = uid) then
            return private.fn_error('internal_error', 500);
        end if;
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
    return jsonb_build_object('session', jsonb_build_object('user_id', uid, 'mode', 'owner'),
                              'user', private.profile(uid));
end
$$;

create or replace function functions.verify_email_otp(body jsonb) returns jsonb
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
        wait := private.throttle('reset_verify', uname);
        if wait > 0 then
            return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
        end if;
        select * into me from public.users u where u.username = uname;
        if not found then
            return private.fn_error('user_not_found', 404);
        end if;
        -- A malformed new PIN is refused before the code is tried, so it costs no attempt.
        if not coalesce(check_only, false) and not private.pin_format_ok(new_pin) then
            return private.fn_error('pin_invalid', 400);
        end if;
        checked := private.check_email_code(me.id, 'reset', body ->> 'code');
        if checked ? 'error' or coalesce(check_only, false) then
            return case when checked ? 'error' then checked else '{}'::jsonb end;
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
