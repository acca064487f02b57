-- The database as backend/platform and every file of backend/migrations leave it, written by
-- `bash scripts/schema` and compared with a freshly migrated database by backend_hosted_test.
-- Read it to know what a table, policy, trigger or function is today; change the backend only
-- through a new migration, then write this file again.
--
-- PostgreSQL database dump
--



SET statement_timeout = 0;
SET lock_timeout = 0;
SET idle_in_transaction_session_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SELECT pg_catalog.set_config('search_path', '', false);
SET check_function_bodies = false;
SET xmloption = content;
SET client_min_messages = warning;
SET row_security = off;

--
-- Name: functions; Type: SCHEMA; Schema: -; Owner: supabase_admin
--

CREATE SCHEMA functions;


ALTER SCHEMA functions OWNER TO supabase_admin;

--
-- Name: private; Type: SCHEMA; Schema: -; Owner: supabase_admin
--

CREATE SCHEMA private;


ALTER SCHEMA private OWNER TO supabase_admin;

--
-- Name: public; Type: SCHEMA; Schema: -; Owner: pg_database_owner
--

CREATE SCHEMA public;


ALTER SCHEMA public OWNER TO pg_database_owner;

--
-- Name: SCHEMA public; Type: COMMENT; Schema: -; Owner: pg_database_owner
--

COMMENT ON SCHEMA public IS 'standard public schema';


--
-- Name: storage; Type: SCHEMA; Schema: -; Owner: supabase_admin
--

CREATE SCHEMA storage;


ALTER SCHEMA storage OWNER TO supabase_admin;

--
-- Name: product_day_change; Type: TYPE; Schema: private; Owner: supabase_admin
--

CREATE TYPE private.product_day_change AS (
	shop_id uuid,
	day date,
	on_credit boolean,
	product_id uuid,
	sold_name_ar text,
	quantity numeric,
	amount numeric,
	orders integer,
	sold_name_fr text,
	photo_url text,
	recount boolean
);


ALTER TYPE private.product_day_change OWNER TO supabase_admin;

--
-- Name: change_pin(jsonb); Type: FUNCTION; Schema: functions; Owner: supabase_admin
--

CREATE FUNCTION functions.change_pin(body jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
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


ALTER FUNCTION functions.change_pin(body jsonb) OWNER TO supabase_admin;

--
-- Name: change_username(jsonb); Type: FUNCTION; Schema: functions; Owner: supabase_admin
--

CREATE FUNCTION functions.change_username(body jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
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


ALTER FUNCTION functions.change_username(body jsonb) OWNER TO supabase_admin;

--
-- Name: check_username(jsonb); Type: FUNCTION; Schema: functions; Owner: supabase_admin
--

CREATE FUNCTION functions.check_username(body jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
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


ALTER FUNCTION functions.check_username(body jsonb) OWNER TO supabase_admin;

--
-- Name: login(jsonb); Type: FUNCTION; Schema: functions; Owner: supabase_admin
--

CREATE FUNCTION functions.login(body jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $_$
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
$_$;


ALTER FUNCTION functions.login(body jsonb) OWNER TO supabase_admin;

--
-- Name: notify(jsonb); Type: FUNCTION; Schema: functions; Owner: supabase_admin
--

CREATE FUNCTION functions.notify(body jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    sender uuid := auth.uid();
    recipient uuid := private.try_uuid(body ->> 'user_id');
    kind text := body ->> 'type';
    title text := coalesce(body ->> 'title', '');
    message text := coalesce(body ->> 'body', '');
    payload jsonb := body -> 'data';
    refusal text;
begin
    if jsonb_typeof(body -> 'user_id') is distinct from 'string' then
        recipient := null;
    end if;
    -- A signed-out caller is refused before the recipient is looked up.
    if sender is null then
        return private.fn_error('unauthorized', 403);
    end if;
    if jsonb_typeof(body -> 'type') is distinct from 'string'
       or (body ? 'title' and jsonb_typeof(body -> 'title') <> 'string')
       or (body ? 'body' and jsonb_typeof(body -> 'body') <> 'string') then
        return private.fn_error('invalid_data', 400);
    end if;
    if recipient is null then
        return private.fn_error('user_not_found', 404);
    end if;
    refusal := private.notify_refusal(sender, recipient, kind, title, message, payload);
    if refusal is null then
        insert into public.notifications (user_id, type, title, body, data, is_read)
        values (recipient, kind, title, message, payload, false);
        return '{}'::jsonb;
    end if;
    if refusal like 'rate_limited:%' then
        return private.fn_error('rate_limited', 429,
                                jsonb_build_object('retry_in', split_part(refusal, ':', 2)::integer));
    end if;
    return case refusal
               when 'user_not_found' then private.fn_error(refusal, 404)
               when 'invalid_data' then private.fn_error(refusal, 400)
               else private.fn_error(refusal, 403)
           end;
end
$$;


ALTER FUNCTION functions.notify(body jsonb) OWNER TO supabase_admin;

--
-- Name: register(jsonb); Type: FUNCTION; Schema: functions; Owner: supabase_admin
--

CREATE FUNCTION functions.register(body jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $_$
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
$_$;


ALTER FUNCTION functions.register(body jsonb) OWNER TO supabase_admin;

--
-- Name: send_email_otp(jsonb); Type: FUNCTION; Schema: functions; Owner: supabase_admin
--

CREATE FUNCTION functions.send_email_otp(body jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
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
$$;


ALTER FUNCTION functions.send_email_otp(body jsonb) OWNER TO supabase_admin;

--
-- Name: verify_email_otp(jsonb); Type: FUNCTION; Schema: functions; Owner: supabase_admin
--

CREATE FUNCTION functions.verify_email_otp(body jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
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
$$;


ALTER FUNCTION functions.verify_email_otp(body jsonb) OWNER TO supabase_admin;

--
-- Name: account_has_open_business(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.account_has_open_business(p_user uuid) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select exists (select 1 from public.debts d where d.customer_id = p_user
                    group by d.shop_id having sum(d.amount) > 0)
        or exists (select 1 from public.orders o
                    where ((o.shop_id = p_user and not o.awaiting_proof) or o.customer_id = p_user)
                      and o.status in ('pending', 'accepted', 'preparing', 'ready'));
$$;


ALTER FUNCTION private.account_has_open_business(p_user uuid) OWNER TO supabase_admin;

--
-- Name: account_write_refusal(boolean); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.account_write_refusal(p_owner_only boolean) RETURNS jsonb
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select case
               when auth.uid() is null
                    or not exists (select 1 from public.users u where u.id = auth.uid())
                   then private.fn_error('unauthorized', 401)
               when p_owner_only and private.is_staff_session() then private.fn_error('unauthorized', 403)
               when private.caller_banned() then private.fn_error('account_banned', 403)
           end;
$$;


ALTER FUNCTION private.account_write_refusal(p_owner_only boolean) OWNER TO supabase_admin;

--
-- Name: address_known(uuid, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.address_known(p_user uuid, p_address text) RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select exists (select 1 from private.pin_tries t
                    where t.user_id = p_user and t.address = p_address and t.known_until > now());
$$;


ALTER FUNCTION private.address_known(p_user uuid, p_address text) OWNER TO supabase_admin;

--
-- Name: addressed_object(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.addressed_object(p_url text) RETURNS text
    LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE
    SET search_path TO ''
    AS $_$
declare
    path text := substring(p_url from '^https?://[^/?#[:space:]]+(/[^?#]*)');
    kept text[] := '{}';
    seg text;
begin
    if path is null then
        return null;
    end if;
    if strpos(path, '%') > 0 then
        begin
            path := convert_from(
                (select string_agg(case when t.m[1] ~ '^%[0-9A-Fa-f]{2}$' then decode(substr(t.m[1], 2), 'hex')
                                        else convert_to(t.m[1], 'UTF8') end, ''::bytea order by t.n)
                   from regexp_matches(path, '%[0-9A-Fa-f]{2}|[^%]+|%', 'g') with ordinality as t(m, n)),
                'UTF8');
        exception when others then
            return null; -- not text once decoded: the storage refuses such a name
        end;
    end if;
    foreach seg in array string_to_array(path, '/') loop
        if seg = '..' then
            kept := kept[1:greatest(coalesce(array_length(kept, 1), 0) - 1, 0)];
        elsif seg not in ('', '.') then
            kept := kept || seg;
        end if;
    end loop;
    if coalesce(array_length(kept, 1), 0) < 6
       or kept[1:4] is distinct from array['storage', 'v1', 'object', 'public'] then
        return null;
    end if;
    return array_to_string(kept[5:], '/');
end
$_$;


ALTER FUNCTION private.addressed_object(p_url text) OWNER TO supabase_admin;

--
-- Name: balance(uuid, uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.balance(p_shop uuid, p_customer uuid) RETURNS numeric
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select coalesce(sum(d.amount), 0) from public.debts d
     where d.shop_id = p_shop and d.customer_id = p_customer;
$$;


ALTER FUNCTION private.balance(p_shop uuid, p_customer uuid) OWNER TO supabase_admin;

--
-- Name: book_order_credit(uuid, numeric, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.book_order_credit(p_order uuid, p_amount numeric, p_description text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    o public.orders;
begin
    if p_amount is null or p_amount = 0 then
        return;
    end if;
    select * into o from public.orders where id = p_order;
    if o.awaiting_proof and o.status = 'pending' then
        insert into private.waiting_credit (order_id, amount, description)
        values (o.id, p_amount, p_description);
    else
        insert into public.debts (customer_id, shop_id, amount, description, order_id)
        values (o.customer_id, o.shop_id, p_amount, p_description, o.id);
    end if;
end
$$;


ALTER FUNCTION private.book_order_credit(p_order uuid, p_amount numeric, p_description text) OWNER TO supabase_admin;

--
-- Name: call_server_function(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.call_server_function(p_name text) RETURNS bigint
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $_$
declare
    address text;
    key text;
begin
    if p_name is null or p_name !~ '^[a-z][a-z0-9-]{0,62}$' then
        raise exception 'not a server function name: %', p_name;
    end if;
    if to_regprocedure('net.http_post(text,jsonb,jsonb,jsonb,integer)') is null then
        raise exception 'pg_net is not enabled: % was not called', p_name;
    end if;
    if to_regclass('vault.decrypted_secrets') is null then
        raise exception 'Vault is not enabled: % was not called', p_name;
    end if;
    select (select s.decrypted_secret from vault.decrypted_secrets s where s.name = 'korvani_project_url'),
           (select s.decrypted_secret from vault.decrypted_secrets s where s.name = 'korvani_service_key')
      into address, key;
    address := rtrim(btrim(coalesce(address, '')), '/');
    key := btrim(coalesce(key, ''));
    if address !~ '^https?://[^/?#]+$' or key = '' then
        raise exception 'korvani_project_url and korvani_service_key must be in Vault: % was not called', p_name;
    end if;
    return net.http_post(
        url := address || '/functions/v1/' || p_name,
        body := '{}'::jsonb,
        headers := jsonb_build_object('Content-Type', 'application/json', 'apikey', key,
                                      'Authorization', 'Bearer ' || key),
        timeout_milliseconds := 60000);
end
$_$;


ALTER FUNCTION private.call_server_function(p_name text) OWNER TO supabase_admin;

--
-- Name: caller_balance_at(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.caller_balance_at(p_shop uuid) RETURNS numeric
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select private.balance(p_shop, auth.uid());
$$;


ALTER FUNCTION private.caller_balance_at(p_shop uuid) OWNER TO supabase_admin;

--
-- Name: caller_banned(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.caller_banned() RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select exists (
        select 1 from public.users u
        where u.id = auth.uid()
          and u.is_banned
          and (u.banned_until is null or u.banned_until > now()));
$$;


ALTER FUNCTION private.caller_banned() OWNER TO supabase_admin;

--
-- Name: caller_has_member(uuid, boolean); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.caller_has_member(p_customer uuid, p_active_only boolean) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select exists (
        select 1 from public.shop_customers sc
        where sc.shop_id = auth.uid() and sc.customer_id = p_customer
          and (sc.is_active or not p_active_only));
$$;


ALTER FUNCTION private.caller_has_member(p_customer uuid, p_active_only boolean) OWNER TO supabase_admin;

--
-- Name: caller_may_replace_object(text, text, uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.caller_may_replace_object(p_bucket text, p_name text, p_owner uuid) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select p_owner is not distinct from auth.uid()
       and private.caller_may_write_object(p_bucket, p_name)
       and not (p_bucket = 'profile-photos' and split_part(p_name, '/', 1) in ('shops', 'users')
                and private.is_staff_session())
       and not private.object_kept(p_bucket, p_name);
$$;


ALTER FUNCTION private.caller_may_replace_object(p_bucket text, p_name text, p_owner uuid) OWNER TO supabase_admin;

--
-- Name: caller_may_write_object(text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.caller_may_write_object(p_bucket text, p_name text) RETURNS boolean
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $_$
declare
    me constant text := auth.uid()::text;
    seg text[] := string_to_array(p_name, '/');
    n integer := coalesce(array_length(string_to_array(p_name, '/'), 1), 0);
begin
    if me is null or p_name is null or p_name ~ '(^|/)\.\.?(/|$)' or p_name like '%//%'
       or seg[n] is null or seg[n] = '' then
        return false;
    end if;
    -- A token outlives its account: a purged account's token writes nothing.
    if not exists (select 1 from public.users u where u.id = auth.uid()) or private.caller_banned() then
        return false;
    end if;
    case p_bucket
    when 'profile-photos' then
        return n = 3 and seg[1] in ('shops', 'users', 'feedback') and seg[2] = me;
    when 'payment-receipts' then
        return n = 4 and seg[2] = me
           and ((seg[1] = 'customers' and seg[3] = 'receipts') or (seg[1] = 'shops' and seg[3] = 'expenses'));
    when 'product-images' then
        return n = 4 and seg[1] = 'shops' and seg[2] = me and seg[3] = 'products';
    when 'message-images' then
        return n = 3 and me in (seg[1], seg[2]) and exists (
            select 1 from public.shop_customers sc
            where sc.shop_id = private.try_uuid(seg[1]) and sc.customer_id = private.try_uuid(seg[2])
              and sc.is_active);
    else
        return false;
    end case;
end
$_$;


ALTER FUNCTION private.caller_may_write_object(p_bucket text, p_name text) OWNER TO supabase_admin;

--
-- Name: caller_member_of(uuid, boolean); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.caller_member_of(p_shop uuid, p_active_only boolean) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select exists (
        select 1 from public.shop_customers sc
        where sc.shop_id = p_shop and sc.customer_id = auth.uid()
          and (sc.is_active or not p_active_only));
$$;


ALTER FUNCTION private.caller_member_of(p_shop uuid, p_active_only boolean) OWNER TO supabase_admin;

--
-- Name: caller_related_to(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.caller_related_to(p_user uuid) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select p_user = auth.uid()
        or exists (select 1 from public.shop_customers sc
                   where (sc.shop_id = auth.uid() and sc.customer_id = p_user)
                      or (sc.customer_id = auth.uid() and sc.shop_id = p_user))
        or exists (select 1 from public.orders o
                   where (o.shop_id = auth.uid() and o.customer_id = p_user and not o.awaiting_proof)
                      or (o.customer_id = auth.uid() and o.shop_id = p_user))
        or exists (select 1 from public.payment_proofs pp
                   where pp.shop_id = auth.uid() and pp.customer_id = p_user)
        or exists (select 1 from public.messages m
                   where m.shop_id = auth.uid() and m.customer_id = p_user)
        or exists (select 1 from public.credit_requests cr
                   where cr.shop_id = auth.uid() and cr.customer_id = p_user);
$$;


ALTER FUNCTION private.caller_related_to(p_user uuid) OWNER TO supabase_admin;

--
-- Name: caller_role(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.caller_role() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select u.role from public.users u where u.id = auth.uid();
$$;


ALTER FUNCTION private.caller_role() OWNER TO supabase_admin;

--
-- Name: caller_sees_shop(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.caller_sees_shop(p_shop uuid) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select p_shop = auth.uid()
        or exists (select 1 from public.shop_customers sc
                   where sc.shop_id = p_shop and sc.customer_id = auth.uid())
        or exists (select 1 from public.orders o
                   where o.shop_id = p_shop and o.customer_id = auth.uid());
$$;


ALTER FUNCTION private.caller_sees_shop(p_shop uuid) OWNER TO supabase_admin;

--
-- Name: cancel_lapsed_orders(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.cancel_lapsed_orders() RETURNS integer
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    o record;
    fr boolean;
    shop_title text;
    reference text;
    n integer := 0;
begin
    for o in select x.id, x.shop_id, x.customer_id
               from public.orders x
              where x.awaiting_proof and x.status = 'pending'
                and coalesce(x.awaiting_proof_since, x.created_at) <= now() - interval '24 hours'
              order by x.id
                for update skip locked
    loop
        select u.language = 'fr' into fr from public.users u where u.id = o.customer_id;
        -- The reference and the shop's name are isolated runs inside the text (U+2068 .. U+2069).
        select chr(8296) || coalesce(s.shop_name, '') || chr(8297) into shop_title
          from public.shops s where s.id = o.shop_id;
        reference := chr(8296) || upper(left(replace(o.id::text, '-', ''), 8)) || chr(8297);
        update public.orders
           set status = 'cancelled',
               cancel_reason = case when fr then 'Reçu du virement non reçu sous 24 heures'
                                    else 'لم يصل إيصال التحويل خلال 24 ساعة' end
         where id = o.id;
        if o.customer_id is not null then
            insert into public.notifications (user_id, type, title, body, data)
            values (o.customer_id, 'order_cancelled',
                    case when fr then 'Commande annulée' else 'تم إلغاء طلبك' end,
                    case when fr then 'Votre commande ' || reference || ' chez ' || coalesce(shop_title, '')
                                      || ' est annulée : son reçu de virement n''est pas arrivé'
                                      || ' sous 24 heures.'
                         else 'أُلغي طلبك ' || reference || ' من ' || coalesce(shop_title, '')
                              || ' لأن إيصال التحويل لم يصل خلال 24 ساعة.' end,
                    jsonb_build_object('order_id', o.id::text, 'route', '/customer/orders'));
        end if;
        n := n + 1;
    end loop;
    return n;
end
$$;


ALTER FUNCTION private.cancel_lapsed_orders() OWNER TO supabase_admin;

--
-- Name: check_credit(uuid, numeric, boolean); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.check_credit(p_shop uuid, p_increase numeric, p_banned boolean) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    m public.shop_customers;
begin
    m := private.lock_membership(p_shop, auth.uid(), 'credit_not_allowed');
    if not m.credit_enabled then
        raise exception 'credit_not_allowed' using errcode = 'KR001';
    end if;
    -- A book expires at the start of its expiry day, as the apps show it.
    if m.credit_expiry is not null and m.credit_expiry::timestamp < localtimestamp then
        raise exception 'credit_expired' using errcode = 'KR001';
    end if;
    if p_banned then
        raise exception 'debt_banned' using errcode = 'KR001';
    end if;
    if p_increase > 0 and p_increase > m.credit_limit - private.credit_in_use(p_shop, auth.uid()) then
        raise exception 'credit_limit' using errcode = 'KR001';
    end if;
end
$$;


ALTER FUNCTION private.check_credit(p_shop uuid, p_increase numeric, p_banned boolean) OWNER TO supabase_admin;

--
-- Name: check_email_code(uuid, text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.check_email_code(p_user uuid, p_purpose text, p_code text) RETURNS jsonb
    LANGUAGE sql
    SET search_path TO ''
    AS $$
    select private.check_email_code(p_user, p_purpose, p_code, null::text);
$$;


ALTER FUNCTION private.check_email_code(p_user uuid, p_purpose text, p_code text) OWNER TO supabase_admin;

--
-- Name: check_email_code(uuid, text, text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.check_email_code(p_user uuid, p_purpose text, p_code text, p_request text) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $_$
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
$_$;


ALTER FUNCTION private.check_email_code(p_user uuid, p_purpose text, p_code text, p_request text) OWNER TO supabase_admin;

--
-- Name: check_field_forms(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.check_field_forms() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $_$
declare
    row_json jsonb := to_jsonb(new);
    old_json jsonb := case when tg_op = 'UPDATE' then to_jsonb(old) else '{}'::jsonb end;
    col text;
begin
    if not private.is_api_caller() then
        return new;
    end if;
    -- Only what this write changes is judged, so older rows stay editable.
    foreach col in array array['name', 'shop_name', 'name_ar', 'name_fr'] loop
        if row_json ? col and row_json -> col is distinct from old_json -> col
           and btrim(coalesce(row_json ->> col, ''), E' \t\r\n\u00a0') = '' then
            raise exception 'name_required' using errcode = 'KR001';
        end if;
    end loop;
    if row_json ? 'phone' and row_json -> 'phone' is distinct from old_json -> 'phone'
       and coalesce(row_json ->> 'phone', '') <> ''
       and row_json ->> 'phone' !~ '^\+?[0-9][0-9 ]{0,19}$' then
        raise exception 'invalid_phone' using errcode = 'KR001';
    end if;
    if tg_table_name = 'products' and row_json -> 'unit_type' is distinct from old_json -> 'unit_type'
       and row_json ->> 'unit_type' not in ('par_kg', 'par_unite') then
        raise exception 'invalid_unit' using errcode = 'KR001';
    end if;
    foreach col in array array['photo_url', 'image_url', 'receipt_url'] loop
        if row_json ? col and row_json -> col is distinct from old_json -> col
           and coalesce(row_json ->> col, '') <> ''
           -- A public object address of one of the app's buckets. The host is not pinned: the
           -- backend does not know the address clients reach it by.
           and row_json ->> col !~ ('^https?://[^/?#[:space:]]+/storage/v1/object/public/'
                                    '(profile-photos|payment-receipts|message-images|product-images)/[^?#[:space:]]+$') then
            raise exception 'invalid_url' using errcode = 'KR001';
        end if;
    end loop;
    return new;
end
$_$;


ALTER FUNCTION private.check_field_forms() OWNER TO supabase_admin;

--
-- Name: check_item_shape(jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.check_item_shape(p_items jsonb) RETURNS void
    LANGUAGE plpgsql IMMUTABLE
    SET search_path TO ''
    AS $$
begin
    if jsonb_typeof(p_items) is distinct from 'array' or jsonb_array_length(p_items) = 0 then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    if jsonb_array_length(p_items) > 200 then
        raise exception 'input_too_long' using errcode = 'KR001';
    end if;
    if exists (select 1 from jsonb_array_elements(p_items) e where jsonb_typeof(e) <> 'object') then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                where i.product_id is null or i.quantity is null or i.quantity <= 0) then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
end
$$;


ALTER FUNCTION private.check_item_shape(p_items jsonb) OWNER TO supabase_admin;

--
-- Name: check_picture_addresses(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.check_picture_addresses() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    row_json jsonb := to_jsonb(new);
    old_json jsonb := case when tg_op = 'UPDATE' then to_jsonb(old) else '{}'::jsonb end;
    col text;
begin
    if not (private.is_api_caller() or auth.uid() is not null) then
        return new;
    end if;
    -- Only what this write changes is judged, so older rows stay editable.
    foreach col in array tg_argv loop
        if row_json -> col is distinct from old_json -> col
           and coalesce(row_json ->> col, '') <> ''
           and not private.is_own_storage_address(row_json ->> col) then
            raise exception 'invalid_url' using errcode = 'KR001';
        end if;
    end loop;
    return new;
end
$$;


ALTER FUNCTION private.check_picture_addresses() OWNER TO supabase_admin;

--
-- Name: check_pin(uuid, text, boolean); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.check_pin(p_user uuid, p_pin text, p_allow_staff boolean) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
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
$$;


ALTER FUNCTION private.check_pin(p_user uuid, p_pin text, p_allow_staff boolean) OWNER TO supabase_admin;

--
-- Name: check_spans(timestamp with time zone[], timestamp with time zone[]); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.check_spans(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) RETURNS void
    LANGUAGE plpgsql IMMUTABLE
    SET search_path TO ''
    AS $$
begin
    if p_starts is null or p_ends is null or cardinality(p_starts) <> cardinality(p_ends)
       or cardinality(p_starts) > 400 or array_position(p_starts, null) is not null
       or array_position(p_ends, null) is not null then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
end
$$;


ALTER FUNCTION private.check_spans(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) OWNER TO supabase_admin;

--
-- Name: client_address(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.client_address() RETURNS text
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $_$
declare
    headers jsonb;
    hops text[];
    address text;
    ip inet;
begin
    begin
        headers := nullif(current_setting('request.headers', true), '')::jsonb;
    exception when others then
        headers := null;
    end;
    if jsonb_typeof(headers) is distinct from 'object' then
        return 'unknown';
    end if;
    if jsonb_typeof(headers -> 'x-forwarded-for') = 'string' then
        hops := string_to_array(headers ->> 'x-forwarded-for', ',');
        address := btrim(hops[array_length(hops, 1)]);
    end if;
    begin
        ip := address::inet;
    exception when others then
        ip := null;
    end;
    if family(ip) = 6 then
        if host(ip) ~* '^::ffff:[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$' then
            return substr(host(ip), 8);
        end if;
        return host(network(set_masklen(ip, 64))) || '/64';
    end if;
    return coalesce(left(nullif(address, ''), 64), 'unknown');
end
$_$;


ALTER FUNCTION private.client_address() OWNER TO supabase_admin;

--
-- Name: client_figures_add(uuid, uuid, integer, numeric, integer); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.client_figures_add(p_shop_id uuid, p_customer_id uuid, p_orders integer, p_amount numeric, p_entries integer) RETURNS void
    LANGUAGE sql
    SET search_path TO ''
    AS $$
    insert into private.shop_client_figures as f (shop_id, customer_id, orders, owed, repaid, entries)
    values (p_shop_id, p_customer_id, p_orders, greatest(p_amount, 0) * sign(p_entries),
            greatest(-p_amount, 0) * sign(p_entries), p_entries)
    on conflict (shop_id, customer_id) do update
        set orders = f.orders + excluded.orders, owed = f.owed + excluded.owed,
            repaid = f.repaid + excluded.repaid, entries = f.entries + excluded.entries;
$$;


ALTER FUNCTION private.client_figures_add(p_shop_id uuid, p_customer_id uuid, p_orders integer, p_amount numeric, p_entries integer) OWNER TO supabase_admin;

--
-- Name: code_mail(text, text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.code_mail(p_language text, p_purpose text, p_code text, OUT subject text, OUT body text) RETURNS record
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $$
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
$$;


ALTER FUNCTION private.code_mail(p_language text, p_purpose text, p_code text, OUT subject text, OUT body text) OWNER TO supabase_admin;

--
-- Name: completed_total_between(uuid, timestamp with time zone, timestamp with time zone); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.completed_total_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone) RETURNS numeric
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $$
declare
    first_day timestamptz := private.day_start_after(p_start);
    last_day timestamptz := private.day_start_before(p_end);
    total numeric;
begin
    if first_day >= last_day then
        select coalesce(sum(o.total), 0) into total
          from public.orders o
         where o.shop_id = shop and o.status = 'completed' and not o.awaiting_proof
           and (p_start is null or o.created_at >= p_start) and (p_end is null or o.created_at <= p_end);
        return total;
    end if;
    select coalesce(sum(d.completed_total), 0) into total
      from private.shop_order_days d
     where d.shop_id = shop
       and (p_start is null or d.day >= (first_day at time zone 'UTC')::date)
       and (p_end is null or d.day < (last_day at time zone 'UTC')::date);
    return total + (select coalesce(sum(o.total), 0)
                      from public.orders o
                     where o.shop_id = shop and o.status = 'completed' and not o.awaiting_proof
                       and ((o.created_at >= p_start and o.created_at < first_day)
                            or (o.created_at >= last_day and o.created_at <= p_end)));
end
$$;


ALTER FUNCTION private.completed_total_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone) OWNER TO supabase_admin;

--
-- Name: consume_email_code(uuid, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.consume_email_code(p_user uuid, p_purpose text) RETURNS void
    LANGUAGE sql
    SET search_path TO ''
    AS $$
    update private.email_codes set consumed_at = now()
     where user_id = p_user and purpose = p_purpose and consumed_at is null;
$$;


ALTER FUNCTION private.consume_email_code(p_user uuid, p_purpose text) OWNER TO supabase_admin;

--
-- Name: credit_in_use(uuid, uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.credit_in_use(p_shop uuid, p_customer uuid) RETURNS numeric
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select private.balance(p_shop, p_customer)
           + coalesce((select sum(greatest(k.kept, 0))
                         from (select sum(w.amount) as kept
                                 from private.waiting_credit w
                                 join public.orders o on o.id = w.order_id
                                where o.shop_id = p_shop and o.customer_id = p_customer
                                  and o.awaiting_proof and o.status = 'pending'
                                group by w.order_id) k), 0);
$$;


ALTER FUNCTION private.credit_in_use(p_shop uuid, p_customer uuid) OWNER TO supabase_admin;

--
-- Name: day_hits(text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.day_hits(p_bucket text, p_subject text) RETURNS integer
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select coalesce((select c.hits from private.rate_counters c
                      where c.bucket = p_bucket and c.subject = p_subject
                        and c.window_start = to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)),
                    0);
$$;


ALTER FUNCTION private.day_hits(p_bucket text, p_subject text) OWNER TO supabase_admin;

--
-- Name: day_start_after(timestamp with time zone); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.day_start_after(p_at timestamp with time zone) RETURNS timestamp with time zone
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $$
    select case when p_at is null then '-infinity'::timestamptz
                when date_trunc('day', p_at at time zone 'UTC') = p_at at time zone 'UTC' then p_at
                else (date_trunc('day', p_at at time zone 'UTC') + interval '1 day') at time zone 'UTC' end;
$$;


ALTER FUNCTION private.day_start_after(p_at timestamp with time zone) OWNER TO supabase_admin;

--
-- Name: day_start_before(timestamp with time zone); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.day_start_before(p_at timestamp with time zone) RETURNS timestamp with time zone
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $$
    select case when p_at is null then 'infinity'::timestamptz
                else date_trunc('day', p_at at time zone 'UTC') at time zone 'UTC' end;
$$;


ALTER FUNCTION private.day_start_before(p_at timestamp with time zone) OWNER TO supabase_admin;

--
-- Name: debts_keep_client_figures(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.debts_keep_client_figures() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.customer_id = new.customer_id
       and old.amount = new.amount then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.client_figures_add(old.shop_id, old.customer_id, 0, old.amount, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.client_figures_add(new.shop_id, new.customer_id, 0, new.amount, 1);
    end if;
    return null;
end
$$;


ALTER FUNCTION private.debts_keep_client_figures() OWNER TO supabase_admin;

--
-- Name: email_address_ok(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.email_address_ok(p_address text) RETURNS boolean
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $_$
    select coalesce(length(p_address) <= 254 and length(split_part(p_address, '@', 1)) <= 64
                    and p_address ~ ('^[a-z0-9!#$%&''*+/=?^_`{|}~-]+(\.[a-z0-9!#$%&''*+/=?^_`{|}~-]+)*'
                                     '@([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]([a-z0-9-]{0,61}[a-z0-9])$'),
                    false);
$_$;


ALTER FUNCTION private.email_address_ok(p_address text) OWNER TO supabase_admin;

--
-- Name: email_code_refusal(uuid, text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.email_code_refusal(p_user uuid, p_purpose text, p_email text) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    mbox text := private.mailbox(p_email);
    caller_address text := private.client_address();
    known boolean := false;
    in_use boolean := false;
    times timestamptz[];
    wait integer := 0;
begin
    -- Two requests at once count each other.
    perform pg_advisory_xact_lock(hashtextextended('email_code_mailbox:' || mbox, 0));
    perform pg_advisory_xact_lock(hashtextextended('email_code_user:' || p_user, 0));
    delete from private.email_code_sends s
     where (s.address = mbox or s.user_id = p_user) and s.created_at < now() - interval '1 day';
    if p_purpose = 'verify' then
        in_use := exists (select 1 from public.users u
                           where u.id <> p_user and u.email_verified and private.mailbox(u.email) = mbox);
        select coalesce(array_agg(s.created_at), '{}') into times
          from private.email_code_sends s where s.user_id = p_user and s.purpose = 'verify';
        wait := private.email_sends_wait(times, interval '1 day', 10);
        if not in_use then
            -- This account's codes to this mailbox: others' requests never spend them.
            select coalesce(array_agg(s.created_at), '{}') into times
              from private.email_code_sends s
             where s.address = mbox and s.user_id = p_user and s.purpose = 'verify' and s.mailed;
            wait := greatest(wait, private.email_sends_wait(times, interval '1 hour', 5),
                             private.email_sends_wait(times, interval '1 day', 10));
        end if;
    else
        known := private.address_known(p_user, caller_address);
        select coalesce(array_agg(s.created_at), '{}') into times
          from private.email_code_sends s
         where s.address = mbox and s.purpose = 'reset' and s.caller = caller_address;
        wait := greatest(private.email_sends_wait(times, interval '1 hour', 5),
                         private.email_sends_wait(times, interval '1 day', 10));
        if not known then
            -- Every address the account does not know draws on one budget of the account.
            select coalesce(array_agg(s.created_at), '{}') into times
              from private.email_code_sends s
             where s.user_id = p_user and s.purpose = 'reset' and not s.known_caller;
            wait := greatest(wait, private.email_sends_wait(times, interval '1 day', 10));
        end if;
    end if;
    if wait = 0 then
        wait := private.rate_hit('email_code:address', caller_address, interval '1 hour', 30);
    end if;
    if wait > 0 then
        return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
    end if;
    insert into private.email_code_sends (user_id, address, purpose, caller, mailed, known_caller)
    values (p_user, mbox, p_purpose, caller_address, not in_use, known);
    if in_use then
        return private.fn_error('email_in_use', 409);
    end if;
    return null;
end
$$;


ALTER FUNCTION private.email_code_refusal(p_user uuid, p_purpose text, p_email text) OWNER TO supabase_admin;

--
-- Name: email_sends_wait(timestamp with time zone[], interval, integer); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.email_sends_wait(p_times timestamp with time zone[], p_window interval, p_max integer) RETURNS integer
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select case when count(*) < p_max then 0
                else greatest(1, ceil(extract(epoch from
                         (array_agg(t order by t desc))[p_max] + p_window - now()))::integer) end
      from unnest(p_times) t
     where t > now() - p_window;
$$;


ALTER FUNCTION private.email_sends_wait(p_times timestamp with time zone[], p_window interval, p_max integer) OWNER TO supabase_admin;

--
-- Name: end_sessions(uuid, boolean); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.end_sessions(p_user uuid, p_staff_only boolean) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $_$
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
$_$;


ALTER FUNCTION private.end_sessions(p_user uuid, p_staff_only boolean) OWNER TO supabase_admin;

--
-- Name: end_staff_sessions(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.end_staff_sessions(p_user uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    perform private.end_sessions(p_user, true);
end
$$;


ALTER FUNCTION private.end_staff_sessions(p_user uuid) OWNER TO supabase_admin;

SET default_tablespace = '';

SET default_table_access_method = heap;

--
-- Name: shop_expenses; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.shop_expenses (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    name text NOT NULL,
    amount numeric NOT NULL,
    expense_date date NOT NULL,
    description text,
    category text,
    receipt_url text,
    is_archived boolean DEFAULT false NOT NULL,
    is_deleted boolean DEFAULT false NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone,
    CONSTRAINT shop_expenses_amount_check CHECK ((amount > (0)::numeric)),
    CONSTRAINT shop_expenses_amount_invalid_amount CHECK ((amount <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT shop_expenses_category_input_too_long CHECK ((char_length(category) <= 100)),
    CONSTRAINT shop_expenses_description_input_too_long CHECK ((char_length(description) <= 1000)),
    CONSTRAINT shop_expenses_name_input_too_long CHECK ((char_length(name) <= 100)),
    CONSTRAINT shop_expenses_receipt_url_input_too_long CHECK ((char_length(receipt_url) <= 1000))
);


ALTER TABLE public.shop_expenses OWNER TO supabase_admin;

--
-- Name: expense_day_add(public.shop_expenses, integer); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.expense_day_add(p_row public.shop_expenses, p_sign integer) RETURNS void
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    cat text := coalesce(nullif(p_row.category, ''), 'other');
    kept private.shop_expense_days;
begin
    if p_row.is_deleted then
        return;
    end if;
    insert into private.shop_expense_days as d (shop_id, day, category, total, n, latest_at, latest_id)
    values (p_row.shop_id, p_row.expense_date, cat, p_sign * p_row.amount, p_sign,
            case when p_sign > 0 then p_row.created_at end, case when p_sign > 0 then p_row.id end)
    on conflict (shop_id, day, category) do update
        set total = d.total + excluded.total,
            n = d.n + excluded.n,
            latest_at = case when excluded.latest_id is null then d.latest_at
                             when d.latest_id is null
                                  or (excluded.latest_at, excluded.latest_id) > (d.latest_at, d.latest_id)
                                 then excluded.latest_at
                             else d.latest_at end,
            latest_id = case when excluded.latest_id is null then d.latest_id
                             when d.latest_id is null
                                  or (excluded.latest_at, excluded.latest_id) > (d.latest_at, d.latest_id)
                                 then excluded.latest_id
                             else d.latest_id end
    returning * into kept;
    if kept.n <= 0 then
        delete from private.shop_expense_days
         where shop_id = kept.shop_id and day = kept.day and category = kept.category;
    elsif p_sign < 0 and kept.latest_id = p_row.id then
        update private.shop_expense_days d
           set latest_at = e.created_at, latest_id = e.id
          from (select e.created_at, e.id
                  from public.shop_expenses e
                 where e.shop_id = kept.shop_id and e.expense_date = kept.day and not e.is_deleted
                   and coalesce(nullif(e.category, ''), 'other') = kept.category and e.id <> p_row.id
                 order by e.created_at desc, e.id desc
                 limit 1) e
         where d.shop_id = kept.shop_id and d.day = kept.day and d.category = kept.category;
    end if;
end
$$;


ALTER FUNCTION private.expense_day_add(p_row public.shop_expenses, p_sign integer) OWNER TO supabase_admin;

--
-- Name: expenses_keep_day_sums(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.expenses_keep_day_sums() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.expense_date = new.expense_date
       and old.category is not distinct from new.category and old.amount = new.amount
       and old.is_deleted = new.is_deleted and old.created_at = new.created_at then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.expense_day_add(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.expense_day_add(new, 1);
    end if;
    return null;
end
$$;


ALTER FUNCTION private.expenses_keep_day_sums() OWNER TO supabase_admin;

--
-- Name: finite(numeric); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.finite(p numeric) RETURNS boolean
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $$
    select p is not null and p not in ('NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric);
$$;


ALTER FUNCTION private.finite(p numeric) OWNER TO supabase_admin;

--
-- Name: fn_error(text, integer, jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.fn_error(p_code text, p_status integer, p_extra jsonb DEFAULT '{}'::jsonb) RETURNS jsonb
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $$
    select jsonb_build_object('error', p_code, 'status', p_status) || coalesce(p_extra, '{}');
$$;


ALTER FUNCTION private.fn_error(p_code text, p_status integer, p_extra jsonb) OWNER TO supabase_admin;

--
-- Name: forget_request_keys(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.forget_request_keys() RETURNS void
    LANGUAGE sql SECURITY DEFINER
    SET search_path TO ''
    AS $$
    delete from private.request_keys where created_at < now() - interval '2 days';
$$;


ALTER FUNCTION private.forget_request_keys() OWNER TO supabase_admin;

--
-- Name: hash_secret(text, integer); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.hash_secret(p_secret text, p_cost integer DEFAULT 10) RETURNS text
    LANGUAGE sql
    SET search_path TO 'public', 'extensions', 'pg_temp'
    AS $$
    select crypt(p_secret, gen_salt('bf', greatest(4, least(p_cost,
        coalesce(nullif(current_setting('korvani.secret_cost', true), '')::integer, p_cost)))));
$$;


ALTER FUNCTION private.hash_secret(p_secret text, p_cost integer) OWNER TO supabase_admin;

--
-- Name: is_api_caller(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.is_api_caller() RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select current_user in ('anon', 'authenticated');
$$;


ALTER FUNCTION private.is_api_caller() OWNER TO supabase_admin;

--
-- Name: is_own_storage_address(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.is_own_storage_address(p_url text) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $_$
    select p_url ~ ('^https?://[^/?#[:space:]]+/storage/v1/object/public/'
                    '(profile-photos|payment-receipts|message-images|product-images)/[^?#[:space:]]+$')
       and exists (select 1 from private.storage_bases b
                    where lower(left(p_url, length(b.base) + 1)) = lower(b.base) || '/');
$_$;


ALTER FUNCTION private.is_own_storage_address(p_url text) OWNER TO supabase_admin;

--
-- Name: is_staff_session(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.is_staff_session() RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select coalesce(auth.jwt() -> 'app_metadata' ->> 'mode', '') = 'staff';
$$;


ALTER FUNCTION private.is_staff_session() OWNER TO supabase_admin;

--
-- Name: lines_debt_banned(jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.lines_debt_banned(p_lines jsonb) RETURNS boolean
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $$
    select coalesce(bool_or((l ->> 'debt_banned')::boolean), false) from jsonb_array_elements(p_lines) l;
$$;


ALTER FUNCTION private.lines_debt_banned(p_lines jsonb) OWNER TO supabase_admin;

--
-- Name: lock_active_membership(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.lock_active_membership(p_shop uuid) RETURNS uuid
    LANGUAGE sql SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select m.id from private.lock_membership(p_shop, auth.uid(), null) m;
$$;


ALTER FUNCTION private.lock_active_membership(p_shop uuid) OWNER TO supabase_admin;

--
-- Name: shop_customers; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.shop_customers (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    customer_id uuid NOT NULL,
    joined_via text DEFAULT 'code'::text NOT NULL,
    joined_at timestamp with time zone DEFAULT now() NOT NULL,
    is_active boolean DEFAULT true NOT NULL,
    credit_enabled boolean DEFAULT false NOT NULL,
    credit_limit numeric DEFAULT 0 NOT NULL,
    credit_expiry date,
    CONSTRAINT shop_customers_credit_limit_check CHECK ((credit_limit >= (0)::numeric)),
    CONSTRAINT shop_customers_joined_via_check CHECK ((joined_via = ANY (ARRAY['qr'::text, 'code'::text]))),
    CONSTRAINT shop_customers_limit_invalid_amount CHECK ((credit_limit <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric])))
);

ALTER TABLE ONLY public.shop_customers REPLICA IDENTITY FULL;


ALTER TABLE public.shop_customers OWNER TO supabase_admin;

--
-- Name: lock_membership(uuid, uuid, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.lock_membership(p_shop uuid, p_customer uuid, p_refusal text DEFAULT 'not_member'::text) RETURNS public.shop_customers
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    m public.shop_customers;
begin
    select * into m from public.shop_customers sc
     where sc.shop_id = p_shop and sc.customer_id = p_customer and sc.is_active
       for update;
    if m.id is null and p_refusal is not null then
        raise exception '%', p_refusal using errcode = 'KR001';
    end if;
    return m;
end
$$;


ALTER FUNCTION private.lock_membership(p_shop uuid, p_customer uuid, p_refusal text) OWNER TO supabase_admin;

--
-- Name: orders; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.orders (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    customer_id uuid,
    offline_customer_id uuid,
    status text DEFAULT 'pending'::text NOT NULL,
    total numeric DEFAULT 0 NOT NULL,
    note text,
    is_paid boolean DEFAULT false NOT NULL,
    is_credit boolean DEFAULT false NOT NULL,
    is_manual boolean DEFAULT false NOT NULL,
    credit_amount numeric DEFAULT 0 NOT NULL,
    prep_deadline timestamp with time zone,
    cancel_reason text,
    cancel_note text,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    is_archived boolean DEFAULT false NOT NULL,
    awaiting_proof boolean DEFAULT false NOT NULL,
    awaiting_proof_since timestamp with time zone,
    CONSTRAINT orders_amount_invalid_amount CHECK ((credit_amount <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT orders_cancel_note_input_too_long CHECK ((char_length(cancel_note) <= 500)),
    CONSTRAINT orders_cancel_reason_input_too_long CHECK ((char_length(cancel_reason) <= 500)),
    CONSTRAINT orders_credit_amount_check CHECK (((credit_amount >= (0)::numeric) AND (credit_amount <= total))),
    CONSTRAINT orders_note_input_too_long CHECK ((char_length(note) <= 500)),
    CONSTRAINT orders_status_check CHECK ((status = ANY (ARRAY['pending'::text, 'accepted'::text, 'preparing'::text, 'ready'::text, 'completed'::text, 'cancelled'::text, 'withdrawn'::text]))),
    CONSTRAINT orders_total_check CHECK ((total >= (0)::numeric)),
    CONSTRAINT orders_total_invalid_amount CHECK ((total <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric])))
);

ALTER TABLE ONLY public.orders REPLICA IDENTITY FULL;


ALTER TABLE public.orders OWNER TO supabase_admin;

--
-- Name: lock_own_order(uuid, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.lock_own_order(p_order uuid, p_status text) RETURNS public.orders
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    o public.orders;
begin
    select * into o from public.orders where id = p_order and customer_id = auth.uid() for update;
    if o.id is null or o.status <> p_status then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    return o;
end
$$;


ALTER FUNCTION private.lock_own_order(p_order uuid, p_status text) OWNER TO supabase_admin;

--
-- Name: lookup_wait(text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.lookup_wait(p_action text, p_username text) RETURNS integer
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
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
                                      case when p_action in ('check_username', 'reset_send', 'reset_verify',
                                                             'support')
                                           then p_username || ' ' || address
                                           else p_username end,
                                      win, per_name);
    end if;
    return greatest(wait_name, private.rate_hit(p_action || ':address', address, win, per_address));
end
$$;


ALTER FUNCTION private.lookup_wait(p_action text, p_username text) OWNER TO supabase_admin;

--
-- Name: inventory_losses; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.inventory_losses (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    product_id uuid,
    product_name text DEFAULT ''::text NOT NULL,
    quantity numeric NOT NULL,
    cost_price numeric DEFAULT 0 NOT NULL,
    reason text NOT NULL,
    loss_date date DEFAULT CURRENT_DATE NOT NULL,
    is_archived boolean DEFAULT false NOT NULL,
    is_deleted boolean DEFAULT false NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT inventory_losses_cost_price_invalid_amount CHECK ((cost_price <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT inventory_losses_product_name_input_too_long CHECK ((char_length(product_name) <= 100)),
    CONSTRAINT inventory_losses_quantity_check CHECK ((quantity > (0)::numeric)),
    CONSTRAINT inventory_losses_quantity_invalid_quantity CHECK ((quantity <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT inventory_losses_reason_input_too_long CHECK ((char_length(reason) <= 500))
);


ALTER TABLE public.inventory_losses OWNER TO supabase_admin;

--
-- Name: loss_day_add(public.inventory_losses, integer); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.loss_day_add(p_row public.inventory_losses, p_sign integer) RETURNS void
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    kept private.shop_loss_days;
begin
    if p_row.is_deleted then
        return;
    end if;
    insert into private.shop_loss_days as d (shop_id, day, reason, product_name, total, n, latest_at, latest_id)
    values (p_row.shop_id, p_row.loss_date, p_row.reason, p_row.product_name,
            p_sign * p_row.quantity * p_row.cost_price, p_sign,
            case when p_sign > 0 then p_row.created_at end, case when p_sign > 0 then p_row.id end)
    on conflict (shop_id, day, reason, product_name) do update
        set total = d.total + excluded.total,
            n = d.n + excluded.n,
            latest_at = case when excluded.latest_id is null then d.latest_at
                             when d.latest_id is null
                                  or (excluded.latest_at, excluded.latest_id) > (d.latest_at, d.latest_id)
                                 then excluded.latest_at
                             else d.latest_at end,
            latest_id = case when excluded.latest_id is null then d.latest_id
                             when d.latest_id is null
                                  or (excluded.latest_at, excluded.latest_id) > (d.latest_at, d.latest_id)
                                 then excluded.latest_id
                             else d.latest_id end
    returning * into kept;
    if kept.n <= 0 then
        delete from private.shop_loss_days
         where shop_id = kept.shop_id and day = kept.day and reason = kept.reason
           and product_name = kept.product_name;
    elsif p_sign < 0 and kept.latest_id = p_row.id then
        update private.shop_loss_days d
           set latest_at = l.created_at, latest_id = l.id
          from (select l.created_at, l.id
                  from public.inventory_losses l
                 where l.shop_id = kept.shop_id and l.loss_date = kept.day and not l.is_deleted
                   and l.reason = kept.reason and l.product_name = kept.product_name and l.id <> p_row.id
                 order by l.created_at desc, l.id desc
                 limit 1) l
         where d.shop_id = kept.shop_id and d.day = kept.day and d.reason = kept.reason
           and d.product_name = kept.product_name;
    end if;
end
$$;


ALTER FUNCTION private.loss_day_add(p_row public.inventory_losses, p_sign integer) OWNER TO supabase_admin;

--
-- Name: losses_keep_day_sums(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.losses_keep_day_sums() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.loss_date = new.loss_date
       and old.reason = new.reason and old.product_name = new.product_name
       and old.quantity = new.quantity and old.cost_price = new.cost_price
       and old.is_deleted = new.is_deleted and old.created_at = new.created_at then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.loss_day_add(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.loss_day_add(new, 1);
    end if;
    return null;
end
$$;


ALTER FUNCTION private.losses_keep_day_sums() OWNER TO supabase_admin;

--
-- Name: mail_outbox_code_life(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.mail_outbox_code_life() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if new.code_id is not null then
        select c.expires_at into new.expires_at from private.email_codes c where c.id = new.code_id;
        update private.mail_outbox
           set status = 'expired', last_error = 'replaced by a newer code', lease = null, leased_until = null
         where code_id = new.code_id and status = 'queued'
           and (leased_until is null or leased_until <= now());
        return new;
    end if;
    select c.expires_at into new.expires_at
      from private.email_codes c
     where c.user_id = new.user_id and c.purpose = new.purpose and c.consumed_at is null and c.caller is null;
    if found then
        update private.mail_outbox
           set status = 'expired', last_error = 'replaced by a newer code', lease = null, leased_until = null
         where user_id = new.user_id and purpose = new.purpose and status = 'queued'
           and (leased_until is null or leased_until <= now());
    end if;
    return new;
end
$$;


ALTER FUNCTION private.mail_outbox_code_life() OWNER TO supabase_admin;

--
-- Name: mail_outbox_wake(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.mail_outbox_wake() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    perform pg_notify('korvani_mail', '');
    return null;
end
$$;


ALTER FUNCTION private.mail_outbox_wake() OWNER TO supabase_admin;

--
-- Name: mailbox(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.mailbox(p_address text) RETURNS text
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $_$
    select lower(regexp_replace(regexp_replace(btrim(p_address), '^"([^"\\]*)"(@[^@]*)$', '\1\2'),
                                '^([^@+]*)\+[^@]*(@[^@]*)$', '\1\2'));
$_$;


ALTER FUNCTION private.mailbox(p_address text) OWNER TO supabase_admin;

--
-- Name: may_rate(text, uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.may_rate(p_type text, p_id uuid) RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select case p_type
               when 'order' then exists (select 1 from public.orders o
                                         where o.id = p_id and o.customer_id = auth.uid()
                                           and o.status = 'completed')
               when 'shop' then private.caller_member_of(p_id, false)
               when 'customer' then private.caller_has_member(p_id, false)
               else false
           end;
$$;


ALTER FUNCTION private.may_rate(p_type text, p_id uuid) OWNER TO supabase_admin;

--
-- Name: messages_guard(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.messages_guard() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    sent_minute integer;
    sent_day integer;
    images_day integer;
    free_at timestamptz;
begin
    if not private.is_api_caller() then
        return new;
    end if;
    if exists (select 1 from public.conversation_blocks b
               where b.shop_id = new.shop_id and b.customer_id = new.customer_id
                 and (b.blocked_until is null or b.blocked_until > now())) then
        raise exception 'conversation_blocked' using errcode = 'KR001';
    end if;
    perform pg_advisory_xact_lock(hashtextextended(
        'messages:' || new.shop_id || ':' || new.customer_id || ':' || new.sender_id, 0));
    select count(*) filter (where m.created_at > now() - interval '1 minute'),
           count(*),
           count(*) filter (where nullif(m.image_url, '') is not null)
      into sent_minute, sent_day, images_day
      from public.messages m
     where m.shop_id = new.shop_id and m.customer_id = new.customer_id
       and m.sender_id = new.sender_id and m.created_at > now() - interval '24 hours';
    if sent_minute >= 30 or sent_day >= 500
       or (nullif(new.image_url, '') is not null and images_day >= 10) then
        free_at := now();
        if sent_minute >= 30 then
            free_at := greatest(free_at, (
                select m.created_at + interval '1 minute' from public.messages m
                 where m.shop_id = new.shop_id and m.customer_id = new.customer_id
                   and m.sender_id = new.sender_id and m.created_at > now() - interval '1 minute'
                 order by m.created_at desc offset 29 limit 1));
        end if;
        if sent_day >= 500 then
            free_at := greatest(free_at, (
                select m.created_at + interval '24 hours' from public.messages m
                 where m.shop_id = new.shop_id and m.customer_id = new.customer_id
                   and m.sender_id = new.sender_id and m.created_at > now() - interval '24 hours'
                 order by m.created_at desc offset 499 limit 1));
        end if;
        if nullif(new.image_url, '') is not null and images_day >= 10 then
            free_at := greatest(free_at, (
                select m.created_at + interval '24 hours' from public.messages m
                 where m.shop_id = new.shop_id and m.customer_id = new.customer_id
                   and m.sender_id = new.sender_id and m.created_at > now() - interval '24 hours'
                   and nullif(m.image_url, '') is not null
                 order by m.created_at desc offset 9 limit 1));
        end if;
        raise exception 'rate_limited' using errcode = 'KR001',
            detail = greatest(1, ceil(extract(epoch from free_at - now())))::integer::text;
    end if;
    new.created_at := now();
    new.delivered_at := null;
    return new;
end
$$;


ALTER FUNCTION private.messages_guard() OWNER TO supabase_admin;

--
-- Name: messages_one_per_request(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.messages_one_per_request() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if private.is_api_caller() and (select count(*) from written) > 1 then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    return null;
end
$$;


ALTER FUNCTION private.messages_one_per_request() OWNER TO supabase_admin;

--
-- Name: new_email_code(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.new_email_code() RETURNS text
    LANGUAGE sql
    SET search_path TO 'public', 'extensions', 'pg_temp'
    AS $$
    select lpad(((('x' || encode(gen_random_bytes(4), 'hex'))::bit(32)::bigint) % 1000000)::text, 6, '0');
$$;


ALTER FUNCTION private.new_email_code() OWNER TO supabase_admin;

--
-- Name: new_invite_code(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.new_invite_code() RETURNS text
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    alphabet constant text := 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
    bytes bytea;
    code text;
    i integer;
begin
    loop
        -- Bytes 0-5 and 10-11 of a v4 uuid are random.
        bytes := decode(replace(gen_random_uuid()::text, '-', ''), 'hex');
        code := 'KV-';
        foreach i in array array[0, 1, 2, 3, 4, 5, 10, 11] loop
            if i = 4 then
                code := code || '-';
            end if;
            code := code || substr(alphabet, 1 + (get_byte(bytes, i) % 36), 1);
        end loop;
        exit when not exists (select 1 from public.shops s where s.invite_code = code);
    end loop;
    return code;
end
$$;


ALTER FUNCTION private.new_invite_code() OWNER TO supabase_admin;

--
-- Name: normal_username(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.normal_username(p_text text) RETURNS text
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $_$
    select case when lower(btrim(p_text)) ~ '^[a-z0-9._]{3,20}$' then lower(btrim(p_text)) end;
$_$;


ALTER FUNCTION private.normal_username(p_text text) OWNER TO supabase_admin;

--
-- Name: notify_refusal(uuid, uuid, text, text, text, jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.notify_refusal(p_sender uuid, p_recipient uuid, p_type text, p_title text, p_body text, p_data jsonb) RETURNS text
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    v_sender_role text;
    v_recipient_role text;
    rule private.notify_types;
    shop uuid;
    customer uuid;
    entry record;
    wait integer;
    budget text;
begin
    select u.role into v_sender_role from public.users u where u.id = p_sender;
    select u.role into v_recipient_role from public.users u where u.id = p_recipient;
    if v_sender_role is null then
        return 'unauthorized';
    end if;
    if exists (select 1 from public.users u where u.id = p_sender and u.is_banned
                                               and (u.banned_until is null or u.banned_until > now())) then
        return 'account_banned';
    end if;
    if v_recipient_role is null then
        return 'user_not_found';
    end if;
    if v_recipient_role = v_sender_role or p_sender = p_recipient then
        return 'unauthorized';
    end if;
    select * into rule from private.notify_types t where t.sender_role = v_sender_role
                                                    and t.type = p_type;
    if not found then
        return 'unauthorized';
    end if;

    if v_sender_role = 'shop' then
        shop := p_sender;
        customer := p_recipient;
    else
        shop := p_recipient;
        customer := p_sender;
    end if;
    if not exists (select 1 from public.shop_customers sc
                   where sc.shop_id = shop and sc.customer_id = customer
                     and (sc.is_active or rule.membership = 'any')) then
        return 'not_member';
    end if;

    if p_data is null or jsonb_typeof(p_data) <> 'object'
       or jsonb_typeof(p_data -> 'route') is distinct from 'string'
       or not exists (select 1 from private.notify_routes r
                      where r.recipient_role = v_recipient_role
                        and r.route = p_data ->> 'route')
       or char_length(coalesce(p_title, '')) > 200 or char_length(coalesce(p_body, '')) > 1000 then
        return 'invalid_data';
    end if;
    for entry in select e.key, e.value from jsonb_each(p_data) e where e.key <> 'route' loop
        if jsonb_typeof(entry.value) <> 'string' or char_length(entry.value #>> '{}') > 200
           or not exists (select 1 from private.notify_data_keys k where k.key = entry.key) then
            return 'invalid_data';
        end if;
    end loop;

    -- Each kind of notice has budgets of its own, so that a conversation or a run of new products
    -- never spends what an order's news or a credit request needs between the same two people.
    budget := case p_type when 'new_message' then 'chat' when 'new_product' then 'product' else 'news' end;
    if budget = 'product' then
        -- A new product goes to every customer of the shop at once: one per product and customer.
        wait := private.rate_hit('notify_new_product',
                                 p_sender::text || '/' || p_recipient::text || '/' || coalesce(p_data ->> 'productId', ''),
                                 interval '1 hour', 1);
    else
        wait := private.rate_hit(case budget when 'chat' then 'notify_chat' else 'notify' end,
                                 p_sender::text, interval '10 minutes', 100);
    end if;
    if wait > 0 then
        return 'rate_limited:' || wait;
    end if;
    -- Within each budget one sender reaches one recipient at most 30 times an hour.
    wait := private.rate_hit(case budget when 'chat' then 'notify_chat_pair'
                                         when 'product' then 'notify_product_pair'
                                         else 'notify_pair' end,
                             p_sender::text || '/' || p_recipient::text, interval '1 hour', 30);
    if wait > 0 then
        return 'rate_limited:' || wait;
    end if;
    return null;
end
$$;


ALTER FUNCTION private.notify_refusal(p_sender uuid, p_recipient uuid, p_type text, p_title text, p_body text, p_data jsonb) OWNER TO supabase_admin;

--
-- Name: object_kept(text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.object_kept(p_bucket text, p_name text) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select exists (select 1 from public.messages m
                    where m.image_url is not null
                      and private.addressed_object(m.image_url) = p_bucket || '/' || p_name
                      and private.is_own_storage_address(m.image_url))
        or exists (select 1 from public.order_items i
                    where i.photo_url is not null
                      and private.addressed_object(i.photo_url) = p_bucket || '/' || p_name
                      and private.is_own_storage_address(i.photo_url))
        or exists (select 1 from public.user_feedback f
                    where f.image_url is not null
                      and private.addressed_object(f.image_url) = p_bucket || '/' || p_name
                      and private.is_own_storage_address(f.image_url))
        -- A receipt stays open while its row may still be edited (its update rule).
        or exists (select 1 from public.payment_proofs pp
                    where private.addressed_object(pp.image_url) = p_bucket || '/' || p_name
                      and private.is_own_storage_address(pp.image_url)
                      and not (pp.status = 'pending'
                               and (pp.type <> 'order' or pp.order_id is null
                                    or exists (select 1 from public.orders o
                                                where o.id = pp.order_id and o.status = 'pending'
                                                  and o.awaiting_proof))));
$$;


ALTER FUNCTION private.object_kept(p_bucket text, p_name text) OWNER TO supabase_admin;

--
-- Name: order_count_between(uuid, timestamp with time zone, timestamp with time zone); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_count_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone) RETURNS integer
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $$
declare
    first_day timestamptz := private.day_start_after(p_start);
    last_day timestamptz := private.day_start_before(p_end);
    n integer;
begin
    if first_day >= last_day then
        select count(*) into n
          from public.orders o
         where o.shop_id = shop and o.created_at >= p_start and o.created_at < p_end
           and not o.awaiting_proof
           and (not o.is_archived or o.status in ('completed', 'cancelled', 'withdrawn'));
        return n;
    end if;
    select coalesce(sum(d.counted), 0) into n
      from private.shop_order_days d
     where d.shop_id = shop and d.day >= (first_day at time zone 'UTC')::date
       and d.day < (last_day at time zone 'UTC')::date;
    return n + (select count(*)
                  from public.orders o
                 where o.shop_id = shop
                   and ((o.created_at >= p_start and o.created_at < first_day)
                        or (o.created_at >= last_day and o.created_at < p_end))
                   and not o.awaiting_proof
                   and (not o.is_archived or o.status in ('completed', 'cancelled', 'withdrawn')));
end
$$;


ALTER FUNCTION private.order_count_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone) OWNER TO supabase_admin;

--
-- Name: order_day_add(public.orders, integer); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_day_add(p_order public.orders, p_sign integer) RETURNS void
    LANGUAGE sql
    SET search_path TO ''
    AS $$
    select private.order_day_add(p_order, p_sign,
                                 case when p_order.status = 'completed' and not p_order.awaiting_proof
                                      then private.order_profit(p_order.id) else 0 end);
$$;


ALTER FUNCTION private.order_day_add(p_order public.orders, p_sign integer) OWNER TO supabase_admin;

--
-- Name: order_day_add(public.orders, integer, numeric); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_day_add(p_order public.orders, p_sign integer, p_profit numeric) RETURNS void
    LANGUAGE sql
    SET search_path TO ''
    AS $$
    insert into private.shop_order_days as d (shop_id, day, completed_total, counted, completed,
                                              credit_total, profit_total)
    select p_order.shop_id, (p_order.created_at at time zone 'UTC')::date,
           p_sign * case when sold then p_order.total else 0 end,
           p_sign * case when p_order.awaiting_proof then 0
                         when not p_order.is_archived
                              or p_order.status in ('completed', 'cancelled', 'withdrawn') then 1 else 0 end,
           p_sign * case when sold then 1 else 0 end,
           p_sign * case when sold then p_order.credit_amount else 0 end,
           p_sign * case when sold then p_profit else 0 end
      from (select p_order.status = 'completed' and not p_order.awaiting_proof as sold) s
    on conflict (shop_id, day) do update
        set completed_total = d.completed_total + excluded.completed_total,
            counted = d.counted + excluded.counted,
            completed = d.completed + excluded.completed,
            credit_total = d.credit_total + excluded.credit_total,
            profit_total = d.profit_total + excluded.profit_total;
$$;


ALTER FUNCTION private.order_day_add(p_order public.orders, p_sign integer, p_profit numeric) OWNER TO supabase_admin;

--
-- Name: order_item_rows(jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_item_rows(p_items jsonb) RETURNS TABLE(ord bigint, product_id uuid, quantity numeric, sent_price numeric)
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $$
    select t.ord, private.try_uuid(t.e ->> 'product_id'),
           case when jsonb_typeof(t.e -> 'quantity') = 'number' then trim_scale(round((t.e ->> 'quantity')::numeric, 3)) end,
           case when jsonb_typeof(t.e -> 'unit_price') = 'number' then (t.e ->> 'unit_price')::numeric end
      from jsonb_array_elements(p_items) with ordinality as t(e, ord);
$$;


ALTER FUNCTION private.order_item_rows(p_items jsonb) OWNER TO supabase_admin;

--
-- Name: order_items_keep_day_figures(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_items_keep_day_figures() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    o public.orders;
    change numeric := 0;
    target uuid := case when tg_op = 'DELETE' then old.order_id else new.order_id end;
begin
    if tg_op = 'UPDATE' and old.order_id = new.order_id and old.quantity = new.quantity
       and old.profit = new.profit then
        return null;
    end if;
    if tg_op = 'UPDATE' and old.order_id <> new.order_id then
        select * into o from public.orders where id = old.order_id;
        if found and o.status = 'completed' and not o.awaiting_proof then
            perform private.order_day_add(o, -1, old.quantity * old.profit);
            perform private.order_day_add(o, 1, 0);
        end if;
    end if;
    select * into o from public.orders where id = target;
    if not found or o.status <> 'completed' or o.awaiting_proof then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') and old.order_id = target then
        change := change - old.quantity * old.profit;
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        change := change + new.quantity * new.profit;
    end if;
    -- Only the profit moves: the order's other figures stay as they are.
    insert into private.shop_order_days as d (shop_id, day, profit_total)
    values (o.shop_id, (o.created_at at time zone 'UTC')::date, change)
    on conflict (shop_id, day) do update set profit_total = d.profit_total + excluded.profit_total;
    return null;
end
$$;


ALTER FUNCTION private.order_items_keep_day_figures() OWNER TO supabase_admin;

--
-- Name: order_items_keep_product_days(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_items_keep_product_days() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if tg_op = 'INSERT' then
        perform private.product_days_lines_changed('{}', array(select n::public.order_items from new_lines n));
    elsif tg_op = 'UPDATE' then
        perform private.product_days_lines_changed(array(select o::public.order_items from old_lines o),
                                                   array(select n::public.order_items from new_lines n));
    else
        perform private.product_days_lines_changed(array(select o::public.order_items from old_lines o), '{}');
    end if;
    return null;
end
$$;


ALTER FUNCTION private.order_items_keep_product_days() OWNER TO supabase_admin;

--
-- Name: order_profit(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_profit(p_order_id uuid) RETURNS numeric
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select coalesce(sum(i.quantity * i.profit), 0) from public.order_items i where i.order_id = p_order_id;
$$;


ALTER FUNCTION private.order_profit(p_order_id uuid) OWNER TO supabase_admin;

--
-- Name: order_receipt_covers(public.orders); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_receipt_covers(p_order public.orders) RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select exists (select 1 from public.payment_proofs pp
                    where pp.order_id = p_order.id and pp.type = 'order' and pp.status <> 'rejected'
                      and pp.amount >= p_order.total - p_order.credit_amount);
$$;


ALTER FUNCTION private.order_receipt_covers(p_order public.orders) OWNER TO supabase_admin;

--
-- Name: order_receipt_open(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_receipt_open(p_order uuid) RETURNS boolean
    LANGUAGE sql SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select coalesce((select o.status = 'pending' and o.awaiting_proof
                       from public.orders o where o.id = p_order for update), false);
$$;


ALTER FUNCTION private.order_receipt_open(p_order uuid) OWNER TO supabase_admin;

--
-- Name: order_receipts_short(public.orders); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_receipts_short(p_order public.orders) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select exists (select 1 from public.payment_proofs pp
                    where pp.order_id = p_order.id and pp.type = 'order' and pp.status <> 'rejected')
           and not private.order_receipt_covers(p_order);
$$;


ALTER FUNCTION private.order_receipts_short(p_order public.orders) OWNER TO supabase_admin;

--
-- Name: order_wait_for_receipt(uuid, numeric); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_wait_for_receipt(p_order uuid, p_cash_before numeric) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    o public.orders;
begin
    select * into o from public.orders where id = p_order;
    if o.status <> 'pending' then
        return;
    end if;
    if o.awaiting_proof then
        if private.order_receipt_covers(o) then
            update public.orders set awaiting_proof = false where id = o.id;
        end if;
    elsif o.total - o.credit_amount > p_cash_before and not private.order_receipt_covers(o) then
        update public.orders set awaiting_proof = true where id = o.id;
    end if;
end
$$;


ALTER FUNCTION private.order_wait_for_receipt(p_order uuid, p_cash_before numeric) OWNER TO supabase_admin;

--
-- Name: order_waits_for_receipt(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.order_waits_for_receipt(p_order uuid) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select coalesce((select o.awaiting_proof from public.orders o where o.id = p_order), false);
$$;


ALTER FUNCTION private.order_waits_for_receipt(p_order uuid) OWNER TO supabase_admin;

--
-- Name: orders_accept_covered(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.orders_accept_covered() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if private.order_receipts_short(new) then
        raise exception 'amount_changed' using errcode = 'KR001';
    end if;
    return new;
end
$$;


ALTER FUNCTION private.orders_accept_covered() OWNER TO supabase_admin;

--
-- Name: orders_awaiting_since(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.orders_awaiting_since() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if not new.awaiting_proof then
        new.awaiting_proof_since := null;
    elsif tg_op = 'INSERT' or not old.awaiting_proof then
        new.awaiting_proof_since := now();
    end if;
    return new;
end
$$;


ALTER FUNCTION private.orders_awaiting_since() OWNER TO supabase_admin;

--
-- Name: orders_book_waiting_credit(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.orders_book_waiting_credit() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    kept numeric := (select coalesce(sum(w.amount), 0) from private.waiting_credit w where w.order_id = new.id);
    m public.shop_customers;
begin
    if kept > 0 and new.customer_id is not null then
        -- The order no longer waits, so what the limit counts leaves its part out: added here.
        m := private.lock_membership(new.shop_id, new.customer_id, 'credit_not_allowed');
        if not m.credit_enabled then
            raise exception 'credit_not_allowed' using errcode = 'KR001';
        end if;
        if m.credit_expiry is not null and m.credit_expiry::timestamp < localtimestamp then
            raise exception 'credit_expired' using errcode = 'KR001';
        end if;
        if private.credit_in_use(new.shop_id, new.customer_id) + kept > m.credit_limit then
            raise exception 'credit_limit' using errcode = 'KR001';
        end if;
    end if;
    if new.customer_id is not null then
        insert into public.debts (customer_id, shop_id, amount, description, order_id)
        select new.customer_id, new.shop_id, w.amount, w.description, new.id
          from private.waiting_credit w
         where w.order_id = new.id
         order by w.id;
    end if;
    delete from private.waiting_credit w where w.order_id = new.id;
    return null;
end
$$;


ALTER FUNCTION private.orders_book_waiting_credit() OWNER TO supabase_admin;

--
-- Name: orders_guard(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.orders_guard() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if private.is_api_caller() then
        if not ((old.status = 'preparing' and new.status = 'ready' and old.shop_id = auth.uid())
                or (old.status = 'pending' and new.status = 'cancelled' and old.customer_id = auth.uid())) then
            raise exception 'order_finalized' using errcode = 'KR001';
        end if;
    end if;
    new.updated_at := now();
    return new;
end
$$;


ALTER FUNCTION private.orders_guard() OWNER TO supabase_admin;

--
-- Name: orders_keep_client_figures(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.orders_keep_client_figures() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.customer_id is not distinct from new.customer_id
       and old.awaiting_proof = new.awaiting_proof then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') and old.customer_id is not null and not old.awaiting_proof then
        perform private.client_figures_add(old.shop_id, old.customer_id, -1, 0, 0);
    end if;
    if tg_op in ('UPDATE', 'INSERT') and new.customer_id is not null and not new.awaiting_proof then
        perform private.client_figures_add(new.shop_id, new.customer_id, 1, 0, 0);
    end if;
    return null;
end
$$;


ALTER FUNCTION private.orders_keep_client_figures() OWNER TO supabase_admin;

--
-- Name: orders_keep_day_figures(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.orders_keep_day_figures() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.created_at = new.created_at
       and old.status = new.status and old.total = new.total and old.is_archived = new.is_archived
       and old.awaiting_proof = new.awaiting_proof and old.credit_amount = new.credit_amount then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.order_day_add(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.order_day_add(new, 1);
    end if;
    return case when tg_op = 'DELETE' then old end;
end
$$;


ALTER FUNCTION private.orders_keep_day_figures() OWNER TO supabase_admin;

--
-- Name: orders_keep_product_days(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.orders_keep_product_days() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if tg_op = 'UPDATE' and (old.status = 'completed') = (new.status = 'completed')
       and (old.status <> 'completed'
            or (old.shop_id = new.shop_id and old.created_at = new.created_at
                and (old.credit_amount > 0) = (new.credit_amount > 0))) then
        return null;
    end if;
    if (tg_op in ('UPDATE', 'DELETE') and old.status = 'completed')
       or (tg_op in ('UPDATE', 'INSERT') and new.status = 'completed') then
        -- Its own statement: the lines are read afresh once the lock is held.
        perform 1 from public.order_items i
         where i.order_id = case when tg_op = 'INSERT' then new.id else old.id end
         order by i.id
           for share;
    end if;
    if tg_op in ('UPDATE', 'DELETE') and old.status = 'completed' then
        perform private.product_days_order(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') and new.status = 'completed' then
        perform private.product_days_order(new, 1);
    end if;
    return case when tg_op = 'DELETE' then old end;
end
$$;


ALTER FUNCTION private.orders_keep_product_days() OWNER TO supabase_admin;

--
-- Name: orders_reverse(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.orders_reverse() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    -- What the book holds for the order: changes kept while it waited never reached it.
    booked numeric := new.credit_amount
                      - coalesce((select sum(w.amount) from private.waiting_credit w where w.order_id = new.id), 0);
begin
    delete from private.waiting_credit w where w.order_id = new.id;
    if booked <> 0 then
        if new.customer_id is not null then
            insert into public.debts (customer_id, shop_id, amount, description, order_id)
            values (new.customer_id, new.shop_id, -booked, 'order_' || new.status, new.id);
        elsif new.offline_customer_id is not null then
            insert into public.offline_debts (offline_customer_id, shop_id, amount, description)
            values (new.offline_customer_id, new.shop_id, -booked, 'order_' || new.status);
        end if;
    end if;
    if exists (select 1 from private.order_stock s where s.order_id = new.id) then
        update public.products p
           set stock = p.stock + l.qty
          from (select oi.product_id, sum(oi.quantity) as qty
                  from public.order_items oi
                 where oi.order_id = new.id and oi.product_id is not null
                 group by oi.product_id) l
         where p.id = l.product_id;
        delete from private.order_stock s where s.order_id = new.id;
    end if;
    return null;
end
$$;


ALTER FUNCTION private.orders_reverse() OWNER TO supabase_admin;

--
-- Name: owner_pin_refusal(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.owner_pin_refusal(p_owner_pin text) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    checked jsonb;
begin
    if not private.pin_format_ok(p_owner_pin) then
        raise exception 'pin_invalid' using errcode = 'KR001';
    end if;
    checked := private.check_pin(auth.uid(), p_owner_pin, false);
    if checked ? 'error' then
        return private.pin_refusal_answer(checked);
    end if;
    return null;
end
$$;


ALTER FUNCTION private.owner_pin_refusal(p_owner_pin text) OWNER TO supabase_admin;

--
-- Name: payment_proofs_guard(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.payment_proofs_guard() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    -- Rows the row rules refuse anyway (another customer's, a shop the caller is not an active
    -- member of) are left to them, so the refusal names the real reason.
    if not private.is_api_caller() or new.customer_id is distinct from auth.uid()
       or not private.caller_member_of(new.shop_id, true) then
        return new;
    end if;
    if new.type = 'debt' then
        if new.order_id is not null
           or (new.status = 'pending'
               and not private.repayment_fits(new.shop_id, new.id, new.amount)) then
            raise exception 'balance_negative' using errcode = 'KR001';
        end if;
    elsif new.order_id is null then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    return new;
end
$$;


ALTER FUNCTION private.payment_proofs_guard() OWNER TO supabase_admin;

--
-- Name: payment_proofs_order_kept(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.payment_proofs_order_kept() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    -- Only API callers reach the helper (its right to run is checked when the statement starts).
    if not private.is_api_caller() or old.type <> 'order' or old.order_id is null then
        return new;
    end if;
    if not private.order_receipt_open(old.order_id) then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    return new;
end
$$;


ALTER FUNCTION private.payment_proofs_order_kept() OWNER TO supabase_admin;

--
-- Name: payment_proofs_release_order(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.payment_proofs_release_order() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    o public.orders;
begin
    select * into o from public.orders where id = new.order_id for update;
    if o.awaiting_proof and o.status = 'pending' and new.status <> 'rejected'
       and new.amount >= o.total - o.credit_amount then
        update public.orders set awaiting_proof = false where id = o.id;
    end if;
    return null;
end
$$;


ALTER FUNCTION private.payment_proofs_release_order() OWNER TO supabase_admin;

--
-- Name: credit_requests; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.credit_requests (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    customer_id uuid NOT NULL,
    kind text,
    status text DEFAULT 'pending'::text NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    resolved_at timestamp with time zone,
    offer_limit numeric,
    offer_expiry date,
    CONSTRAINT credit_requests_kind_check CHECK ((kind = ANY (ARRAY['open'::text, 'close'::text, 'offer'::text]))),
    CONSTRAINT credit_requests_offer_limit_check CHECK ((offer_limit >= (0)::numeric)),
    CONSTRAINT credit_requests_offer_limit_invalid_amount CHECK ((offer_limit <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT credit_requests_status_check CHECK ((status = ANY (ARRAY['pending'::text, 'approved'::text, 'rejected'::text])))
);

ALTER TABLE ONLY public.credit_requests REPLICA IDENTITY FULL;


ALTER TABLE public.credit_requests OWNER TO supabase_admin;

--
-- Name: pending_opening_request(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pending_opening_request(p_request_id uuid) RETURNS public.credit_requests
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    r public.credit_requests;
begin
    select * into r from public.credit_requests where id = p_request_id for update;
    if not found or r.shop_id is distinct from shop or r.kind = 'close' then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if r.status <> 'pending' then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    return r;
end
$$;


ALTER FUNCTION private.pending_opening_request(p_request_id uuid) OWNER TO supabase_admin;

--
-- Name: payment_proofs; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.payment_proofs (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    customer_id uuid NOT NULL,
    order_id uuid,
    type text NOT NULL,
    bank text NOT NULL,
    bank_phone text DEFAULT ''::text NOT NULL,
    image_url text NOT NULL,
    amount numeric NOT NULL,
    status text DEFAULT 'pending'::text NOT NULL,
    reject_reason text,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT payment_proofs_amount_check CHECK ((amount > (0)::numeric)),
    CONSTRAINT payment_proofs_amount_invalid_amount CHECK ((amount <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT payment_proofs_bank_check CHECK ((bank = ANY (ARRAY['sedad'::text, 'bankily'::text, 'masrafi'::text, 'bimbank'::text, 'click'::text]))),
    CONSTRAINT payment_proofs_bank_phone_input_too_long CHECK ((char_length(bank_phone) <= 32)),
    CONSTRAINT payment_proofs_image_url_input_too_long CHECK ((char_length(image_url) <= 1000)),
    CONSTRAINT payment_proofs_reject_reason_input_too_long CHECK ((char_length(reject_reason) <= 500)),
    CONSTRAINT payment_proofs_status_check CHECK ((status = ANY (ARRAY['pending'::text, 'confirmed'::text, 'rejected'::text]))),
    CONSTRAINT payment_proofs_type_check CHECK ((type = ANY (ARRAY['order'::text, 'debt'::text])))
);

ALTER TABLE ONLY public.payment_proofs REPLICA IDENTITY FULL;


ALTER TABLE public.payment_proofs OWNER TO supabase_admin;

--
-- Name: pending_repayment_proof(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pending_repayment_proof(p_proof_id uuid) RETURNS public.payment_proofs
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    proof public.payment_proofs;
begin
    select * into proof from public.payment_proofs where id = p_proof_id for update;
    if not found or proof.shop_id is distinct from shop or proof.type = 'order' then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if proof.status <> 'pending' then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    return proof;
end
$$;


ALTER FUNCTION private.pending_repayment_proof(p_proof_id uuid) OWNER TO supabase_admin;

--
-- Name: pin_ceiling_reached(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pin_ceiling_reached(p_user uuid) RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select coalesce((select c.hits >= 20 from private.rate_counters c
                      where c.bucket = 'pin_wrong:account' and c.subject = p_user::text
                        and c.window_start = to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)),
                    false);
$$;


ALTER FUNCTION private.pin_ceiling_reached(p_user uuid) OWNER TO supabase_admin;

--
-- Name: pin_changed(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pin_changed() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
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
$$;


ALTER FUNCTION private.pin_changed() OWNER TO supabase_admin;

--
-- Name: pin_format_ok(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pin_format_ok(p_pin text) RETURNS boolean
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $_$
    select coalesce(p_pin ~ '^[0-9]{6}$', false);
$_$;


ALTER FUNCTION private.pin_format_ok(p_pin text) OWNER TO supabase_admin;

--
-- Name: pin_refusal_answer(jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pin_refusal_answer(p_refusal jsonb) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    perform set_config('response.status', p_refusal ->> 'status', true);
    return jsonb_build_object('code', 'PT' || (p_refusal ->> 'status'), 'message', p_refusal ->> 'error',
                              'details', p_refusal ->> 'locked_until', 'hint', null);
end
$$;


ALTER FUNCTION private.pin_refusal_answer(p_refusal jsonb) OWNER TO supabase_admin;

--
-- Name: pos_check_credit(jsonb, boolean, numeric, date, numeric, numeric); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pos_check_credit(p_lines jsonb, p_enabled boolean, p_limit numeric, p_expiry date, p_balance numeric, p_debt numeric) RETURNS void
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $$
begin
    if private.lines_debt_banned(p_lines) then
        raise exception 'debt_banned' using errcode = 'KR001';
    end if;
    if not coalesce(p_enabled, false) or coalesce(p_limit, 0) <= 0 then
        raise exception 'credit_not_allowed' using errcode = 'KR001';
    end if;
    if p_expiry is not null and p_expiry <= current_date then
        raise exception 'credit_expired' using errcode = 'KR001';
    end if;
    if coalesce(p_balance, 0) + p_debt > p_limit then
        raise exception 'credit_limit' using errcode = 'KR001';
    end if;
end
$$;


ALTER FUNCTION private.pos_check_credit(p_lines jsonb, p_enabled boolean, p_limit numeric, p_expiry date, p_balance numeric, p_debt numeric) OWNER TO supabase_admin;

--
-- Name: pos_check_items(jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pos_check_items(p_items jsonb) RETURNS void
    LANGUAGE plpgsql IMMUTABLE
    SET search_path TO ''
    AS $$
begin
    if jsonb_typeof(p_items) is distinct from 'array' or jsonb_array_length(p_items) = 0
       or exists (select 1 from jsonb_array_elements(p_items) e where jsonb_typeof(e) <> 'object') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    if jsonb_array_length(p_items) > 200 then
        raise exception 'input_too_long' using errcode = 'KR001';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i where i.product_id is null) then
        raise exception 'product_missing' using errcode = 'KR001';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                where i.quantity is null or i.quantity <= 0) then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
end
$$;


ALTER FUNCTION private.pos_check_items(p_items jsonb) OWNER TO supabase_admin;

--
-- Name: pos_debt(text, numeric, numeric); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pos_debt(p_kind text, p_debt numeric, p_total numeric) RETURNS numeric
    LANGUAGE plpgsql IMMUTABLE
    SET search_path TO ''
    AS $$
declare
    debt numeric := case when private.finite(p_debt) then trim_scale(round(p_debt, 2)) end;
begin
    if p_debt is not null and debt is null then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    if p_kind = 'cash' then
        if coalesce(debt, 0) > 0 then
            raise exception 'invalid_amount' using errcode = 'KR001';
        end if;
        return 0;
    elsif p_kind = 'debt' then
        return p_total;
    elsif p_kind = 'part' then
        if debt is null or debt <= 0 or debt >= p_total then
            raise exception 'invalid_amount' using errcode = 'KR001';
        end if;
        return debt;
    end if;
    raise exception 'invalid_data' using errcode = 'KR001';
end
$$;


ALTER FUNCTION private.pos_debt(p_kind text, p_debt numeric, p_total numeric) OWNER TO supabase_admin;

--
-- Name: pos_lock_products(jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pos_lock_products(p_items jsonb) RETURNS void
    LANGUAGE sql SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select 1 from public.products p
     where p.id in (select i.product_id from private.order_item_rows(p_items) i)
     order by p.id
       for update;
$$;


ALTER FUNCTION private.pos_lock_products(p_items jsonb) OWNER TO supabase_admin;

--
-- Name: pos_write_order(uuid, uuid, uuid, jsonb, numeric, numeric, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.pos_write_order(p_shop uuid, p_customer uuid, p_offline uuid, p_lines jsonb, p_total numeric, p_debt numeric, p_note text) RETURNS uuid
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    new_id uuid;
begin
    insert into public.orders (shop_id, customer_id, offline_customer_id, status, total, note, is_paid,
                               is_credit, is_manual, credit_amount)
    values (p_shop, p_customer, p_offline, 'completed', p_total, p_note, p_debt = 0, p_debt > 0, true,
            p_debt)
    returning id into new_id;
    perform private.write_order_lines(new_id, p_lines);
    update public.products p
       set stock = p.stock - l.qty
      from (select (x ->> 'product_id')::uuid as product_id, sum((x ->> 'quantity')::numeric) as qty
              from jsonb_array_elements(p_lines) x group by 1) l
     where p.id = l.product_id;
    insert into private.order_stock (order_id) values (new_id);
    return new_id;
end
$$;


ALTER FUNCTION private.pos_write_order(p_shop uuid, p_customer uuid, p_offline uuid, p_lines jsonb, p_total numeric, p_debt numeric, p_note text) OWNER TO supabase_admin;

--
-- Name: priced_lines(uuid, jsonb, uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.priced_lines(p_shop uuid, p_items jsonb, p_order uuid) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    lines jsonb;
begin
    if exists (select 1 from private.order_item_rows(p_items) i
                where not exists (select 1 from public.products p
                                   where p.id = i.product_id and p.shop_id = p_shop)) then
        raise exception 'product_missing' using errcode = 'KR001';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                 join public.products p on p.id = i.product_id
                where p.expiry_date < current_date) then
        raise exception 'expired' using errcode = 'KR001';
    end if;
    -- The quantity as sent, not as rounded for storage.
    if exists (select 1
                 from jsonb_array_elements(p_items) e
                 join public.products p on p.id = private.try_uuid(e ->> 'product_id')
                 cross join lateral (select (e ->> 'quantity')::numeric as q) sent
                where jsonb_typeof(e -> 'quantity') = 'number'
                  and p.unit_type is distinct from 'par_kg'
                  and sent.q <> trunc(sent.q)
                  and not (p.sell_by_half and sent.q * 2 = trunc(sent.q * 2))) then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    if exists (select 1
                 from (select i.product_id, sum(i.quantity) as qty
                         from private.order_item_rows(p_items) i group by i.product_id) s
                 join public.products p on p.id = s.product_id
                where p.stock < s.qty) then
        raise exception 'out_of_stock' using errcode = 'KR001';
    end if;
    with sent as (
        -- Each line's place among the lines of its product sent at the same price.
        select i.ord, i.product_id, i.quantity, i.sent_price,
               sum(i.quantity) over (partition by i.product_id, i.sent_price order by i.ord) as upto
          from private.order_item_rows(p_items) i
    ),
    held as (
        -- What the order holds at each price (and unit profit), one after the other.
        select h.product_id, h.unit_price, h.profit, h.quantity,
               sum(h.quantity) over (partition by h.product_id, h.unit_price order by h.profit) as upto
          from (select oi.product_id, oi.unit_price, oi.profit, sum(oi.quantity) as quantity
                  from public.order_items oi
                 where p_order is not null and oi.order_id = p_order and oi.product_id is not null
                 group by oi.product_id, oi.unit_price, oi.profit) h
    ),
    kept as (
        -- The overlap of a sent line with what the order holds at the price it was sent at.
        select s.ord, h.unit_price, h.profit,
               least(s.upto, h.upto) - greatest(s.upto - s.quantity, h.upto - h.quantity) as quantity
          from sent s
          join held h on h.product_id = s.product_id and h.unit_price = s.sent_price
    ),
    parts as (
        select k.ord, k.unit_price, k.profit, k.quantity, 0 as fresh
          from kept k
         where k.quantity > 0
        union all
        -- The rest of each line at today's price.
        select s.ord, eff.price, p.profit,
               s.quantity - coalesce((select sum(k.quantity) from kept k
                                       where k.ord = s.ord and k.quantity > 0), 0),
               1
          from sent s
          join public.products p on p.id = s.product_id
         cross join lateral (select case when p.discount_active and p.discount_value > 0
                                         then greatest(p.price - p.discount_value, 0)
                                         else p.price end as price) eff
    ),
    priced as (
        select x.ord, x.unit_price, x.profit, sum(x.quantity) as quantity, min(x.fresh) as fresh
          from parts x
         group by x.ord, x.unit_price, x.profit
        having sum(x.quantity) > 0
    )
    select coalesce(jsonb_agg(jsonb_build_object(
               'product_id', p.id, 'product_name_ar', p.name_ar, 'product_name_fr', p.name_fr,
               'unit_type', p.unit_type, 'photo_url', p.photo_url, 'quantity', x.quantity,
               'unit_price', x.unit_price, 'subtotal', trim_scale(round(x.quantity * x.unit_price, 2)),
               'profit', x.profit, 'debt_banned', p.debt_banned)
               order by x.ord, x.fresh, x.unit_price, x.profit), '[]'::jsonb)
      into lines
      from priced x
      join sent s on s.ord = x.ord
      join public.products p on p.id = s.product_id;
    return lines;
end
$$;


ALTER FUNCTION private.priced_lines(p_shop uuid, p_items jsonb, p_order uuid) OWNER TO supabase_admin;

--
-- Name: product_days_apply(private.product_day_change[], uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.product_days_apply(p_changes private.product_day_change[], p_leaving uuid) RETURNS void
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if coalesce(cardinality(p_changes), 0) = 0 then
        return;
    end if;
    insert into private.shop_product_days as d (shop_id, day, on_credit, product_id, sold_name_ar, quantity,
                                                amount, orders, sold_name_fr, photo_url)
    select c.shop_id, c.day, c.on_credit, c.product_id, c.sold_name_ar, sum(c.quantity), sum(c.amount),
           sum(c.orders), max(c.sold_name_fr), max(c.photo_url)
      from unnest(p_changes) c
     group by c.shop_id, c.day, c.on_credit, c.product_id, c.sold_name_ar
    on conflict (shop_id, day, on_credit, product_id, sold_name_ar) do update
        set quantity = d.quantity + excluded.quantity,
            amount = d.amount + excluded.amount,
            orders = d.orders + excluded.orders,
            sold_name_fr = greatest(d.sold_name_fr, excluded.sold_name_fr),
            photo_url = greatest(d.photo_url, excluded.photo_url);
    delete from private.shop_product_days d
     using (select distinct c.shop_id, c.day, c.on_credit, c.product_id, c.sold_name_ar from unnest(p_changes) c) c
     where d.shop_id = c.shop_id and d.day = c.day and d.on_credit = c.on_credit
       and d.product_id is not distinct from c.product_id and d.sold_name_ar is not distinct from c.sold_name_ar
       and d.orders <= 0;
    update private.shop_product_days d
       set sold_name_fr = r.sold_name_fr, photo_url = r.photo_url
      from (select distinct c.shop_id, c.day, c.on_credit, c.product_id, c.sold_name_ar
              from unnest(p_changes) c where c.recount) k
     cross join lateral (
           select max(i.product_name_fr) filter (where i.product_id is null) as sold_name_fr,
                  max(i.photo_url) as photo_url
             from public.orders o
             join public.order_items i on i.order_id = o.id
            where o.shop_id = k.shop_id and o.status = 'completed'
              and o.created_at >= k.day::timestamp at time zone 'UTC'
              and o.created_at < (k.day + 1)::timestamp at time zone 'UTC'
              and (o.credit_amount > 0) = k.on_credit and o.id is distinct from p_leaving
              and i.product_id is not distinct from k.product_id
              and (k.product_id is not null or i.product_name_ar = k.sold_name_ar)) r
     where d.shop_id = k.shop_id and d.day = k.day and d.on_credit = k.on_credit
       and d.product_id is not distinct from k.product_id and d.sold_name_ar is not distinct from k.sold_name_ar;
end
$$;


ALTER FUNCTION private.product_days_apply(p_changes private.product_day_change[], p_leaving uuid) OWNER TO supabase_admin;

--
-- Name: shop_product_days; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.shop_product_days (
    shop_id uuid NOT NULL,
    day date NOT NULL,
    on_credit boolean NOT NULL,
    product_id uuid,
    sold_name_ar text,
    quantity numeric DEFAULT 0 NOT NULL,
    amount numeric DEFAULT 0 NOT NULL,
    orders integer DEFAULT 0 NOT NULL,
    sold_name_fr text,
    photo_url text
);


ALTER TABLE private.shop_product_days OWNER TO supabase_admin;

--
-- Name: product_days_counted(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.product_days_counted(p_shop uuid) RETURNS SETOF private.shop_product_days
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select o.shop_id, (o.created_at at time zone 'UTC')::date, o.credit_amount > 0, i.product_id,
           case when i.product_id is null then i.product_name_ar end, sum(i.quantity), sum(i.subtotal),
           count(distinct o.id)::integer, max(i.product_name_fr) filter (where i.product_id is null),
           max(i.photo_url)
      from public.orders o
      join public.order_items i on i.order_id = o.id
     where o.status = 'completed' and (p_shop is null or o.shop_id = p_shop)
     group by 1, 2, 3, 4, 5;
$$;


ALTER FUNCTION private.product_days_counted(p_shop uuid) OWNER TO supabase_admin;

--
-- Name: order_items; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.order_items (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    order_id uuid NOT NULL,
    product_id uuid,
    product_name_ar text NOT NULL,
    product_name_fr text NOT NULL,
    unit_type text NOT NULL,
    quantity numeric NOT NULL,
    unit_price numeric NOT NULL,
    subtotal numeric NOT NULL,
    photo_url text,
    profit numeric DEFAULT 0 NOT NULL,
    CONSTRAINT order_items_photo_url_input_too_long CHECK ((char_length(photo_url) <= 1000)),
    CONSTRAINT order_items_product_name_ar_input_too_long CHECK ((char_length(product_name_ar) <= 100)),
    CONSTRAINT order_items_product_name_fr_input_too_long CHECK ((char_length(product_name_fr) <= 100)),
    CONSTRAINT order_items_profit_invalid_amount CHECK ((profit <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT order_items_quantity_check CHECK ((quantity > (0)::numeric)),
    CONSTRAINT order_items_quantity_invalid_quantity CHECK ((quantity <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT order_items_subtotal_check CHECK ((subtotal >= (0)::numeric)),
    CONSTRAINT order_items_subtotal_invalid_amount CHECK ((subtotal <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT order_items_unit_price_check CHECK ((unit_price >= (0)::numeric)),
    CONSTRAINT order_items_unit_price_invalid_amount CHECK ((unit_price <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric])))
);


ALTER TABLE public.order_items OWNER TO supabase_admin;

--
-- Name: product_days_lines_changed(public.order_items[], public.order_items[]); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.product_days_lines_changed(p_old public.order_items[], p_new public.order_items[]) RETURNS void
    LANGUAGE sql
    SET search_path TO ''
    AS $$
    with sold as (
        select o.id, o.shop_id, (o.created_at at time zone 'UTC')::date as day, o.credit_amount > 0 as on_credit
          from public.orders o
         where o.status = 'completed'
           and o.id in (select l.order_id from unnest(p_old) l union select l.order_id from unnest(p_new) l)
    ), now_lines as (
        select i.* from public.order_items i where i.order_id in (select s.id from sold s)
    ), then_lines as (
        select l.* from now_lines l where l.id not in (select n.id from unnest(p_new) n)
        union all
        select l.* from unnest(p_old) l where l.order_id in (select s.id from sold s)
    ), parts as (
        select 1 as side, l.order_id, l.product_id,
               case when l.product_id is null then l.product_name_ar end as sold_name_ar,
               sum(l.quantity) as quantity, sum(l.subtotal) as amount,
               max(l.product_name_fr) filter (where l.product_id is null) as sold_name_fr,
               max(l.photo_url) as photo_url
          from now_lines l group by 2, 3, 4
        union all
        select -1, l.order_id, l.product_id, case when l.product_id is null then l.product_name_ar end,
               sum(l.quantity), sum(l.subtotal), max(l.product_name_fr) filter (where l.product_id is null),
               max(l.photo_url)
          from then_lines l group by 2, 3, 4
    )
    select private.product_days_apply(array(
        select row(s.shop_id, s.day, s.on_credit, coalesce(a.product_id, b.product_id),
                   coalesce(a.sold_name_ar, b.sold_name_ar),
                   coalesce(a.quantity, 0) - coalesce(b.quantity, 0), coalesce(a.amount, 0) - coalesce(b.amount, 0),
                   (a.side is not null)::integer - (b.side is not null)::integer, a.sold_name_fr, a.photo_url,
                   (b.sold_name_fr is not null and (a.sold_name_fr is null or a.sold_name_fr < b.sold_name_fr))
                   or (b.photo_url is not null and (a.photo_url is null or a.photo_url < b.photo_url))
               )::private.product_day_change
          from (select * from parts where side = 1) a
          full join (select * from parts where side = -1) b
            on b.order_id = a.order_id and b.product_id is not distinct from a.product_id
           and b.sold_name_ar is not distinct from a.sold_name_ar
          join sold s on s.id = coalesce(a.order_id, b.order_id)
         where a.side is null or b.side is null
            or (a.quantity, a.amount) <> (b.quantity, b.amount)
            or (a.sold_name_fr, a.photo_url) is distinct from (b.sold_name_fr, b.photo_url)), null);
$$;


ALTER FUNCTION private.product_days_lines_changed(p_old public.order_items[], p_new public.order_items[]) OWNER TO supabase_admin;

--
-- Name: product_days_order(public.orders, integer); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.product_days_order(p_order public.orders, p_sign integer) RETURNS void
    LANGUAGE sql
    SET search_path TO ''
    AS $$
    select private.product_days_apply(array(
        select row(p_order.shop_id, (p_order.created_at at time zone 'UTC')::date, p_order.credit_amount > 0,
                   i.product_id, case when i.product_id is null then i.product_name_ar end,
                   p_sign * sum(i.quantity), p_sign * sum(i.subtotal), p_sign,
                   case when p_sign > 0 then max(i.product_name_fr) filter (where i.product_id is null) end,
                   case when p_sign > 0 then max(i.photo_url) end,
                   p_sign < 0 and (bool_or(i.product_id is null) or max(i.photo_url) is not null)
               )::private.product_day_change
          from public.order_items i
         where i.order_id = p_order.id
         group by i.product_id, case when i.product_id is null then i.product_name_ar end),
        case when p_sign < 0 then p_order.id end);
$$;


ALTER FUNCTION private.product_days_order(p_order public.orders, p_sign integer) OWNER TO supabase_admin;

--
-- Name: products_profit(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.products_profit() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if private.is_api_caller() then
        new.profit := new.price - case when new.discount_active then new.discount_value else 0 end
                      - new.capital_cost;
    end if;
    return new;
end
$$;


ALTER FUNCTION private.products_profit() OWNER TO supabase_admin;

--
-- Name: products_stock_state(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.products_stock_state() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    new.is_available := new.stock > 0;
    if tg_op = 'INSERT' then
        new.created_stock := coalesce(new.created_stock, new.stock);
        new.created_at := coalesce(new.created_at, now());
    end if;
    if new.stock > 0 then
        new.out_of_stock_at := null;
    elsif tg_op = 'INSERT' or old.stock > 0 or old.out_of_stock_at is null then
        new.out_of_stock_at := now();
    else
        new.out_of_stock_at := old.out_of_stock_at;
    end if;
    return new;
end
$$;


ALTER FUNCTION private.products_stock_state() OWNER TO supabase_admin;

--
-- Name: profile(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.profile(p_user uuid) RETURNS jsonb
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select to_jsonb(u) || jsonb_build_object('has_staff_pin', s.staff_pin_hash is not null)
      from public.users u
      left join private.user_secrets s on s.user_id = u.id
     where u.id = p_user;
$$;


ALTER FUNCTION private.profile(p_user uuid) OWNER TO supabase_admin;

--
-- Name: purge_deleted_accounts(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.purge_deleted_accounts() RETURNS integer
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    due uuid[];
    shown text[];
begin
    perform private.forget_request_keys();
    perform private.cancel_lapsed_orders();
    -- Locked, so a debt written meanwhile (which withdraws the schedule) waits for the purge.
    perform 1 from private.account_deletions d where d.delete_after <= now() for update;
    select coalesce(array_agg(d.user_id), '{}') into due
      from private.account_deletions d
     where d.delete_after <= now() and not private.account_has_open_business(d.user_id);
    if cardinality(due) = 0 then
        return 0;
    end if;
    -- The pictures the going rows show, among the objects the going accounts wrote.
    select coalesce(array_agg(o.bucket_id || '/' || o.name), '{}') into shown
      from storage.objects o
     where o.owner = any (due)
       and o.bucket_id || '/' || o.name in (
               select private.addressed_object(u.photo_url) from public.users u where u.id = any (due)
               union all
               select private.addressed_object(s.photo_url) from public.shops s where s.id = any (due)
               union all
               select private.addressed_object(p.photo_url) from public.products p where p.shop_id = any (due)
               union all
               select private.addressed_object(e.receipt_url) from public.shop_expenses e
                where e.shop_id = any (due)
               union all
               select private.addressed_object(m.image_url) from public.messages m
                where m.shop_id = any (due) or m.customer_id = any (due) or m.sender_id = any (due)
               union all
               select private.addressed_object(pp.image_url) from public.payment_proofs pp
                where pp.shop_id = any (due) or pp.customer_id = any (due)
               union all
               select private.addressed_object(f.image_url) from public.user_feedback f
                where f.user_id = any (due));
    delete from private.ratings r
     where (r.kind in ('shop', 'customer') and r.target_id = any (due))
        or (r.kind = 'order'
            and r.target_id in (select o.id from public.orders o where o.shop_id = any (due)));
    delete from auth.users a where a.id = any (due);
    -- What someone else's kept record still shows stays.
    insert into private.storage_removals (bucket_id, name)
    select split_part(x.obj, '/', 1), substr(x.obj, strpos(x.obj, '/') + 1)
      from unnest(shown) as x(obj)
     where not private.object_kept(split_part(x.obj, '/', 1), substr(x.obj, strpos(x.obj, '/') + 1))
    on conflict do nothing;
    return cardinality(due);
end
$$;


ALTER FUNCTION private.purge_deleted_accounts() OWNER TO supabase_admin;

--
-- Name: ranking_orders_between(uuid, timestamp with time zone, timestamp with time zone, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.ranking_orders_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone, p_payment text) RETURNS SETOF public.orders
    LANGUAGE sql STABLE
    AS $$
    select * from public.orders o
     where o.shop_id = shop and o.status = 'completed'
       and o.created_at >= coalesce(p_start, '-infinity'::timestamptz)
       and o.created_at < coalesce(p_end, 'infinity'::timestamptz)
       and (p_payment = 'all'
            or (p_payment = 'cash' and o.credit_amount = 0)
            or (p_payment = 'credit' and o.credit_amount > 0));
$$;


ALTER FUNCTION private.ranking_orders_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone, p_payment text) OWNER TO supabase_admin;

--
-- Name: ranking_payment_checked(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.ranking_payment_checked(p_payment text) RETURNS void
    LANGUAGE plpgsql IMMUTABLE
    SET search_path TO ''
    AS $$
begin
    if p_payment is null or p_payment not in ('all', 'cash', 'credit') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
end
$$;


ALTER FUNCTION private.ranking_payment_checked(p_payment text) OWNER TO supabase_admin;

--
-- Name: rate_hit(text, text, interval, integer); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.rate_hit(p_bucket text, p_subject text, p_window interval, p_max integer) RETURNS integer
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    win_start timestamptz;
    used integer;
    secs double precision := extract(epoch from p_window);
begin
    win_start := to_timestamp(floor(extract(epoch from now()) / secs) * secs);
    insert into private.rate_counters as c (bucket, subject, window_start, hits)
    values (p_bucket, p_subject, win_start, 1)
    on conflict (bucket, subject, window_start) do update set hits = c.hits + 1
    returning c.hits into used;
    if used <= p_max then
        return 0;
    end if;
    return greatest(1, ceil(extract(epoch from (win_start + p_window - now())))::integer);
end
$$;


ALTER FUNCTION private.rate_hit(p_bucket text, p_subject text, p_window interval, p_max integer) OWNER TO supabase_admin;

--
-- Name: rate_prune(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.rate_prune() RETURNS void
    LANGUAGE sql
    SET search_path TO ''
    AS $$
    delete from private.rate_counters where window_start < now() - interval '2 days';
$$;


ALTER FUNCTION private.rate_prune() OWNER TO supabase_admin;

--
-- Name: rating_visible(text, uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.rating_visible(p_type text, p_id uuid) RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select case p_type
               when 'order' then exists (select 1 from public.orders o
                                         where o.id = p_id and auth.uid() in (o.shop_id, o.customer_id))
               when 'shop' then private.caller_sees_shop(p_id)
               when 'customer' then private.caller_related_to(p_id)
               else false
           end;
$$;


ALTER FUNCTION private.rating_visible(p_type text, p_id uuid) OWNER TO supabase_admin;

--
-- Name: refuse_when_banned(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.refuse_when_banned() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if private.is_api_caller() and private.caller_banned() then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    return case when tg_op = 'DELETE' then old else new end;
end
$$;


ALTER FUNCTION private.refuse_when_banned() OWNER TO supabase_admin;

--
-- Name: repayment_fits(uuid, uuid, numeric); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.repayment_fits(p_shop uuid, p_proof uuid, p_amount numeric) RETURNS boolean
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    perform 1 from public.shop_customers sc
     where sc.shop_id = p_shop and sc.customer_id = auth.uid()
       for update;
    return coalesce(p_amount, 0)
           + (select coalesce(sum(pp.amount), 0) from public.payment_proofs pp
               where pp.shop_id = p_shop and pp.customer_id = auth.uid() and pp.type = 'debt'
                 and pp.status = 'pending' and pp.id is distinct from p_proof)
           <= private.balance(p_shop, auth.uid());
end
$$;


ALTER FUNCTION private.repayment_fits(p_shop uuid, p_proof uuid, p_amount numeric) OWNER TO supabase_admin;

--
-- Name: reports_fill(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.reports_fill() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if private.is_api_caller() then
        new := private.reports_prepare(new);
    end if;
    return new;
end
$$;


ALTER FUNCTION private.reports_fill() OWNER TO supabase_admin;

--
-- Name: reports; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.reports (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    reporter_id uuid NOT NULL,
    context text NOT NULL,
    reason text NOT NULL,
    reporter_role text,
    target_role text,
    target_user_id uuid,
    order_id uuid,
    payment_id uuid,
    details text,
    message_id text,
    context_snapshot jsonb,
    CONSTRAINT reports_context_input_too_long CHECK ((char_length(context) <= 100)),
    CONSTRAINT reports_context_snapshot_check CHECK (((context_snapshot IS NULL) OR (jsonb_typeof(context_snapshot) = 'object'::text))),
    CONSTRAINT reports_context_snapshot_input_too_long CHECK (((context_snapshot IS NULL) OR (octet_length((context_snapshot)::text) <= 20000))),
    CONSTRAINT reports_details_input_too_long CHECK ((char_length(details) <= 2000)),
    CONSTRAINT reports_message_id_input_too_long CHECK ((char_length(message_id) <= 64)),
    CONSTRAINT reports_reason_input_too_long CHECK ((char_length(reason) <= 500))
);


ALTER TABLE public.reports OWNER TO supabase_admin;

--
-- Name: reports_prepare(public.reports); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.reports_prepare(r public.reports) RETURNS public.reports
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    my_role text;
    target text;
begin
    select u.role into my_role from public.users u where u.id = r.reporter_id;
    select u.role into target from public.users u where u.id = r.target_user_id;
    perform pg_advisory_xact_lock(hashtextextended('reports:' || r.reporter_id, 0));
    r.reporter_role := coalesce(my_role, 'unknown');
    r.target_role := coalesce(target, case my_role when 'shop' then 'customer'
                                                   when 'customer' then 'shop'
                                                   else 'unknown' end);
    if exists (select 1 from public.reports x
               where x.reporter_id = r.reporter_id and x.context = r.context
                 and x.target_user_id is not distinct from r.target_user_id
                 and x.order_id is not distinct from r.order_id
                 and x.payment_id is not distinct from r.payment_id
                 and x.message_id is not distinct from r.message_id
                 and x.created_at > now() - interval '24 hours') then
        raise exception 'duplicate_report' using errcode = 'KR001';
    end if;
    return r;
end
$$;


ALTER FUNCTION private.reports_prepare(r public.reports) OWNER TO supabase_admin;

--
-- Name: request_hash(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.request_hash(p_request text) RETURNS text
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select case when p_request is not null then encode(sha256(convert_to(p_request, 'UTF8')), 'hex') end;
$$;


ALTER FUNCTION private.request_hash(p_request text) OWNER TO supabase_admin;

--
-- Name: request_id_ok(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.request_id_ok(p_request text) RETURNS boolean
    LANGUAGE sql IMMUTABLE
    SET search_path TO ''
    AS $_$
    select p_request is null or p_request ~ '^[0-9A-Za-z_-]{32,128}$';
$_$;


ALTER FUNCTION private.request_id_ok(p_request text) OWNER TO supabase_admin;

--
-- Name: request_lines(jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.request_lines(p_items jsonb) RETURNS jsonb
    LANGUAGE plpgsql IMMUTABLE
    SET search_path TO ''
    AS $$
begin
    if jsonb_typeof(p_items) is distinct from 'array' then
        return p_items;
    end if;
    if jsonb_array_length(p_items) > 200 then
        raise exception 'input_too_long' using errcode = 'KR001';
    end if;
    return (select coalesce(jsonb_agg(case when jsonb_typeof(t.e) = 'object'
                                           then jsonb_build_array(t.e -> 'product_id', t.e -> 'quantity')
                                           else t.e end order by t.ord), '[]')
              from jsonb_array_elements(p_items) with ordinality as t(e, ord));
end
$$;


ALTER FUNCTION private.request_lines(p_items jsonb) OWNER TO supabase_admin;

--
-- Name: request_replay(text, uuid, jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.request_replay(p_procedure text, p_key uuid, p_args jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    who uuid := auth.uid();
    k private.request_keys;
begin
    if p_key is null then
        return null;
    end if;
    if who is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    -- A first call still under way with the same key holds the row: this waits for its end.
    insert into private.request_keys (caller, key, procedure, args)
    values (who, p_key, p_procedure, coalesce(p_args, 'null'))
    on conflict do nothing;
    if found then
        return null;
    end if;
    select * into k from private.request_keys r where r.caller = who and r.key = p_key;
    if k.procedure is distinct from p_procedure or k.args is distinct from coalesce(p_args, 'null')
       or k.result is null then
        raise exception 'request_key_reused' using errcode = 'KR001';
    end if;
    return k.result;
end
$$;


ALTER FUNCTION private.request_replay(p_procedure text, p_key uuid, p_args jsonb) OWNER TO supabase_admin;

--
-- Name: request_result(uuid, jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.request_result(p_key uuid, p_result jsonb) RETURNS void
    LANGUAGE sql SECURITY DEFINER
    SET search_path TO ''
    AS $$
    update private.request_keys set result = coalesce(p_result, 'null')
     where caller = auth.uid() and key = p_key and result is null;
$$;


ALTER FUNCTION private.request_result(p_key uuid, p_result jsonb) OWNER TO supabase_admin;

--
-- Name: require_account_writer(boolean); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.require_account_writer(p_owner_only boolean) RETURNS void
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $$
declare
    refusal jsonb := private.account_write_refusal(p_owner_only);
begin
    if refusal is not null then
        raise exception '%', refusal ->> 'error' using errcode = 'KR001';
    end if;
end
$$;


ALTER FUNCTION private.require_account_writer(p_owner_only boolean) OWNER TO supabase_admin;

--
-- Name: require_customer(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.require_customer() RETURNS void
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if auth.uid() is null or not exists (select 1 from public.users u where u.id = auth.uid()) then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if private.caller_banned() then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    if private.caller_role() is distinct from 'customer' then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
end
$$;


ALTER FUNCTION private.require_customer() OWNER TO supabase_admin;

--
-- Name: require_owner(boolean); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.require_owner(p_shop_only boolean) RETURNS void
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $$
begin
    perform private.require_account_writer(true);
    if p_shop_only and private.caller_role() is distinct from 'shop' then
        raise exception 'shop_only' using errcode = 'KR001';
    end if;
end
$$;


ALTER FUNCTION private.require_owner(p_shop_only boolean) OWNER TO supabase_admin;

--
-- Name: reset_ceiling_reached(uuid); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.reset_ceiling_reached(p_user uuid) RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select coalesce((select c.hits >= 20 from private.rate_counters c
                      where c.bucket = 'reset_wrong:account' and c.subject = p_user::text
                        and c.window_start = to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)),
                    false);
$$;


ALTER FUNCTION private.reset_ceiling_reached(p_user uuid) OWNER TO supabase_admin;

--
-- Name: round_numbers(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.round_numbers() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    row_json jsonb := to_jsonb(new);
    patch jsonb := '{}';
    arg text;
    col text;
    value numeric;
begin
    foreach arg in array tg_argv loop
        col := split_part(arg, ':', 1);
        if row_json ->> col is not null then
            value := (row_json ->> col)::numeric;
            if value not in ('NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric) then
                patch := patch || jsonb_build_object(col, trim_scale(round(value, split_part(arg, ':', 2)::integer)));
            end if;
        end if;
    end loop;
    return jsonb_populate_record(new, patch);
end
$$;


ALTER FUNCTION private.round_numbers() OWNER TO supabase_admin;

--
-- Name: sales_between(uuid, timestamp with time zone, timestamp with time zone); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.sales_between(shop uuid, p_from timestamp with time zone, p_before timestamp with time zone, OUT revenue numeric, OUT completed integer, OUT credit numeric, OUT profit numeric) RETURNS record
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $$
declare
    first_day timestamptz := private.day_start_after(p_from);
    last_day timestamptz := private.day_start_before(p_before);
begin
    if first_day >= last_day then
        select coalesce(sum(o.total), 0), count(*), coalesce(sum(o.credit_amount), 0),
               coalesce(sum(private.order_profit(o.id)), 0)
          into revenue, completed, credit, profit
          from public.orders o
         where o.shop_id = shop and o.status = 'completed' and not o.awaiting_proof
           and (p_from is null or o.created_at >= p_from) and (p_before is null or o.created_at < p_before);
        return;
    end if;
    select coalesce(sum(d.completed_total), 0), coalesce(sum(d.completed), 0),
           coalesce(sum(d.credit_total), 0), coalesce(sum(d.profit_total), 0)
      into revenue, completed, credit, profit
      from private.shop_order_days d
     where d.shop_id = shop
       and d.day >= (first_day at time zone 'UTC')::date and d.day < (last_day at time zone 'UTC')::date;
    select revenue + coalesce(sum(o.total), 0), completed + count(*),
           credit + coalesce(sum(o.credit_amount), 0), profit + coalesce(sum(private.order_profit(o.id)), 0)
      into revenue, completed, credit, profit
      from public.orders o
     where o.shop_id = shop and o.status = 'completed' and not o.awaiting_proof
       and ((o.created_at >= p_from and o.created_at < first_day)
            or (o.created_at >= last_day and o.created_at < p_before));
end
$$;


ALTER FUNCTION private.sales_between(shop uuid, p_from timestamp with time zone, p_before timestamp with time zone, OUT revenue numeric, OUT completed integer, OUT credit numeric, OUT profit numeric) OWNER TO supabase_admin;

--
-- Name: secret_matches(text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.secret_matches(p_secret text, p_hash text) RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path TO 'public', 'extensions', 'pg_temp'
    AS $$
    select p_hash is not null and p_secret is not null and p_hash = crypt(p_secret, p_hash);
$$;


ALTER FUNCTION private.secret_matches(p_secret text, p_hash text) OWNER TO supabase_admin;

--
-- Name: send_email_code(uuid, text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.send_email_code(p_user uuid, p_purpose text, p_email text) RETURNS jsonb
    LANGUAGE sql
    SET search_path TO ''
    AS $$
    select private.send_email_code(p_user, p_purpose, p_email, null::text);
$$;


ALTER FUNCTION private.send_email_code(p_user uuid, p_purpose text, p_email text) OWNER TO supabase_admin;

--
-- Name: send_email_code(uuid, text, text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.send_email_code(p_user uuid, p_purpose text, p_email text, p_request text) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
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


ALTER FUNCTION private.send_email_code(p_user uuid, p_purpose text, p_email text, p_request text) OWNER TO supabase_admin;

--
-- Name: server_context(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.server_context() RETURNS jsonb
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select coalesce(nullif(current_setting('korvani.server_context', true), ''), '{}')::jsonb;
$$;


ALTER FUNCTION private.server_context() OWNER TO supabase_admin;

--
-- Name: shop_caller(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.shop_caller() RETURNS uuid
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if auth.uid() is null or private.caller_role() is distinct from 'shop' then
        raise exception 'shop_only' using errcode = 'KR001';
    end if;
    if private.caller_banned() then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    return auth.uid();
end
$$;


ALTER FUNCTION private.shop_caller() OWNER TO supabase_admin;

--
-- Name: shops_guard(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.shops_guard() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if private.is_api_caller() and private.is_staff_session()
       and (new.shop_name is distinct from old.shop_name or new.photo_url is distinct from old.photo_url) then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    return new;
end
$$;


ALTER FUNCTION private.shops_guard() OWNER TO supabase_admin;

--
-- Name: sign_in_check(uuid, text, boolean, text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.sign_in_check(p_user uuid, p_pin text, p_allow_staff boolean, p_code text, p_request text) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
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


ALTER FUNCTION private.sign_in_check(p_user uuid, p_pin text, p_allow_staff boolean, p_code text, p_request text) OWNER TO supabase_admin;

--
-- Name: sign_in_needs_code(uuid, text, boolean); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.sign_in_needs_code(p_user uuid, p_address text, p_known boolean) RETURNS boolean
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select private.pin_ceiling_reached(p_user)
       and not (p_known and private.day_hits('pin_wrong:address', p_user || ' ' || p_address) < 5);
$$;


ALTER FUNCTION private.sign_in_needs_code(p_user uuid, p_address text, p_known boolean) OWNER TO supabase_admin;

--
-- Name: support_username(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.support_username(p_username text) RETURNS text
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    uname text := private.normal_username(p_username);
    wait integer;
begin
    if uname is null then
        raise exception 'username_invalid' using errcode = 'KR001';
    end if;
    wait := private.throttle('support', uname);
    if wait > 0 then
        raise exception 'rate_limited' using errcode = 'PT429', detail = wait::text;
    end if;
    return uname;
end
$$;


ALTER FUNCTION private.support_username(p_username text) OWNER TO supabase_admin;

--
-- Name: take_storage_removals(integer); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.take_storage_removals(p_limit integer) RETURNS TABLE(bucket_id text, name text)
    LANGUAGE sql SECURITY DEFINER
    SET search_path TO ''
    AS $$
    with taken as (
        delete from private.storage_removals r
         where (r.bucket_id, r.name) in (select q.bucket_id, q.name from private.storage_removals q
                                          where q.next_attempt_at <= now()
                                            and (q.leased_until is null or q.leased_until <= now())
                                          order by q.queued_at limit greatest(p_limit, 0)
                                          for update skip locked)
        returning r.bucket_id, r.name
    ), gone as (
        delete from storage.objects o using taken t
         where o.bucket_id = t.bucket_id and o.name = t.name
        returning o.bucket_id, o.name
    )
    select t.bucket_id, t.name from taken t;
$$;


ALTER FUNCTION private.take_storage_removals(p_limit integer) OWNER TO supabase_admin;

--
-- Name: throttle(text, text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.throttle(p_action text, p_username text) RETURNS integer
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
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
$$;


ALTER FUNCTION private.throttle(p_action text, p_username text) OWNER TO supabase_admin;

--
-- Name: try_uuid(text); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.try_uuid(p_text text) RETURNS uuid
    LANGUAGE plpgsql IMMUTABLE
    SET search_path TO ''
    AS $$
begin
    return p_text::uuid;
exception when invalid_text_representation then
    return null;
end
$$;


ALTER FUNCTION private.try_uuid(p_text text) OWNER TO supabase_admin;

--
-- Name: unknown_names_wait(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.unknown_names_wait() RETURNS integer
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select case when coalesce((select c.hits from private.rate_counters c
                                where c.bucket = 'unknown_username:address'
                                  and c.subject = private.client_address()
                                  and c.window_start = to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)),
                              0) >= 300
                then greatest(1, ceil(extract(epoch from to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)
                                                          + interval '1 day' - now()))::integer)
                else 0 end;
$$;


ALTER FUNCTION private.unknown_names_wait() OWNER TO supabase_admin;

--
-- Name: user_feedback_banned(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.user_feedback_banned() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if private.is_api_caller() and private.caller_banned() and new.kind is distinct from 'ban_appeal' then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    return new;
end
$$;


ALTER FUNCTION private.user_feedback_banned() OWNER TO supabase_admin;

--
-- Name: user_feedback_guard(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.user_feedback_guard() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if private.is_api_caller() then
        new := private.user_feedback_prepare(new);
    end if;
    return new;
end
$$;


ALTER FUNCTION private.user_feedback_guard() OWNER TO supabase_admin;

--
-- Name: user_feedback; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.user_feedback (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    user_id uuid NOT NULL,
    user_type text,
    message text NOT NULL,
    image_url text,
    kind text,
    ban_history_id uuid,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT user_feedback_image_url_input_too_long CHECK ((char_length(image_url) <= 1000)),
    CONSTRAINT user_feedback_kind_check CHECK ((kind = 'ban_appeal'::text)),
    CONSTRAINT user_feedback_message_input_too_long CHECK ((char_length(message) <= 1000)),
    CONSTRAINT user_feedback_user_type_check CHECK ((user_type = ANY (ARRAY['shop'::text, 'customer'::text])))
);


ALTER TABLE public.user_feedback OWNER TO supabase_admin;

--
-- Name: user_feedback_prepare(public.user_feedback); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.user_feedback_prepare(f public.user_feedback) RETURNS public.user_feedback
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    perform pg_advisory_xact_lock(hashtextextended('user_feedback:' || f.user_id, 0));
    f.user_type := (select u.role from public.users u where u.id = f.user_id);
    if f.kind = 'ban_appeal' then
        if f.ban_history_id is null or not exists (
               select 1 from public.ban_history b
               where b.id = f.ban_history_id and b.user_id = f.user_id and b.lifted_at is null) then
            raise exception 'unauthorized' using errcode = 'KR001';
        end if;
        if exists (select 1 from public.user_feedback x
                   where x.ban_history_id = f.ban_history_id and x.kind = 'ban_appeal') then
            raise exception 'duplicate_report' using errcode = 'KR001';
        end if;
    else
        f.ban_history_id := null;
        if (select count(*) from public.user_feedback x
            where x.user_id = f.user_id and x.kind is null
              and x.created_at > now() - interval '24 hours') >= 3 then
            raise exception 'rate_limited' using errcode = 'KR001';
        end if;
    end if;
    return f;
end
$$;


ALTER FUNCTION private.user_feedback_prepare(f public.user_feedback) OWNER TO supabase_admin;

--
-- Name: users_guard(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.users_guard() RETURNS trigger
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
begin
    if not private.is_api_caller() then
        return new;
    end if;
    if private.caller_banned()
       and (new.name is distinct from old.name or new.phone is distinct from old.phone
            or new.photo_url is distinct from old.photo_url or new.language is distinct from old.language) then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    if private.is_staff_session()
       and (new.name is distinct from old.name or new.phone is distinct from old.phone
            or new.photo_url is distinct from old.photo_url) then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    return new;
end
$$;


ALTER FUNCTION private.users_guard() OWNER TO supabase_admin;

--
-- Name: withdraw_deletion_on_debt(); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.withdraw_deletion_on_debt() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if new.amount > 0 and new.customer_id = auth.uid() then
        delete from private.account_deletions where user_id = new.customer_id;
    end if;
    return null;
end
$$;


ALTER FUNCTION private.withdraw_deletion_on_debt() OWNER TO supabase_admin;

--
-- Name: write_order_lines(uuid, jsonb); Type: FUNCTION; Schema: private; Owner: supabase_admin
--

CREATE FUNCTION private.write_order_lines(p_order uuid, p_lines jsonb) RETURNS numeric
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                    quantity, unit_price, subtotal, photo_url, profit)
    select p_order, l.product_id, l.product_name_ar, l.product_name_fr, l.unit_type, l.quantity,
           l.unit_price, l.subtotal, l.photo_url, l.profit
      from jsonb_to_recordset(p_lines) as l(product_id uuid, product_name_ar text, product_name_fr text,
                                             unit_type text, quantity numeric, unit_price numeric,
                                             subtotal numeric, photo_url text, profit numeric);
    return (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(p_lines) l);
end
$$;


ALTER FUNCTION private.write_order_lines(p_order uuid, p_lines jsonb) OWNER TO supabase_admin;

--
-- Name: accept_order(uuid, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.accept_order(p_order_id uuid, p_prep_minutes integer) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    -- An order waiting for its receipt is not there for its shop.
    if not found or o.shop_id is distinct from shop or o.awaiting_proof then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if p_prep_minutes is null or p_prep_minutes < 1 then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    if o.status not in ('pending', 'accepted') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    if not exists (select 1 from private.order_stock s where s.order_id = o.id) then
        -- Lock the products in one order so two acceptances cannot deadlock.
        perform 1 from public.products p
         where p.id in (select oi.product_id from public.order_items oi where oi.order_id = o.id)
         order by p.id
           for update;
        if exists (select 1
                     from (select oi.product_id, sum(oi.quantity) as qty
                             from public.order_items oi
                            where oi.order_id = o.id and oi.product_id is not null
                            group by oi.product_id) l
                     join public.products p on p.id = l.product_id
                    where p.stock < l.qty) then
            raise exception 'out_of_stock' using errcode = 'KR001';
        end if;
        update public.products p
           set stock = p.stock - l.qty
          from (select oi.product_id, sum(oi.quantity) as qty
                  from public.order_items oi
                 where oi.order_id = o.id and oi.product_id is not null
                 group by oi.product_id) l
         where p.id = l.product_id;
        insert into private.order_stock (order_id) values (o.id);
    end if;
    update public.orders
       set status = 'preparing', prep_deadline = now() + make_interval(mins => p_prep_minutes)
     where id = o.id;
    return o.customer_id::text;
end
$$;


ALTER FUNCTION public.accept_order(p_order_id uuid, p_prep_minutes integer) OWNER TO supabase_admin;

--
-- Name: accept_terms(text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.accept_terms(p_version text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    perform private.require_account_writer(false);
    update public.users set terms_accepted_at = now() where id = auth.uid();
    update private.user_secrets set terms_version = left(p_version, 40), updated_at = now()
     where user_id = auth.uid();
end
$$;


ALTER FUNCTION public.accept_terms(p_version text) OWNER TO supabase_admin;

--
-- Name: add_expense(uuid, text, numeric, date, text, text, text, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.add_expense(p_shop_id uuid, p_name text, p_amount numeric, p_expense_date date, p_description text DEFAULT NULL::text, p_category text DEFAULT NULL::text, p_receipt_url text DEFAULT NULL::text, p_request_key uuid DEFAULT NULL::uuid) RETURNS text
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    first jsonb;
    new_id uuid;
begin
    if auth.uid() is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    first := private.request_replay('add_expense', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'name', p_name, 'amount', p_amount,
                                                       'date', p_expense_date, 'description', p_description,
                                                       'category', p_category));
    if first is not null then
        return first #>> '{}';
    end if;
    insert into public.shop_expenses (shop_id, name, amount, expense_date, description, category, receipt_url)
    values (p_shop_id, p_name, p_amount, p_expense_date, p_description, p_category, p_receipt_url)
    returning id into new_id;
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$$;


ALTER FUNCTION public.add_expense(p_shop_id uuid, p_name text, p_amount numeric, p_expense_date date, p_description text, p_category text, p_receipt_url text, p_request_key uuid) OWNER TO supabase_admin;

--
-- Name: approve_credit_request(uuid, numeric, date); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.approve_credit_request(p_request_id uuid, p_limit numeric, p_expiry date DEFAULT NULL::date) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    r public.credit_requests := private.pending_opening_request(p_request_id);
    m public.shop_customers;
    new_limit numeric := case when private.finite(p_limit) then trim_scale(round(p_limit, 2)) end;
begin
    if new_limit is null or new_limit <= 0 then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    if p_expiry < current_date then
        raise exception 'expiry_in_past' using errcode = 'KR001';
    end if;
    m := private.lock_membership(r.shop_id, r.customer_id);
    update public.credit_requests set status = 'approved', resolved_at = now()
     where shop_id = r.shop_id and customer_id = r.customer_id and status = 'pending'
       and kind is distinct from 'close';
    update public.shop_customers
       set credit_enabled = true, credit_limit = new_limit, credit_expiry = p_expiry
     where id = m.id;
    -- The history otherwise never shows the opening.
    insert into public.customer_logs (shop_id, customer_id, type)
    values (r.shop_id, r.customer_id, 'credit_enabled');
end
$$;


ALTER FUNCTION public.approve_credit_request(p_request_id uuid, p_limit numeric, p_expiry date) OWNER TO supabase_admin;

--
-- Name: cancel_account_deletion(); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.cancel_account_deletion() RETURNS boolean
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if auth.uid() is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if private.is_staff_session() then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    delete from private.account_deletions where user_id = auth.uid();
    return found;
end
$$;


ALTER FUNCTION public.cancel_account_deletion() OWNER TO supabase_admin;

--
-- Name: clear_staff_pin(text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.clear_staff_pin(p_owner_pin text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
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


ALTER FUNCTION public.clear_staff_pin(p_owner_pin text) OWNER TO supabase_admin;

--
-- Name: close_credit_book(uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.close_credit_book(p_shop_id uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    membership uuid;
begin
    perform private.require_customer();
    membership := private.lock_active_membership(p_shop_id);
    if membership is null
       or not exists (select 1 from public.shop_customers sc
                       where sc.id = membership and sc.credit_enabled) then
        raise exception 'credit_not_allowed' using errcode = 'KR001';
    end if;
    if private.caller_balance_at(p_shop_id) > 0 then
        raise exception 'has_debt' using errcode = 'KR001';
    end if;
    if exists (select 1 from public.orders o
                where o.shop_id = p_shop_id and o.customer_id = auth.uid()
                  and o.status in ('pending', 'accepted', 'preparing', 'ready') and o.credit_amount > 0) then
        raise exception 'pending_credit_orders' using errcode = 'KR001';
    end if;
    if not exists (select 1 from public.credit_requests cr
                    where cr.shop_id = p_shop_id and cr.customer_id = auth.uid()
                      and cr.status = 'pending' and cr.kind = 'close') then
        insert into public.credit_requests (shop_id, customer_id, kind)
        values (p_shop_id, auth.uid(), 'close');
    end if;
end
$$;


ALTER FUNCTION public.close_credit_book(p_shop_id uuid) OWNER TO supabase_admin;

--
-- Name: confirm_delivery(uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.confirm_delivery(p_order_id uuid) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    o public.orders;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'ready');
    update public.orders set status = 'completed' where id = o.id;
    return o.shop_id::text;
end
$$;


ALTER FUNCTION public.confirm_delivery(p_order_id uuid) OWNER TO supabase_admin;

--
-- Name: confirm_payment_proof(uuid, numeric); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.confirm_payment_proof(p_proof_id uuid, p_amount numeric DEFAULT NULL::numeric) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    proof public.payment_proofs := private.pending_repayment_proof(p_proof_id);
begin
    if p_amount is not null and round(p_amount, 2) is distinct from proof.amount then
        raise exception 'amount_changed' using errcode = 'KR001';
    end if;
    -- The membership lock keeps two confirmations from deducting the same balance.
    perform 1 from public.shop_customers sc
     where sc.shop_id = proof.shop_id and sc.customer_id = proof.customer_id
       for update;
    if private.balance(proof.shop_id, proof.customer_id) < proof.amount then
        raise exception 'balance_changed' using errcode = 'KR001';
    end if;
    update public.payment_proofs set status = 'confirmed' where id = proof.id;
    insert into public.debts (customer_id, shop_id, amount, description)
    values (proof.customer_id, proof.shop_id, -proof.amount, 'repayment');
end
$$;


ALTER FUNCTION public.confirm_payment_proof(p_proof_id uuid, p_amount numeric) OWNER TO supabase_admin;

--
-- Name: convert_offline_to_app(uuid, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.convert_offline_to_app(p_offline_customer_id uuid, p_customer_id uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    oc public.offline_customers;
    fr boolean;
    shop_name text;
begin
    select * into oc from public.offline_customers where id = p_offline_customer_id for update;
    if not found or oc.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    perform private.lock_membership(shop, p_customer_id);
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    select p_customer_id, shop, d.amount, d.description, d.created_at
      from public.offline_debts d
     where d.offline_customer_id = oc.id;
    insert into public.customer_logs (shop_id, customer_id, type, created_at)
    select shop, p_customer_id, l.type, l.created_at
      from public.offline_logs l
     where l.offline_customer_id = oc.id;
    update public.orders set customer_id = p_customer_id, offline_customer_id = null
     where offline_customer_id = oc.id;
    -- Its ledger and log rows go with it.
    delete from public.offline_customers where id = oc.id;
    select u.language = 'fr' into fr from public.users u where u.id = p_customer_id;
    select s.shop_name into shop_name from public.shops s where s.id = shop;
    insert into public.notifications (user_id, type, title, body, data)
    values (p_customer_id, 'general',
            case when fr then 'Carnet transféré' else 'تم نقل دفتر الدين' end,
            case when fr then 'La boutique ' || coalesce(shop_name, '') || ' a transféré votre carnet sur votre compte.'
                 else 'نقل المتجر ' || coalesce(shop_name, '') || ' دفتر دينك إلى حسابك.' end,
            jsonb_build_object('route', '/customer/debts', 'shop_id', shop));
end
$$;


ALTER FUNCTION public.convert_offline_to_app(p_offline_customer_id uuid, p_customer_id uuid) OWNER TO supabase_admin;

--
-- Name: create_support_request(text, text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.create_support_request(p_username text, p_reason text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    uname text;
begin
    if auth.uid() is not null and private.caller_banned() then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    if p_reason is distinct from 'pin_recovery' then
        raise exception 'invalid_input' using errcode = 'KR001';
    end if;
    uname := private.support_username(p_username);
    insert into private.support_requests (username, user_id, reason)
    values (uname, (select u.id from public.users u where u.username = uname), p_reason)
    on conflict (username, reason) where status = 'open' do nothing;
end
$$;


ALTER FUNCTION public.create_support_request(p_username text, p_reason text) OWNER TO supabase_admin;

--
-- Name: custom_access_token_hook(jsonb); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.custom_access_token_hook(event jsonb) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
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


ALTER FUNCTION public.custom_access_token_hook(event jsonb) OWNER TO supabase_admin;

--
-- Name: disable_credit(uuid, boolean); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.disable_credit(p_customer_id uuid, p_zero boolean DEFAULT false) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    m public.shop_customers;
begin
    m := private.lock_membership(shop, p_customer_id);
    if private.balance(shop, p_customer_id) > 0 then
        raise exception 'has_debt' using errcode = 'KR001';
    end if;
    update public.shop_customers set credit_enabled = false where id = m.id;
    insert into public.customer_logs (shop_id, customer_id, type)
    values (shop, p_customer_id, 'credit_disabled');
end
$$;


ALTER FUNCTION public.disable_credit(p_customer_id uuid, p_zero boolean) OWNER TO supabase_admin;

--
-- Name: edit_order(uuid, jsonb, text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.edit_order(p_order_id uuid, p_items jsonb, p_note text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    o public.orders;
    lines jsonb;
    new_total numeric;
    credit numeric;
    entry text;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'pending');
    perform private.check_item_shape(p_items);
    lines := private.priced_lines(o.shop_id, p_items, o.id);
    new_total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    credit := o.credit_amount;
    if o.credit_amount > 0 and o.credit_amount = o.total then
        -- Fully on credit: the credit follows the new total. The book and the banned products
        -- are checked whether the total rises or not.
        perform private.check_credit(o.shop_id, new_total - o.credit_amount,
                                     private.lines_debt_banned(lines));
        credit := new_total;
        entry := 'credit_purchase';
    elsif o.credit_amount > 0 then
        -- Partly on credit: no debt-banned product may join it.
        if private.lines_debt_banned(lines) then
            raise exception 'debt_banned' using errcode = 'KR001';
        end if;
        if o.credit_amount > new_total then
            -- The part is capped at the total; the excess is given back.
            credit := new_total;
            entry := 'order_cancelled';
        end if;
    end if;
    delete from public.order_items where order_id = o.id;
    perform private.write_order_lines(o.id, lines);
    update public.orders
       set total = new_total, note = nullif(p_note, ''), credit_amount = credit, is_credit = credit > 0
     where id = o.id;
    perform private.order_wait_for_receipt(o.id, o.total - o.credit_amount);
    perform private.book_order_credit(o.id, credit - o.credit_amount, entry);
end
$$;


ALTER FUNCTION public.edit_order(p_order_id uuid, p_items jsonb, p_note text) OWNER TO supabase_admin;

--
-- Name: export_my_data(); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.export_my_data() RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    uid uuid := auth.uid();
    me public.users%rowtype;
    fr boolean;
    orders jsonb;
    debts jsonb;
    payments jsonb;
    messages jsonb;
    answer jsonb;
begin
    select * into me from public.users u where u.id = uid;
    if not found then
        return null;
    end if;
    fr := me.language = 'fr';

    select coalesce(jsonb_agg(jsonb_build_object(
               'date', o.created_at,
               'counterparty', case when me.role = 'shop' then coalesce(cu.name, oc.name, '')
                                    else s.shop_name end,
               'status', o.status, 'total', o.total, 'paid', o.is_paid,
               'items', (select coalesce(jsonb_agg(jsonb_build_object(
                                    'product', case when fr then i.product_name_fr else i.product_name_ar end,
                                    'qty', i.quantity) order by i.id), '[]')
                           from public.order_items i where i.order_id = o.id))
               order by o.created_at desc, o.id), '[]')
      into orders
      from public.orders o
      join public.shops s on s.id = o.shop_id
      left join public.users cu on cu.id = o.customer_id
      left join public.offline_customers oc on oc.id = o.offline_customer_id
     -- An order waiting for its receipt is its customer's alone.
     where (me.role = 'shop' and o.shop_id = uid and not o.awaiting_proof)
        or (me.role = 'customer' and o.customer_id = uid);

    -- A shop's book holds its app customers and its offline customers.
    select coalesce(jsonb_agg(jsonb_build_object('date', d.happened, 'counterparty', d.party,
                                                 'amount', d.amount, 'description', d.description)
                              order by d.happened desc, d.id), '[]')
      into debts
      from (select x.id, x.created_at as happened, x.amount, x.description,
                   case when me.role = 'shop' then cu.name else s.shop_name end as party
              from public.debts x
              join public.shops s on s.id = x.shop_id
              join public.users cu on cu.id = x.customer_id
             where (me.role = 'shop' and x.shop_id = uid)
                or (me.role = 'customer' and x.customer_id = uid)
            union all
            select x.id, x.created_at, x.amount, x.description, oc.name
              from public.offline_debts x
              join public.offline_customers oc on oc.id = x.offline_customer_id
             where me.role = 'shop' and x.shop_id = uid) d;

    select coalesce(jsonb_agg(jsonb_build_object('date', p.created_at, 'type', p.type, 'bank', p.bank,
                                                 'amount', p.amount, 'status', p.status)
                              order by p.created_at desc, p.id), '[]')
      into payments
      from public.payment_proofs p
     -- So are the receipts of that order.
     where (me.role = 'shop' and p.shop_id = uid
            and (p.order_id is null or not private.order_waits_for_receipt(p.order_id)))
        or (me.role = 'customer' and p.customer_id = uid);

    select coalesce(jsonb_agg(jsonb_build_object('date', m.created_at, 'from_me', m.sender_id = uid,
                                                 'content', coalesce(m.content, ''),
                                                 'has_image', coalesce(m.image_url, '') <> '')
                              order by m.created_at desc, m.id), '[]')
      into messages
      from public.messages m
     where (me.role = 'shop' and m.shop_id = uid) or (me.role = 'customer' and m.customer_id = uid);

    answer := jsonb_build_object(
        'profile', jsonb_build_object('name', me.name, 'phone', me.phone, 'role', me.role,
                                      'language', me.language, 'created_at', me.created_at),
        'orders', orders, 'debts', debts, 'payments', payments, 'messages', messages,
        'summary', jsonb_build_object(
            'orders_total', jsonb_array_length(orders),
            'debts_count', jsonb_array_length(debts),
            'debts_sum', (select coalesce(sum((d ->> 'amount')::numeric), 0)
                            from jsonb_array_elements(debts) d),
            'messages_total', jsonb_array_length(messages)));
    if me.role = 'shop' then
        answer := answer || jsonb_build_object('products', (
            select coalesce(jsonb_agg(jsonb_build_object('name_ar', p.name_ar, 'price', p.price,
                                                         'stock', p.stock, 'available', p.is_available)
                                      order by p.created_at desc, p.id), '[]')
              from public.products p where p.shop_id = uid));
    else
        answer := answer || jsonb_build_object('memberships', (
            select coalesce(jsonb_agg(jsonb_build_object('shop', s.shop_name, 'joined_at', sc.joined_at,
                                                         'credit_enabled', sc.credit_enabled,
                                                         'credit_limit', sc.credit_limit)
                                      order by sc.joined_at desc, sc.id), '[]')
              from public.shop_customers sc
              join public.shops s on s.id = sc.shop_id
             where sc.customer_id = uid));
    end if;
    return answer;
end
$$;


ALTER FUNCTION public.export_my_data() OWNER TO supabase_admin;

--
-- Name: get_my_profile(); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.get_my_profile() RETURNS jsonb
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select private.profile(auth.uid());
$$;


ALTER FUNCTION public.get_my_profile() OWNER TO supabase_admin;

--
-- Name: get_rating(text, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.get_rating(p_type text, p_id uuid) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if auth.uid() is null or not private.rating_visible(p_type, p_id) then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    return (select jsonb_build_object(
                       'avg', coalesce(round(avg(r.stars), 2), 0),
                       'count', count(*),
                       'mine', coalesce(max(r.stars) filter (where r.rater_id = auth.uid()), 0))
              from private.ratings r
             where r.kind = p_type and r.target_id = p_id);
end
$$;


ALTER FUNCTION public.get_rating(p_type text, p_id uuid) OWNER TO supabase_admin;

--
-- Name: get_shop_preview(text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.get_shop_preview(p_code text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    code text := upper(trim(coalesce(p_code, '')));
    target public.shops;
begin
    if auth.uid() is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    -- No invitation code is this long: answered without a lookup or a counted attempt.
    if length(code) > 32 then
        return null;
    end if;
    if private.rate_hit('shop_preview', auth.uid()::text, interval '10 minutes', 30) > 0 then
        raise exception 'rate_limited' using errcode = 'KR001';
    end if;
    select * into target from public.shops s where s.invite_code = code;
    if target.id is null then
        return null;
    end if;
    return jsonb_build_object(
        'id', target.id,
        'shop_name', target.shop_name,
        'photo_url', target.photo_url,
        'is_open', target.is_open,
        'phone', (select u.phone from public.users u where u.id = target.id),
        'customer_count', (select count(*)::integer from public.shop_customers sc
                            where sc.shop_id = target.id and sc.is_active),
        'rating', (select coalesce(round(avg(r.stars), 2), 0) from private.ratings r
                    where r.kind = 'shop' and r.target_id = target.id),
        'rating_count', (select count(*)::integer from private.ratings r
                          where r.kind = 'shop' and r.target_id = target.id));
end
$$;


ALTER FUNCTION public.get_shop_preview(p_code text) OWNER TO supabase_admin;

--
-- Name: has_open_support_request(text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.has_open_support_request(p_username text) RETURNS boolean
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    uname text := private.support_username(p_username);
begin
    return exists (select 1 from private.support_requests r
                   where r.username = uname and r.status = 'open');
end
$$;


ALTER FUNCTION public.has_open_support_request(p_username text) OWNER TO supabase_admin;

--
-- Name: join_or_rejoin_shop(uuid, text, text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.join_or_rejoin_shop(p_shop_id uuid, p_via text, p_code text DEFAULT NULL::text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    perform private.require_customer();
    if p_via is null or p_via not in ('qr', 'code') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    if not exists (select 1 from public.shops s where s.id = p_shop_id) then
        raise exception 'shop_unavailable' using errcode = 'KR001';
    end if;
    if not exists (select 1 from public.shops s
                    where s.id = p_shop_id and s.invite_code = upper(btrim(coalesce(p_code, '')))) then
        raise exception 'invalid_code' using errcode = 'KR001';
    end if;
    insert into public.shop_customers as sc (shop_id, customer_id, joined_via)
    values (p_shop_id, auth.uid(), p_via)
    on conflict (shop_id, customer_id) do update
        set is_active = true, joined_via = excluded.joined_via, joined_at = now()
        where not sc.is_active;
end
$$;


ALTER FUNCTION public.join_or_rejoin_shop(p_shop_id uuid, p_via text, p_code text) OWNER TO supabase_admin;

--
-- Name: leave_shop_now(uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.leave_shop_now(p_shop_id uuid) RETURNS boolean
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    membership uuid;
begin
    perform private.require_customer();
    membership := private.lock_active_membership(p_shop_id);
    if membership is null then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    if private.caller_balance_at(p_shop_id) > 0 then
        raise exception 'has_debt' using errcode = 'KR001';
    end if;
    if exists (select 1 from public.orders o
                where o.shop_id = p_shop_id and o.customer_id = auth.uid()
                  and o.status in ('pending', 'accepted', 'preparing', 'ready')) then
        raise exception 'has_pending_orders' using errcode = 'KR001';
    end if;
    if exists (select 1 from public.payment_proofs pp
                where pp.shop_id = p_shop_id and pp.customer_id = auth.uid()
                  and pp.status = 'pending' and pp.type <> 'order') then
        raise exception 'has_pending_payments' using errcode = 'KR001';
    end if;
    update public.shop_customers set is_active = false, credit_enabled = false where id = membership;
    return true;
end
$$;


ALTER FUNCTION public.leave_shop_now(p_shop_id uuid) OWNER TO supabase_admin;

--
-- Name: logout_everywhere(text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.logout_everywhere(p_owner_pin text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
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


ALTER FUNCTION public.logout_everywhere(p_owner_pin text) OWNER TO supabase_admin;

--
-- Name: mail_claim(integer, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.mail_claim(p_limit integer DEFAULT 10, p_lease_seconds integer DEFAULT 120) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    taken uuid := gen_random_uuid();
    claimed jsonb;
begin
    update private.mail_outbox
       set status = 'expired', last_error = 'the code ended before delivery'
     where status = 'queued' and expires_at <= now() and (leased_until is null or leased_until <= now());
    with due as (
        select m.id
          from private.mail_outbox m
         where m.status = 'queued' and m.next_attempt_at <= now()
           and (m.leased_until is null or m.leased_until <= now())
         order by m.next_attempt_at, m.id
         limit greatest(1, least(coalesce(p_limit, 10), 100))
           for update skip locked
    ), held as (
        update private.mail_outbox m
           set lease = taken,
               leased_until = now() + make_interval(
                   secs => greatest(30, least(coalesce(p_lease_seconds, 120), 600)))
          from due
         where m.id = due.id
        returning m.id, m.to_address, m.language, m.subject, m.body, m.message_id
    )
    select coalesce(jsonb_agg(jsonb_build_object('id', h.id, 'lease', taken, 'to', h.to_address,
                                                 'language', h.language, 'subject', h.subject,
                                                 'body', h.body, 'message_id', h.message_id)
                              order by h.id), '[]')
      into claimed
      from held h;
    return claimed;
end
$$;


ALTER FUNCTION public.mail_claim(p_limit integer, p_lease_seconds integer) OWNER TO supabase_admin;

--
-- Name: mail_failed(bigint, uuid, text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.mail_failed(p_id bigint, p_lease uuid, p_answer text) RETURNS text
    LANGUAGE sql SECURITY DEFINER
    SET search_path TO ''
    AS $$
    update private.mail_outbox
       set attempts = attempts + 1,
           status = case when attempts + 1 >= 5 then 'failed' else 'queued' end,
           next_attempt_at = now() + interval '1 minute' * power(2, attempts),
           last_error = left(coalesce(nullif(btrim(p_answer), ''), 'no answer'), 500),
           lease = null, leased_until = null
     where id = p_id and lease = p_lease and status = 'queued'
    returning status;
$$;


ALTER FUNCTION public.mail_failed(p_id bigint, p_lease uuid, p_answer text) OWNER TO supabase_admin;

--
-- Name: mail_sent(bigint, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.mail_sent(p_id bigint, p_lease uuid) RETURNS boolean
    LANGUAGE sql SECURITY DEFINER
    SET search_path TO ''
    AS $$
    with done as (
        update private.mail_outbox
           set status = 'sent', sent_at = now(), attempts = attempts + 1, last_error = null,
               lease = null, leased_until = null
         where id = p_id and lease = p_lease and status = 'queued'
        returning 1
    )
    select exists (select 1 from done);
$$;


ALTER FUNCTION public.mail_sent(p_id bigint, p_lease uuid) OWNER TO supabase_admin;

--
-- Name: mark_staff_session(uuid, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.mark_staff_session(p_session_id uuid, p_user_id uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if not exists (select 1 from auth.sessions s where s.id = p_session_id and s.user_id = p_user_id) then
        raise exception 'session_not_found' using errcode = 'KR001';
    end if;
    insert into private.session_marks (session_id, user_id, mode) values (p_session_id, p_user_id, 'staff')
    on conflict (session_id) do nothing;
end
$$;


ALTER FUNCTION public.mark_staff_session(p_session_id uuid, p_user_id uuid) OWNER TO supabase_admin;

--
-- Name: offline_return_order(uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.offline_return_order(p_order_id uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    o public.orders;
begin
    perform private.require_account_writer(false);
    select * into o from public.orders where id = p_order_id for update;
    if not found or o.shop_id is distinct from auth.uid() then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if o.customer_id is not null or o.status in ('cancelled', 'withdrawn') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    update public.orders set status = 'withdrawn' where id = p_order_id;
end
$$;


ALTER FUNCTION public.offline_return_order(p_order_id uuid) OWNER TO supabase_admin;

--
-- Name: offline_sale(uuid, jsonb, text, numeric, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.offline_sale(p_offline_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid DEFAULT NULL::uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    c public.offline_customers;
    lines jsonb;
    total numeric;
    debt numeric;
begin
    if private.request_replay('offline_sale', p_request_key,
                              jsonb_build_object('customer', p_offline_customer_id,
                                                 'items', private.request_lines(p_items),
                                                 'kind', p_payment_kind, 'debt', p_debt_amount)) is not null then
        return;
    end if;
    select * into c from public.offline_customers oc where oc.id = p_offline_customer_id for update;
    if c.id is null or c.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    perform private.pos_check_items(p_items);
    perform private.pos_lock_products(p_items);
    lines := private.priced_lines(shop, p_items, null);
    total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    debt := private.pos_debt(p_payment_kind, p_debt_amount, total);
    if debt > 0 then
        perform private.pos_check_credit(
            lines, c.credit_enabled, c.credit_limit, c.credit_expiry,
            (select coalesce(sum(d.amount), 0) from public.offline_debts d
              where d.offline_customer_id = c.id), debt);
    end if;
    perform private.pos_write_order(shop, null, c.id, lines, total, debt, c.name);
    if debt > 0 then
        insert into public.offline_debts (offline_customer_id, shop_id, amount, description)
        values (c.id, shop, debt, case when p_payment_kind = 'part' then 'pos_partial' else 'pos_credit' end);
    end if;
    perform private.request_result(p_request_key, null);
end
$$;


ALTER FUNCTION public.offline_sale(p_offline_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid) OWNER TO supabase_admin;

--
-- Name: place_order(uuid, jsonb, text, text, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.place_order(p_shop_id uuid, p_items jsonb, p_note text, p_payment_kind text, p_request_key uuid DEFAULT NULL::uuid) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    first jsonb;
    lines jsonb;
    total numeric;
    on_credit boolean := p_payment_kind = 'debt';
    new_id uuid;
begin
    perform private.require_customer();
    first := private.request_replay('place_order', p_request_key,
                                    jsonb_build_object('shop', p_shop_id,
                                                       'items', private.request_lines(p_items),
                                                       'note', p_note, 'kind', p_payment_kind));
    if first is not null then
        return first #>> '{}';
    end if;
    if private.lock_active_membership(p_shop_id) is null then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    perform private.check_item_shape(p_items);
    if not exists (select 1 from public.shops s where s.id = p_shop_id and s.is_open) then
        raise exception 'shop_closed' using errcode = 'KR001';
    end if;
    lines := private.priced_lines(p_shop_id, p_items, null);
    total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    if on_credit then
        perform private.check_credit(p_shop_id, total, private.lines_debt_banned(lines));
    elsif p_payment_kind is distinct from 'cash' then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    -- A cash order waits for its transfer's receipt before the shop sees it.
    insert into public.orders (shop_id, customer_id, status, total, note, is_credit, credit_amount,
                               awaiting_proof)
    values (p_shop_id, auth.uid(), 'pending', total, nullif(p_note, ''), on_credit and total > 0,
            case when on_credit then total else 0 end, not on_credit)
    returning id into new_id;
    perform private.write_order_lines(new_id, lines);
    if on_credit and total > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (auth.uid(), p_shop_id, total, 'credit_purchase');
    end if;
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$$;


ALTER FUNCTION public.place_order(p_shop_id uuid, p_items jsonb, p_note text, p_payment_kind text, p_request_key uuid) OWNER TO supabase_admin;

--
-- Name: pos_sale(uuid, uuid, jsonb, text, numeric, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.pos_sale(p_shop_id uuid, p_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid DEFAULT NULL::uuid) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    first jsonb;
    m public.shop_customers;
    lines jsonb;
    total numeric;
    debt numeric;
    new_id uuid;
begin
    if p_shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    first := private.request_replay('pos_sale', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'customer', p_customer_id,
                                                       'items', private.request_lines(p_items),
                                                       'kind', p_payment_kind, 'debt', p_debt_amount));
    if first is not null then
        return first #>> '{}';
    end if;
    if p_customer_id is not null then
        m := private.lock_membership(shop, p_customer_id);
    end if;
    perform private.pos_check_items(p_items);
    perform private.pos_lock_products(p_items);
    lines := private.priced_lines(shop, p_items, null);
    total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    debt := private.pos_debt(p_payment_kind, p_debt_amount, total);
    if debt > 0 then
        if p_customer_id is null then
            raise exception 'credit_needs_customer' using errcode = 'KR001';
        end if;
        perform private.pos_check_credit(
            lines, m.credit_enabled, m.credit_limit, m.credit_expiry,
            private.credit_in_use(shop, p_customer_id), debt);
    end if;
    new_id := private.pos_write_order(shop, p_customer_id, null, lines, total, debt,
                                      case when p_customer_id is null then 'POS' end);
    if debt > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (p_customer_id, shop, debt,
                case when p_payment_kind = 'part' then 'pos_partial' else 'pos_credit' end);
    end if;
    if p_customer_id is not null then
        insert into public.customer_logs (shop_id, customer_id, type, description)
        values (shop, p_customer_id, 'pos_sale', round(total)::bigint::text || ' UM');
    end if;
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$$;


ALTER FUNCTION public.pos_sale(p_shop_id uuid, p_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid) OWNER TO supabase_admin;

--
-- Name: rate(text, uuid, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.rate(p_type text, p_id uuid, p_stars integer) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    perform private.require_account_writer(false);
    if p_stars is null or p_stars not between 1 and 5 then
        raise exception 'invalid_input' using errcode = 'KR001';
    end if;
    if not private.may_rate(p_type, p_id) then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    insert into private.ratings (rater_id, kind, target_id, stars)
    values (auth.uid(), p_type, p_id, p_stars)
    on conflict (rater_id, kind, target_id) do nothing;
    if not found then
        raise exception 'already_rated' using errcode = 'KR001';
    end if;
end
$$;


ALTER FUNCTION public.rate(p_type text, p_id uuid, p_stars integer) OWNER TO supabase_admin;

--
-- Name: record_inventory_loss(uuid, numeric, text, date, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.record_inventory_loss(p_product_id uuid, p_quantity numeric, p_reason text, p_loss_date date, p_request_key uuid DEFAULT NULL::uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    p public.products;
    qty numeric := case when private.finite(p_quantity) then trim_scale(round(p_quantity, 3)) end;
begin
    if private.request_replay('record_inventory_loss', p_request_key,
                              jsonb_build_object('product', p_product_id, 'quantity', p_quantity,
                                                 'reason', p_reason, 'date', p_loss_date)) is not null then
        return;
    end if;
    select * into p from public.products where id = p_product_id for update;
    if not found or p.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if qty is null or qty <= 0 then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    insert into public.inventory_losses (shop_id, product_id, product_name, quantity, cost_price, reason,
                                         loss_date)
    values (shop, p.id, p.name_ar, qty, p.capital_cost,
            coalesce(nullif(btrim(p_reason), ''), 'other'), coalesce(p_loss_date, current_date));
    -- Not checked against the stock: the count on the shelf is what the shop reports.
    update public.products set stock = stock - qty where id = p.id;
    perform private.request_result(p_request_key, null);
end
$$;


ALTER FUNCTION public.record_inventory_loss(p_product_id uuid, p_quantity numeric, p_reason text, p_loss_date date, p_request_key uuid) OWNER TO supabase_admin;

--
-- Name: record_purchase_debt(uuid, numeric); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.record_purchase_debt(p_order_id uuid, p_amount numeric) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    o public.orders;
    part numeric := case when private.finite(p_amount) then trim_scale(round(p_amount, 2)) end;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'pending');
    if part is null or part < 0 or part > o.total then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    if part = o.credit_amount then
        return;
    end if;
    if part > o.credit_amount then
        if private.lock_active_membership(o.shop_id) is null then
            raise exception 'credit_not_allowed' using errcode = 'KR001';
        end if;
        perform private.check_credit(o.shop_id, part - o.credit_amount,
                                     exists (select 1 from public.order_items oi
                                               join public.products p on p.id = oi.product_id
                                              where oi.order_id = o.id and p.debt_banned));
    end if;
    update public.orders set credit_amount = part, is_credit = part > 0 where id = o.id;
    perform private.order_wait_for_receipt(o.id, o.total - o.credit_amount);
    perform private.book_order_credit(o.id, part - o.credit_amount,
                                      case when part > o.credit_amount then 'order_partial' else 'order_cancelled' end);
end
$$;


ALTER FUNCTION public.record_purchase_debt(p_order_id uuid, p_amount numeric) OWNER TO supabase_admin;

--
-- Name: reject_credit_request(uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.reject_credit_request(p_request_id uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    r public.credit_requests := private.pending_opening_request(p_request_id);
begin
    update public.credit_requests set status = 'rejected', resolved_at = now()
     where shop_id = r.shop_id and customer_id = r.customer_id and status = 'pending'
       and kind is distinct from 'close';
end
$$;


ALTER FUNCTION public.reject_credit_request(p_request_id uuid) OWNER TO supabase_admin;

--
-- Name: reject_order(uuid, text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.reject_order(p_order_id uuid, p_reason text) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    -- An order waiting for its receipt is not there for its shop.
    if not found or o.shop_id is distinct from shop or o.awaiting_proof then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if o.status not in ('pending', 'accepted') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    update public.orders set status = 'cancelled', cancel_reason = nullif(btrim(p_reason), '')
     where id = o.id;
    return o.customer_id::text;
end
$$;


ALTER FUNCTION public.reject_order(p_order_id uuid, p_reason text) OWNER TO supabase_admin;

--
-- Name: reject_payment_proof(uuid, text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.reject_payment_proof(p_proof_id uuid, p_reason text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    proof public.payment_proofs := private.pending_repayment_proof(p_proof_id);
begin
    update public.payment_proofs set status = 'rejected', reject_reason = p_reason where id = proof.id;
end
$$;


ALTER FUNCTION public.reject_payment_proof(p_proof_id uuid, p_reason text) OWNER TO supabase_admin;

--
-- Name: remove_customer(uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.remove_customer(p_customer_id uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    m public.shop_customers;
begin
    m := private.lock_membership(shop, p_customer_id);
    if private.balance(shop, p_customer_id) > 0 then
        raise exception 'has_debt' using errcode = 'KR001';
    end if;
    if exists (select 1 from public.orders o
                where o.shop_id = shop and o.customer_id = p_customer_id and not o.awaiting_proof
                  and o.status in ('pending', 'accepted', 'preparing', 'ready')) then
        raise exception 'has_pending_orders' using errcode = 'KR001';
    end if;
    -- Order proofs count under their orders above.
    if exists (select 1 from public.payment_proofs pp
                where pp.shop_id = shop and pp.customer_id = p_customer_id
                  and pp.status = 'pending' and pp.type <> 'order') then
        raise exception 'has_pending_payments' using errcode = 'KR001';
    end if;
    update public.shop_customers set is_active = false, credit_enabled = false where id = m.id;
end
$$;


ALTER FUNCTION public.remove_customer(p_customer_id uuid) OWNER TO supabase_admin;

--
-- Name: request_account_deletion(text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.request_account_deletion(p_pin text) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    uid uuid := auth.uid();
    pin text := btrim(p_pin);
    checked jsonb;
begin
    perform private.require_account_writer(true);
    if not private.pin_format_ok(pin) then
        return 'wrong_pin';
    end if;
    checked := private.check_pin(uid, pin, false);
    if checked ? 'error' then
        return case when checked ->> 'error' = 'account_locked' then 'account_locked' else 'wrong_pin' end;
    end if;
    if private.caller_role() = 'customer'
       and exists (select 1 from public.debts d where d.customer_id = uid
                   group by d.shop_id having sum(d.amount) > 0) then
        return 'has_debt';
    end if;
    if exists (select 1 from public.orders o
               where ((o.shop_id = uid and not o.awaiting_proof) or o.customer_id = uid)
                 and o.status in ('pending', 'accepted', 'preparing', 'ready')) then
        return 'has_pending_orders';
    end if;
    insert into private.account_deletions (user_id, requested_at, delete_after)
    values (uid, now(), now() + interval '30 days')
    on conflict (user_id) do update set requested_at = excluded.requested_at,
                                        delete_after = excluded.delete_after;
    return 'ok';
end
$$;


ALTER FUNCTION public.request_account_deletion(p_pin text) OWNER TO supabase_admin;

--
-- Name: request_credit_book(uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.request_credit_book(p_shop_id uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    membership uuid;
begin
    perform private.require_customer();
    membership := private.lock_active_membership(p_shop_id);
    if membership is null then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    if exists (select 1 from public.shop_customers sc where sc.id = membership and sc.credit_enabled)
       or exists (select 1 from public.credit_requests cr
                   where cr.shop_id = p_shop_id and cr.customer_id = auth.uid()
                     and cr.status = 'pending' and coalesce(cr.kind, 'open') = 'open') then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    insert into public.credit_requests (shop_id, customer_id, kind) values (p_shop_id, auth.uid(), 'open');
end
$$;


ALTER FUNCTION public.request_credit_book(p_shop_id uuid) OWNER TO supabase_admin;

--
-- Name: respond_credit_offer(uuid, boolean); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.respond_credit_offer(p_request_id uuid, p_approve boolean) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    offer public.credit_requests;
begin
    perform private.require_customer();
    select * into offer from public.credit_requests cr
     where cr.id = p_request_id and cr.customer_id = auth.uid()
       and cr.kind = 'offer' and cr.status = 'pending'
       for update;
    if offer.id is null then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    if coalesce(p_approve, false) then
        if private.lock_active_membership(offer.shop_id) is null then
            raise exception 'not_member' using errcode = 'KR001';
        end if;
        update public.shop_customers
           set credit_enabled = true, credit_limit = coalesce(offer.offer_limit, 0),
               credit_expiry = offer.offer_expiry
         where shop_id = offer.shop_id and customer_id = auth.uid();
    end if;
    update public.credit_requests
       set status = case when coalesce(p_approve, false) then 'approved' else 'rejected' end,
           resolved_at = now()
     where id = offer.id;
end
$$;


ALTER FUNCTION public.respond_credit_offer(p_request_id uuid, p_approve boolean) OWNER TO supabase_admin;

--
-- Name: respond_debt_request(uuid, boolean); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.respond_debt_request(p_request_id uuid, p_approve boolean) RETURNS uuid
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    request public.debt_requests;
    m public.shop_customers;
begin
    perform private.require_customer();
    select * into request from public.debt_requests dr
     where dr.id = p_request_id and dr.customer_id = auth.uid() and dr.status = 'pending'
       and dr.expires_at > now()
       for update;
    if request.id is null then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    if coalesce(p_approve, false) then
        m := private.lock_membership(request.shop_id, auth.uid());
        if not m.credit_enabled then
            raise exception 'credit_not_allowed' using errcode = 'KR001';
        end if;
        if m.credit_expiry is not null and m.credit_expiry::timestamp < localtimestamp then
            raise exception 'credit_expired' using errcode = 'KR001';
        end if;
        insert into public.debts (customer_id, shop_id, amount, description)
        values (auth.uid(), request.shop_id, request.amount,
                coalesce(nullif(request.description, ''), 'manual_debt'));
    end if;
    update public.debt_requests
       set status = case when coalesce(p_approve, false) then 'approved' else 'rejected' end
     where id = request.id;
    return request.shop_id;
end
$$;


ALTER FUNCTION public.respond_debt_request(p_request_id uuid, p_approve boolean) OWNER TO supabase_admin;

--
-- Name: restore_stock(uuid, numeric, date); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.restore_stock(p_product_id uuid, p_qty numeric, p_expiry date DEFAULT NULL::date) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    p public.products;
    qty numeric := case when private.finite(p_qty) then trim_scale(round(p_qty, 3)) end;
begin
    if qty is null or qty <= 0 then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    if p_expiry < current_date then
        raise exception 'expiry_in_past' using errcode = 'KR001';
    end if;
    select * into p from public.products where id = p_product_id for update;
    if not found or p.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    update public.products
       set stock = stock + qty, created_stock = qty, expiry_date = coalesce(p_expiry, expiry_date)
     where id = p.id;
end
$$;


ALTER FUNCTION public.restore_stock(p_product_id uuid, p_qty numeric, p_expiry date) OWNER TO supabase_admin;

--
-- Name: run_server_function(text, jsonb, jsonb, jsonb, jsonb); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.run_server_function(p_name text, p_body jsonb, p_claims jsonb DEFAULT '{}'::jsonb, p_headers jsonb DEFAULT '{}'::jsonb, p_context jsonb DEFAULT '{}'::jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $_$
declare
    proc text := replace(coalesce(p_name, ''), '-', '_');
    answer jsonb;
begin
    if proc !~ '^[a-z][a-z0-9_]{0,62}$'
       or not exists (select 1 from pg_proc p join pg_namespace n on n.oid = p.pronamespace
                       where n.nspname = 'functions' and p.proname = proc) then
        return private.fn_error('not_found', 404);
    end if;
    p_claims := case when jsonb_typeof(p_claims) = 'object' then p_claims else '{}' end;
    perform set_config('request.jwt.claims', p_claims::text, true);
    -- The older per-claim settings, which the platform's auth.uid(), auth.role() and auth.jwt()
    -- read first when set.
    perform set_config('request.jwt.claim', p_claims::text, true);
    perform set_config('request.jwt.claim.sub', coalesce(p_claims ->> 'sub', ''), true);
    perform set_config('request.jwt.claim.role', coalesce(p_claims ->> 'role', ''), true);
    perform set_config('request.headers',
                       case when jsonb_typeof(p_headers) = 'object' then p_headers else '{}' end::text, true);
    perform set_config('korvani.server_context',
                       case when jsonb_typeof(p_context) = 'object' then p_context else '{}' end::text, true);
    execute format('select functions.%I($1)', proc)
       into answer
      using case when jsonb_typeof(p_body) = 'object' then p_body else '{}' end;
    return answer;
end
$_$;


ALTER FUNCTION public.run_server_function(p_name text, p_body jsonb, p_claims jsonb, p_headers jsonb, p_context jsonb) OWNER TO supabase_admin;

--
-- Name: set_bank_accounts(text, jsonb); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.set_bank_accounts(p_owner_pin text, p_accounts jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    refusal jsonb;
begin
    perform private.require_owner(true);
    if jsonb_typeof(p_accounts) is distinct from 'object' then
        raise exception 'invalid_input' using errcode = 'KR001';
    end if;
    if exists (select 1 from jsonb_each(p_accounts) a
               where a.key not in ('sedad', 'bankily', 'masrafi', 'bimbank', 'click')) then
        raise exception 'invalid_bank' using errcode = 'KR001';
    end if;
    if exists (select 1 from jsonb_each(p_accounts) a where jsonb_typeof(a.value) <> 'string') then
        raise exception 'invalid_input' using errcode = 'KR001';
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


ALTER FUNCTION public.set_bank_accounts(p_owner_pin text, p_accounts jsonb) OWNER TO supabase_admin;

--
-- Name: set_email_notifications(boolean); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.set_email_notifications(p_enabled boolean) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    perform private.require_account_writer(true);
    if p_enabled is null then
        raise exception 'invalid_input' using errcode = 'KR001';
    end if;
    update public.users set email_notifications = p_enabled where id = auth.uid();
end
$$;


ALTER FUNCTION public.set_email_notifications(p_enabled boolean) OWNER TO supabase_admin;

--
-- Name: set_product_stock(uuid, numeric, numeric); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.set_product_stock(p_product_id uuid, p_expected numeric, p_stock numeric) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    p public.products;
    seen numeric := case when private.finite(p_expected) then trim_scale(round(p_expected, 3)) end;
    wanted numeric := case when private.finite(p_stock) then trim_scale(round(p_stock, 3)) end;
begin
    if seen is null or wanted is null or wanted < 0 then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    -- Locked first: a sale waits for this change or this change sees the sale.
    select * into p from public.products where id = p_product_id for update;
    if not found or p.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if p.stock <> seen then
        raise exception 'stock_changed' using errcode = 'KR001';
    end if;
    update public.products set stock = wanted where id = p.id;
end
$$;


ALTER FUNCTION public.set_product_stock(p_product_id uuid, p_expected numeric, p_stock numeric) OWNER TO supabase_admin;

--
-- Name: set_staff_pin(text, text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.set_staff_pin(p_owner_pin text, p_staff_pin text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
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
       set staff_pin_hash = private.hash_secret(p_staff_pin), updated_at = now()
     where user_id = auth.uid();
    perform private.end_staff_sessions(auth.uid());
    return null;
end
$$;


ALTER FUNCTION public.set_staff_pin(p_owner_pin text, p_staff_pin text) OWNER TO supabase_admin;

--
-- Name: settle_debt(uuid, numeric, text, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.settle_debt(p_customer_id uuid, p_amount numeric, p_description text DEFAULT NULL::text, p_request_key uuid DEFAULT NULL::uuid) RETURNS numeric
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    first jsonb;
    m public.shop_customers;
    paid numeric := case when private.finite(p_amount) then trim_scale(round(p_amount, 2)) end;
    owed numeric;
    deducted numeric;
begin
    first := private.request_replay('settle_debt', p_request_key,
                                    jsonb_build_object('customer', p_customer_id, 'amount', p_amount,
                                                       'description', p_description));
    if first is not null then
        return (first #>> '{}')::numeric;
    end if;
    -- The membership lock keeps two repayments from deducting the same balance.
    m := private.lock_membership(shop, p_customer_id);
    if paid is null or paid <= 0 then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    owed := private.balance(shop, p_customer_id);
    deducted := least(paid, greatest(owed, 0));
    if deducted > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (p_customer_id, shop, -deducted,
                coalesce(nullif(btrim(p_description), ''), 'manual_payment'));
    end if;
    perform private.request_result(p_request_key, to_jsonb(deducted));
    return deducted;
end
$$;


ALTER FUNCTION public.settle_debt(p_customer_id uuid, p_amount numeric, p_description text, p_request_key uuid) OWNER TO supabase_admin;

--
-- Name: shop_client_figures(uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_client_figures(p_shop_id uuid) RETURNS json
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select coalesce(json_agg(json_build_object('customer_id', f.customer_id, 'orders', f.orders,
                                               'owed', f.owed, 'repaid', f.repaid, 'entries', f.entries)),
                    '[]'::json)
      from private.shop_client_figures f
     where f.shop_id = p_shop_id and p_shop_id = auth.uid() and (f.orders <> 0 or f.entries <> 0);
$$;


ALTER FUNCTION public.shop_client_figures(p_shop_id uuid) OWNER TO supabase_admin;

--
-- Name: shop_client_figures_of(uuid, uuid[]); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_client_figures_of(p_shop_id uuid, p_customer_ids uuid[]) RETURNS json
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
begin
    if cardinality(p_customer_ids) > 1000 then
        raise exception 'input_too_long' using errcode = 'KR001';
    end if;
    return (select coalesce(json_agg(json_build_object('customer_id', f.customer_id, 'orders', f.orders,
                                                       'owed', f.owed, 'repaid', f.repaid, 'entries', f.entries)),
                            '[]'::json)
              from private.shop_client_figures f
             where f.shop_id = p_shop_id and p_shop_id = auth.uid() and f.customer_id = any(p_customer_ids)
               and (f.orders <> 0 or f.entries <> 0));
end
$$;


ALTER FUNCTION public.shop_client_figures_of(p_shop_id uuid, p_customer_ids uuid[]) OWNER TO supabase_admin;

--
-- Name: shop_clients_seen_since(timestamp with time zone); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_clients_seen_since(p_since timestamp with time zone) RETURNS TABLE(customer_id uuid, last_seen timestamp with time zone)
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
begin
    if p_since is null then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    return query
        select c.customer_id, u.last_seen
          from public.shop_customers c
          join public.users u on u.id = c.customer_id
         where c.shop_id = shop and c.is_active and u.last_seen >= p_since;
end
$$;


ALTER FUNCTION public.shop_clients_seen_since(p_since timestamp with time zone) OWNER TO supabase_admin;

--
-- Name: shop_completed_orders_total(timestamp with time zone, timestamp with time zone); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_completed_orders_total(p_start timestamp with time zone DEFAULT NULL::timestamp with time zone, p_end timestamp with time zone DEFAULT NULL::timestamp with time zone) RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    select private.completed_total_between(private.shop_caller(), p_start, p_end)::text;
$$;


ALTER FUNCTION public.shop_completed_orders_total(p_start timestamp with time zone, p_end timestamp with time zone) OWNER TO supabase_admin;

--
-- Name: shop_conversations_page(uuid, timestamp with time zone, timestamp with time zone, uuid, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_conversations_page(p_shop_id uuid, p_since timestamp with time zone, p_before_at timestamp with time zone DEFAULT NULL::timestamp with time zone, p_before_id uuid DEFAULT NULL::uuid, p_limit integer DEFAULT 50) RETURNS json
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $$
declare
    v_at timestamptz := coalesce(p_before_at, 'infinity'::timestamptz);
    v_id uuid := coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid);
    v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
begin
    return (
        select coalesce(json_agg(to_jsonb(m) || jsonb_build_object('users',
                            case when u.id is null then null
                                 else jsonb_build_object('name', u.name, 'photo_url', u.photo_url) end)
                        order by m.created_at desc, m.id desc), '[]'::json)
          from (select * from public.messages m
                 where m.shop_id = p_shop_id and m.created_at >= p_since
                   and (m.created_at, m.id) < (v_at, v_id)
                   and not exists (select 1 from public.messages n
                                    where n.shop_id = m.shop_id and n.customer_id = m.customer_id
                                      and (n.created_at, n.id) > (m.created_at, m.id))
                 order by m.created_at desc, m.id desc
                 limit v_limit) m
          left join public.users u on u.id = m.customer_id);
end;
$$;


ALTER FUNCTION public.shop_conversations_page(p_shop_id uuid, p_since timestamp with time zone, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) OWNER TO supabase_admin;

--
-- Name: shop_debt_period_sums(uuid, timestamp with time zone, timestamp with time zone); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_debt_period_sums(p_shop_id uuid, p_start timestamp with time zone, p_end timestamp with time zone) RETURNS json
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select json_build_object(
        'clients', (select coalesce(json_agg(json_build_object(
                                'customer_id', s.customer_id, 'owed', s.owed, 'repaid', s.repaid,
                                'entries', s.entries)), '[]'::json)
                      from (select d.customer_id,
                                   coalesce(sum(d.amount) filter (where d.amount > 0), 0) as owed,
                                   coalesce(-sum(d.amount) filter (where d.amount < 0), 0) as repaid,
                                   count(*) as entries
                              from public.debts d
                             where d.shop_id = p_shop_id and d.created_at between p_start and p_end
                             group by d.customer_id) s),
        'offline', (select coalesce(json_agg(json_build_object(
                                'offline_customer_id', s.offline_customer_id, 'owed', s.owed,
                                'repaid', s.repaid, 'entries', s.entries)), '[]'::json)
                      from (select d.offline_customer_id,
                                   coalesce(sum(d.amount) filter (where d.amount > 0), 0) as owed,
                                   coalesce(-sum(d.amount) filter (where d.amount < 0), 0) as repaid,
                                   count(*) as entries
                              from public.offline_debts d
                             where d.shop_id = p_shop_id and d.created_at between p_start and p_end
                             group by d.offline_customer_id) s));
$$;


ALTER FUNCTION public.shop_debt_period_sums(p_shop_id uuid, p_start timestamp with time zone, p_end timestamp with time zone) OWNER TO supabase_admin;

--
-- Name: shop_expense_sums(uuid, date, date); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_expense_sums(p_shop_id uuid, p_from date DEFAULT NULL::date, p_to date DEFAULT NULL::date) RETURNS json
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    with d as (
        select d.* from private.shop_expense_days d
         where d.shop_id = p_shop_id and p_shop_id = private.shop_caller()
           and (p_from is null or d.day >= p_from) and (p_to is null or d.day <= p_to)),
    c as (select category, sum(total) as total from d group by category),
    k as (select distinct on (category) category, day, latest_at, latest_id
            from d order by category, day desc, latest_at desc, latest_id desc)
    select json_build_object(
        'total', (select coalesce(sum(total), 0) from c),
        'categories', (select coalesce(json_agg(json_build_object('category', c.category, 'total', c.total)
                                                order by c.total desc, k.day desc, k.latest_at desc,
                                                         k.latest_id desc), '[]'::json)
                         from c join k using (category)));
$$;


ALTER FUNCTION public.shop_expense_sums(p_shop_id uuid, p_from date, p_to date) OWNER TO supabase_admin;

--
-- Name: shop_expenses_page(uuid, date, date, boolean, date, timestamp with time zone, uuid, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_expenses_page(p_shop_id uuid, p_from date DEFAULT NULL::date, p_to date DEFAULT NULL::date, p_archived boolean DEFAULT false, p_before_day date DEFAULT NULL::date, p_before_at timestamp with time zone DEFAULT NULL::timestamp with time zone, p_before_id uuid DEFAULT NULL::uuid, p_limit integer DEFAULT 50) RETURNS json
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $$
declare
    v_from date := coalesce(p_from, '-infinity'::date);
    v_to date := coalesce(p_to, 'infinity'::date);
    v_archived boolean := coalesce(p_archived, false);
    v_day date := coalesce(p_before_day, 'infinity'::date);
    v_at timestamptz := coalesce(p_before_at, 'infinity'::timestamptz);
    v_id uuid := coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid);
    v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
begin
    return (
        select coalesce(json_agg(to_json(e) order by e.expense_date desc, e.created_at desc, e.id desc),
                        '[]'::json)
          from (select * from public.shop_expenses e
                 where e.shop_id = p_shop_id and not e.is_deleted and e.is_archived = v_archived
                   and e.expense_date between v_from and v_to
                   and (e.expense_date, e.created_at, e.id) < (v_day, v_at, v_id)
                 order by e.expense_date desc, e.created_at desc, e.id desc
                 limit v_limit) e);
end;
$$;


ALTER FUNCTION public.shop_expenses_page(p_shop_id uuid, p_from date, p_to date, p_archived boolean, p_before_day date, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) OWNER TO supabase_admin;

--
-- Name: shop_finance_summaries(uuid, json); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_finance_summaries(p_shop_id uuid, p_periods json) RETURNS json
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    -- Another shop's figures are all zero: no row matches a null shop.
    shop uuid := case when p_shop_id = private.shop_caller() then p_shop_id end;
    period json;
    answer json[] := '{}';
    p_from timestamptz;
    p_before timestamptz;
    first_day date;
    last_day date;
    sales record;
    expenses numeric;
    losses numeric;
    added numeric;
    settled numeric;
begin
    if json_typeof(p_periods) is distinct from 'array' then
        raise exception 'invalid_period' using errcode = '22023';
    end if;
    if json_array_length(p_periods) > 400 then
        raise exception 'input_too_long' using errcode = 'KR001';
    end if;
    for period in select * from json_array_elements(p_periods) loop
        p_from := (period ->> 'from')::timestamptz;
        p_before := (period ->> 'before')::timestamptz;
        first_day := (period ->> 'first_day')::date;
        last_day := (period ->> 'last_day')::date;
        select * into sales from private.sales_between(shop, p_from, p_before);
        select coalesce(sum(d.total), 0) into expenses
          from private.shop_expense_days d
         where d.shop_id = shop and (first_day is null or d.day >= first_day)
           and (last_day is null or d.day <= last_day);
        select coalesce(sum(d.total), 0) into losses
          from private.shop_loss_days d
         where d.shop_id = shop and (first_day is null or d.day >= first_day)
           and (last_day is null or d.day <= last_day);
        select coalesce(sum(x.amount) filter (where x.amount >= 0), 0),
               coalesce(-sum(x.amount) filter (where x.amount < 0
                                                 and coalesce(x.description, '') not like 'order\_%'), 0)
          into added, settled
          from (select d.amount, d.description from public.debts d
                 where d.shop_id = shop
                   and (p_from is null or d.created_at >= p_from)
                   and (p_before is null or d.created_at < p_before)
                union all
                select d.amount, d.description from public.offline_debts d
                 where d.shop_id = shop and (p_from is null or d.created_at >= p_from)
                   and (p_before is null or d.created_at < p_before)) x;
        answer := answer || json_build_object(
            'revenue', sales.revenue, 'completed_orders', sales.completed, 'credit', sales.credit,
            'gross_profit', sales.profit, 'expenses', expenses, 'inventory_loss', losses,
            'debt_added', added, 'debt_settled', settled);
    end loop;
    return array_to_json(answer);
end
$$;


ALTER FUNCTION public.shop_finance_summaries(p_shop_id uuid, p_periods json) OWNER TO supabase_admin;

--
-- Name: shop_joined_counts(timestamp with time zone[], timestamp with time zone[]); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_joined_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) RETURNS integer[]
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    counts integer[] := '{}';
begin
    perform private.check_spans(p_starts, p_ends);
    for i in 1 .. coalesce(cardinality(p_starts), 0) loop
        counts := counts || (select count(*)::integer from public.shop_customers c
                              where c.shop_id = shop and c.is_active
                                and c.joined_at >= p_starts[i] and c.joined_at < p_ends[i]);
    end loop;
    return counts;
end
$$;


ALTER FUNCTION public.shop_joined_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) OWNER TO supabase_admin;

--
-- Name: shop_live_counters(date, timestamp with time zone, timestamp with time zone); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_live_counters(p_today date, p_orders_seen timestamp with time zone, p_debts_seen timestamp with time zone) RETURNS json
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    clients json;
    proofs json;
    stock json;
begin
    if p_today is null then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    select json_build_object(
               'clients', count(*),
               'in_debt', count(*) filter (where f.entries > 0 and f.owed - f.repaid > 0),
               'settled', count(*) filter (where f.entries > 0 and f.owed - f.repaid <= 0),
               'owed', coalesce(sum(greatest(f.owed - f.repaid, 0)) filter (where f.entries > 0), 0))
      into clients
      from public.shop_customers c
      left join private.shop_client_figures f on f.shop_id = c.shop_id and f.customer_id = c.customer_id
     where c.shop_id = shop and c.is_active;

    select json_build_object(
               'repayments', count(*),
               'new_repayments', count(*) filter (where p.created_at > coalesce(p_debts_seen, '-infinity')))
      into proofs
      from public.payment_proofs p
     where p.shop_id = shop and p.status = 'pending' and p.type <> 'order';

    select json_build_object(
               'stock_value', coalesce(sum(p.stock * p.capital_cost) filter (where p.stock > 0), 0),
               'expiring', count(*) filter (where p.stock > 0 and p.expiry_date between p_today and p_today + 7))
      into stock
      from public.products p
     where p.shop_id = shop;

    return json_build_object(
        'clients', clients, 'proofs', proofs, 'stock', stock,
        -- The orders the shop sees: not those waiting for their receipt.
        'new_orders', (select count(*) from public.orders o
                        where o.shop_id = shop and not o.is_archived and not o.awaiting_proof
                          and o.status = 'pending'
                          and o.created_at > coalesce(p_orders_seen, '-infinity')));
end
$$;


ALTER FUNCTION public.shop_live_counters(p_today date, p_orders_seen timestamp with time zone, p_debts_seen timestamp with time zone) OWNER TO supabase_admin;

--
-- Name: shop_loss_sums(uuid, date, date); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_loss_sums(p_shop_id uuid, p_from date DEFAULT NULL::date, p_to date DEFAULT NULL::date) RETURNS json
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
    with d as (
        select d.* from private.shop_loss_days d
         where d.shop_id = p_shop_id and p_shop_id = private.shop_caller()
           and (p_from is null or d.day >= p_from) and (p_to is null or d.day <= p_to)),
    kept as (select * from d where reason <> 'expiry'),
    r as (select reason, sum(total) as total from kept group by reason),
    rk as (select distinct on (reason) reason, day, latest_at, latest_id
             from kept order by reason, day desc, latest_at desc, latest_id desc),
    p as (select product_name, sum(total) as total from kept group by product_name),
    pk as (select distinct on (product_name) product_name, day, latest_at, latest_id
             from kept order by product_name, day desc, latest_at desc, latest_id desc),
    top as (select p.product_name, p.total, pk.day, pk.latest_at, pk.latest_id
              from p join pk using (product_name)
             order by p.total desc, pk.day desc, pk.latest_at desc, pk.latest_id desc
             limit 5)
    select json_build_object(
        'total', (select coalesce(sum(total), 0) from kept),
        'expiry_total', (select coalesce(sum(total), 0) from d where reason = 'expiry'),
        'reasons', (select coalesce(json_agg(json_build_object('reason', r.reason, 'total', r.total)
                                             order by r.total desc, rk.day desc, rk.latest_at desc,
                                                      rk.latest_id desc), '[]'::json)
                      from r join rk using (reason)),
        'products', (select coalesce(json_agg(json_build_object('name', product_name, 'total', total)
                                              order by total desc, day desc, latest_at desc, latest_id desc),
                                     '[]'::json)
                       from top));
$$;


ALTER FUNCTION public.shop_loss_sums(p_shop_id uuid, p_from date, p_to date) OWNER TO supabase_admin;

--
-- Name: shop_losses_page(uuid, boolean, date, date, boolean, date, timestamp with time zone, uuid, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_losses_page(p_shop_id uuid, p_expiry boolean DEFAULT false, p_from date DEFAULT NULL::date, p_to date DEFAULT NULL::date, p_archived boolean DEFAULT false, p_before_day date DEFAULT NULL::date, p_before_at timestamp with time zone DEFAULT NULL::timestamp with time zone, p_before_id uuid DEFAULT NULL::uuid, p_limit integer DEFAULT 50) RETURNS json
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $$
declare
    v_expiry boolean := coalesce(p_expiry, false);
    v_from date := coalesce(p_from, '-infinity'::date);
    v_to date := coalesce(p_to, 'infinity'::date);
    v_archived boolean := coalesce(p_archived, false);
    v_day date := coalesce(p_before_day, 'infinity'::date);
    v_at timestamptz := coalesce(p_before_at, 'infinity'::timestamptz);
    v_id uuid := coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid);
    v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
begin
    return (
        select coalesce(json_agg(to_json(l) order by l.loss_date desc, l.created_at desc, l.id desc),
                        '[]'::json)
          from (select * from public.inventory_losses l
                 where l.shop_id = p_shop_id and not l.is_deleted and l.is_archived = v_archived
                   and (l.reason = 'expiry') = v_expiry
                   and l.loss_date between v_from and v_to
                   and (l.loss_date, l.created_at, l.id) < (v_day, v_at, v_id)
                 order by l.loss_date desc, l.created_at desc, l.id desc
                 limit v_limit) l);
end;
$$;


ALTER FUNCTION public.shop_losses_page(p_shop_id uuid, p_expiry boolean, p_from date, p_to date, p_archived boolean, p_before_day date, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) OWNER TO supabase_admin;

--
-- Name: shop_order_counts(timestamp with time zone[], timestamp with time zone[]); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_order_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) RETURNS integer[]
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    counts integer[] := '{}';
begin
    perform private.check_spans(p_starts, p_ends);
    for i in 1 .. coalesce(cardinality(p_starts), 0) loop
        counts := counts || private.order_count_between(shop, p_starts[i], p_ends[i]);
    end loop;
    return counts;
end
$$;


ALTER FUNCTION public.shop_order_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) OWNER TO supabase_admin;

--
-- Name: shop_payment_proofs_page(uuid, text, timestamp with time zone, uuid, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_payment_proofs_page(p_shop_id uuid, p_status text DEFAULT NULL::text, p_before_at timestamp with time zone DEFAULT NULL::timestamp with time zone, p_before_id uuid DEFAULT NULL::uuid, p_limit integer DEFAULT 50) RETURNS json
    LANGUAGE plpgsql STABLE
    SET search_path TO ''
    AS $$
declare
    v_at timestamptz := coalesce(p_before_at, 'infinity'::timestamptz);
    v_id uuid := coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid);
    v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
begin
    if p_status is null then
        return (
            select coalesce(json_agg(to_jsonb(p) || jsonb_build_object('users',
                                case when u.id is null then null
                                     else jsonb_build_object('name', u.name, 'photo_url', u.photo_url) end)
                            order by p.created_at desc, p.id desc), '[]'::json)
              from (select * from public.payment_proofs p
                     where p.shop_id = p_shop_id and p.type <> 'order'
                       and (p.created_at, p.id) < (v_at, v_id)
                     order by p.created_at desc, p.id desc
                     limit v_limit) p
              left join public.users u on u.id = p.customer_id);
    end if;
    return (
        select coalesce(json_agg(to_jsonb(p) || jsonb_build_object('users',
                            case when u.id is null then null
                                 else jsonb_build_object('name', u.name, 'photo_url', u.photo_url) end)
                        order by p.created_at desc, p.id desc), '[]'::json)
          from (select * from public.payment_proofs p
                 where p.shop_id = p_shop_id and p.type <> 'order' and p.status = p_status
                   and (p.created_at, p.id) < (v_at, v_id)
                 order by p.created_at desc, p.id desc
                 limit v_limit) p
          left join public.users u on u.id = p.customer_id);
end;
$$;


ALTER FUNCTION public.shop_payment_proofs_page(p_shop_id uuid, p_status text, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) OWNER TO supabase_admin;

--
-- Name: shop_return_order(uuid, text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.shop_return_order(p_order_id uuid, p_reason text) RETURNS text
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    -- An order waiting for its receipt is not there for its shop.
    if not found or o.shop_id is distinct from shop or o.awaiting_proof then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if o.status not in ('accepted', 'preparing', 'ready') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    update public.orders set status = 'withdrawn', cancel_reason = nullif(btrim(p_reason), '')
     where id = o.id;
    return o.customer_id::text;
end
$$;


ALTER FUNCTION public.shop_return_order(p_order_id uuid, p_reason text) OWNER TO supabase_admin;

--
-- Name: storage_removals_claim(integer, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.storage_removals_claim(p_limit integer DEFAULT 100, p_lease_seconds integer DEFAULT 120) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    taken constant uuid := gen_random_uuid();
    claimed jsonb;
begin
    with due as (
        select r.bucket_id, r.name
          from private.storage_removals r
         where r.next_attempt_at <= now() and (r.leased_until is null or r.leased_until <= now())
         order by r.next_attempt_at, r.queued_at, r.bucket_id, r.name
         limit greatest(1, least(coalesce(p_limit, 100), 500))
           for update skip locked
    ), held as (
        update private.storage_removals r
           set lease = taken,
               leased_until = now() + make_interval(
                   secs => greatest(30, least(coalesce(p_lease_seconds, 120), 600)))
          from due
         where r.bucket_id = due.bucket_id and r.name = due.name
        returning r.bucket_id, r.name
    )
    select coalesce(jsonb_agg(jsonb_build_object('bucket', h.bucket_id, 'name', h.name)
                              order by h.bucket_id, h.name), '[]')
      into claimed
      from held h;
    return jsonb_build_object('lease', taken, 'objects', claimed);
end
$$;


ALTER FUNCTION public.storage_removals_claim(p_limit integer, p_lease_seconds integer) OWNER TO supabase_admin;

--
-- Name: storage_removals_done(uuid, jsonb); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.storage_removals_done(p_lease uuid, p_objects jsonb) RETURNS integer
    LANGUAGE sql SECURITY DEFINER
    SET search_path TO ''
    AS $$
    with gone as (
        delete from private.storage_removals r
         using jsonb_to_recordset(coalesce(p_objects, '[]')) as o(bucket text, name text)
         where r.lease = p_lease and r.bucket_id = o.bucket and r.name = o.name
        returning 1
    )
    select count(*)::integer from gone;
$$;


ALTER FUNCTION public.storage_removals_done(p_lease uuid, p_objects jsonb) OWNER TO supabase_admin;

--
-- Name: storage_removals_failed(uuid, jsonb, text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.storage_removals_failed(p_lease uuid, p_objects jsonb, p_answer text) RETURNS integer
    LANGUAGE sql SECURITY DEFINER
    SET search_path TO ''
    AS $$
    with later as (
        update private.storage_removals r
           set attempts = r.attempts + 1,
               next_attempt_at = now() + interval '1 minute' * least(power(2, least(r.attempts, 6)), 60),
               last_error = left(coalesce(nullif(btrim(p_answer), ''), 'no answer'), 500),
               lease = null, leased_until = null
          from jsonb_to_recordset(coalesce(p_objects, '[]')) as o(bucket text, name text)
         where r.lease = p_lease and r.bucket_id = o.bucket and r.name = o.name
        returning 1
    )
    select count(*)::integer from later;
$$;


ALTER FUNCTION public.storage_removals_failed(p_lease uuid, p_objects jsonb, p_answer text) OWNER TO supabase_admin;

--
-- Name: submit_payment_proof(uuid, uuid, text, text, text, text, numeric, uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.submit_payment_proof(p_shop_id uuid, p_order_id uuid, p_type text, p_bank text, p_bank_phone text, p_image_url text, p_amount numeric, p_request_key uuid DEFAULT NULL::uuid) RETURNS text
    LANGUAGE plpgsql
    SET search_path TO ''
    AS $$
declare
    first jsonb;
    new_id uuid;
begin
    if auth.uid() is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    first := private.request_replay('submit_payment_proof', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'order', p_order_id, 'type', p_type,
                                                       'bank', p_bank, 'bank_phone', p_bank_phone,
                                                       'amount', p_amount));
    if first is not null then
        return first #>> '{}';
    end if;
    insert into public.payment_proofs (shop_id, customer_id, order_id, type, bank, bank_phone, image_url, amount)
    values (p_shop_id, auth.uid(), p_order_id, p_type, p_bank, p_bank_phone, p_image_url, p_amount)
    returning id into new_id;
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$$;


ALTER FUNCTION public.submit_payment_proof(p_shop_id uuid, p_order_id uuid, p_type text, p_bank text, p_bank_phone text, p_image_url text, p_amount numeric, p_request_key uuid) OWNER TO supabase_admin;

--
-- Name: top_customers_by_purchases(date, date, text, text, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.top_customers_by_purchases(p_from date, p_to date, p_payment text DEFAULT 'all'::text, p_kind text DEFAULT 'all'::text, p_limit integer DEFAULT 50) RETURNS json
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select public.top_customers_by_purchases(p_from::timestamptz, (p_to + 1)::timestamptz,
                                             p_payment, p_kind, p_limit);
$$;


ALTER FUNCTION public.top_customers_by_purchases(p_from date, p_to date, p_payment text, p_kind text, p_limit integer) OWNER TO supabase_admin;

--
-- Name: top_customers_by_purchases(timestamp with time zone, timestamp with time zone, text, text, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.top_customers_by_purchases(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text DEFAULT 'all'::text, p_kind text DEFAULT 'all'::text, p_limit integer DEFAULT 50) RETURNS json
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    result json;
begin
    perform private.ranking_payment_checked(p_payment);
    if p_kind is null or p_kind not in ('all', 'online', 'offline') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    with sums as (
        select o.customer_id, o.offline_customer_id,
               sum(o.total) as total_purchases, count(*) as orders_count
          from private.ranking_orders_between(shop, p_start, p_end, p_payment) o
         where (o.customer_id is not null and p_kind in ('all', 'online'))
            or (o.offline_customer_id is not null and p_kind in ('all', 'offline'))
         group by o.customer_id, o.offline_customer_id
    ), placed as (
        -- Names only break ties: a row of the list has fewer than p_limit rows ahead of it.
        select s.*, rank() over (order by s.total_purchases desc, s.orders_count desc) as place
          from sums s
    ), ranked as (
        select s.customer_id, s.offline_customer_id,
               coalesce(u.name, oc.name, '') as customer_name, u.photo_url,
               s.customer_id is null as is_offline, s.total_purchases, s.orders_count
          from placed s
          left join public.users u on u.id = s.customer_id
          left join public.offline_customers oc on oc.id = s.offline_customer_id
         where s.place <= least(greatest(coalesce(p_limit, 50), 1), 200)
         order by s.total_purchases desc, s.orders_count desc, customer_name
         limit least(greatest(coalesce(p_limit, 50), 1), 200)
    )
    select coalesce(json_agg(json_build_object(
               'customer_id', r.customer_id, 'offline_customer_id', r.offline_customer_id,
               'customer_name', r.customer_name, 'photo_url', r.photo_url, 'is_offline', r.is_offline,
               'total_purchases', r.total_purchases, 'orders_count', r.orders_count)
               order by r.total_purchases desc, r.orders_count desc, r.customer_name), '[]'::json)
      into result from ranked r;
    return result;
end
$$;


ALTER FUNCTION public.top_customers_by_purchases(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text, p_kind text, p_limit integer) OWNER TO supabase_admin;

--
-- Name: top_products_by_sales(date, date, text, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.top_products_by_sales(p_from date, p_to date, p_payment text DEFAULT 'all'::text, p_limit integer DEFAULT 50) RETURNS json
    LANGUAGE sql STABLE
    SET search_path TO ''
    AS $$
    select public.top_products_by_sales(p_from::timestamptz, (p_to + 1)::timestamptz, p_payment, p_limit);
$$;


ALTER FUNCTION public.top_products_by_sales(p_from date, p_to date, p_payment text, p_limit integer) OWNER TO supabase_admin;

--
-- Name: top_products_by_sales(timestamp with time zone, timestamp with time zone, text, integer); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.top_products_by_sales(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text DEFAULT 'all'::text, p_limit integer DEFAULT 50) RETURNS json
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    first_day timestamptz := private.day_start_after(p_start);
    last_day timestamptz := private.day_start_before(p_end);
    result json;
begin
    perform private.ranking_payment_checked(p_payment);
    if first_day >= last_day then
        -- No whole day: every order from its lines.
        first_day := coalesce(p_end, 'infinity');
        last_day := first_day;
    end if;
    with kept as (
        select d.product_id, d.sold_name_ar, d.sold_name_fr, d.photo_url, d.quantity, d.amount, d.orders
          from private.shop_product_days d
         where d.shop_id = shop
           and d.day >= (first_day at time zone 'UTC')::date and d.day < (last_day at time zone 'UTC')::date
           and (p_payment = 'all' or d.on_credit = (p_payment = 'credit'))
        union all
        -- Lines of a removed product are grouped by the name they were sold under.
        select i.product_id, case when i.product_id is null then i.product_name_ar end,
               max(i.product_name_fr) filter (where i.product_id is null), max(i.photo_url),
               sum(i.quantity), sum(i.subtotal), count(distinct i.order_id)
          from public.order_items i
         where i.order_id = any (array(
                   select o.id from private.ranking_orders_between(shop, p_start, first_day, p_payment) o
                   union all
                   select o.id from private.ranking_orders_between(shop, last_day, p_end, p_payment) o))
         group by i.product_id, case when i.product_id is null then i.product_name_ar end
    ), sums as (
        select k.product_id, k.sold_name_ar, max(k.sold_name_fr) as sold_name_fr,
               max(k.photo_url) as sold_photo_url, sum(k.quantity) as total_qty, sum(k.amount) as total_amount,
               sum(k.orders) as orders_count
          from kept k
         group by k.product_id, k.sold_name_ar
    ), placed as (
        select s.*, rank() over (order by s.total_amount desc, s.orders_count desc) as place
          from sums s
    ), ranked as (
        select s.product_id,
               coalesce(p.name_ar, s.sold_name_ar, '') as name_ar,
               coalesce(p.name_fr, s.sold_name_fr, '') as name_fr,
               coalesce(p.photo_url, s.sold_photo_url) as photo_url,
               s.total_qty, s.total_amount, s.orders_count
          from placed s
          left join public.products p on p.id = s.product_id
         where s.place <= least(greatest(coalesce(p_limit, 50), 1), 200)
         order by s.total_amount desc, s.orders_count desc, name_ar, name_fr
         limit least(greatest(coalesce(p_limit, 50), 1), 200)
    )
    select coalesce(json_agg(json_build_object(
               'product_id', r.product_id, 'name_ar', r.name_ar, 'name_fr', r.name_fr,
               'photo_url', r.photo_url, 'total_qty', r.total_qty, 'total_amount', r.total_amount,
               'orders_count', r.orders_count)
               order by r.total_amount desc, r.orders_count desc, r.name_ar, r.name_fr), '[]'::json)
      into result from ranked r;
    return result;
end
$$;


ALTER FUNCTION public.top_products_by_sales(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text, p_limit integer) OWNER TO supabase_admin;

--
-- Name: undo_inventory_loss(uuid); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.undo_inventory_loss(p_id uuid) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    shop uuid := private.shop_caller();
    l public.inventory_losses;
begin
    select * into l from public.inventory_losses where id = p_id for update;
    if not found or l.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if l.is_deleted then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    update public.inventory_losses set is_deleted = true where id = l.id;
    update public.products set stock = stock + l.quantity where id = l.product_id;
end
$$;


ALTER FUNCTION public.undo_inventory_loss(p_id uuid) OWNER TO supabase_admin;

--
-- Name: verify_pin(text); Type: FUNCTION; Schema: public; Owner: supabase_admin
--

CREATE FUNCTION public.verify_pin(p_pin text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path TO ''
    AS $$
declare
    uid uuid := auth.uid();
    lock_end timestamptz;
    checked jsonb;
begin
    if uid is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    select s.locked_until into lock_end from private.user_secrets s where s.user_id = uid;
    if lock_end > now() then
        raise exception 'account_locked' using errcode = 'PT423', detail = to_jsonb(lock_end) #>> '{}';
    end if;
    if not private.pin_format_ok(p_pin) then
        return 'false';
    end if;
    checked := private.check_pin(uid, p_pin, false);
    if not checked ? 'error' then
        return 'true';
    end if;
    if checked ->> 'error' = 'account_locked' then
        perform set_config('response.status', '423', true);
        return jsonb_build_object('code', 'PT423', 'message', 'account_locked',
                                  'details', checked ->> 'locked_until', 'hint', null);
    end if;
    return 'false';
end
$$;


ALTER FUNCTION public.verify_pin(p_pin text) OWNER TO supabase_admin;

--
-- Name: filename(text); Type: FUNCTION; Schema: storage; Owner: supabase_admin
--

CREATE FUNCTION storage.filename(name text) RETURNS text
    LANGUAGE sql IMMUTABLE
    AS $$
    SELECT (string_to_array(name, '/'))[array_length(string_to_array(name, '/'), 1)]
$$;


ALTER FUNCTION storage.filename(name text) OWNER TO supabase_admin;

--
-- Name: foldername(text); Type: FUNCTION; Schema: storage; Owner: supabase_admin
--

CREATE FUNCTION storage.foldername(name text) RETURNS text[]
    LANGUAGE sql IMMUTABLE
    AS $$
    SELECT (string_to_array(name, '/'))[1:greatest(array_length(string_to_array(name, '/'), 1) - 1, 0)]
$$;


ALTER FUNCTION storage.foldername(name text) OWNER TO supabase_admin;

--
-- Name: account_deletions; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.account_deletions (
    user_id uuid NOT NULL,
    requested_at timestamp with time zone DEFAULT now() NOT NULL,
    delete_after timestamp with time zone DEFAULT (now() + '30 days'::interval) NOT NULL
);


ALTER TABLE private.account_deletions OWNER TO supabase_admin;

--
-- Name: email_changes; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.email_changes (
    user_id uuid NOT NULL,
    changed_at timestamp with time zone DEFAULT now() NOT NULL
);


ALTER TABLE private.email_changes OWNER TO supabase_admin;

--
-- Name: email_code_sends; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.email_code_sends (
    id bigint NOT NULL,
    user_id uuid NOT NULL,
    address text NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    purpose text DEFAULT 'verify'::text NOT NULL,
    caller text,
    mailed boolean DEFAULT true NOT NULL,
    known_caller boolean DEFAULT false NOT NULL,
    CONSTRAINT email_code_sends_purpose_check CHECK ((purpose = ANY (ARRAY['verify'::text, 'reset'::text])))
);


ALTER TABLE private.email_code_sends OWNER TO supabase_admin;

--
-- Name: email_code_sends_id_seq; Type: SEQUENCE; Schema: private; Owner: supabase_admin
--

CREATE SEQUENCE private.email_code_sends_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1;


ALTER TABLE private.email_code_sends_id_seq OWNER TO supabase_admin;

--
-- Name: email_code_sends_id_seq; Type: SEQUENCE OWNED BY; Schema: private; Owner: supabase_admin
--

ALTER SEQUENCE private.email_code_sends_id_seq OWNED BY private.email_code_sends.id;


--
-- Name: email_codes; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.email_codes (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    user_id uuid NOT NULL,
    purpose text NOT NULL,
    code_hash text NOT NULL,
    email text NOT NULL,
    attempts integer DEFAULT 0 NOT NULL,
    expires_at timestamp with time zone DEFAULT (now() + '00:10:00'::interval) NOT NULL,
    next_resend_at timestamp with time zone DEFAULT (now() + '00:01:00'::interval) NOT NULL,
    consumed_at timestamp with time zone,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    caller text,
    request_hash text,
    CONSTRAINT email_codes_attempts_check CHECK ((attempts >= 0)),
    CONSTRAINT email_codes_purpose_check CHECK ((purpose = ANY (ARRAY['verify'::text, 'reset'::text])))
);


ALTER TABLE private.email_codes OWNER TO supabase_admin;

--
-- Name: mail_outbox; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.mail_outbox (
    id bigint NOT NULL,
    user_id uuid,
    to_address text NOT NULL,
    language text NOT NULL,
    purpose text NOT NULL,
    subject text NOT NULL,
    body text NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    status text DEFAULT 'queued'::text NOT NULL,
    attempts integer DEFAULT 0 NOT NULL,
    next_attempt_at timestamp with time zone DEFAULT now() NOT NULL,
    lease uuid,
    leased_until timestamp with time zone,
    sent_at timestamp with time zone,
    last_error text,
    expires_at timestamp with time zone,
    message_id uuid DEFAULT gen_random_uuid() NOT NULL,
    code_id uuid,
    CONSTRAINT mail_outbox_language_check CHECK ((language = ANY (ARRAY['ar'::text, 'fr'::text]))),
    CONSTRAINT mail_outbox_status_check CHECK ((status = ANY (ARRAY['queued'::text, 'sent'::text, 'failed'::text, 'expired'::text])))
);


ALTER TABLE private.mail_outbox OWNER TO supabase_admin;

--
-- Name: mail_outbox_id_seq; Type: SEQUENCE; Schema: private; Owner: supabase_admin
--

CREATE SEQUENCE private.mail_outbox_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1;


ALTER TABLE private.mail_outbox_id_seq OWNER TO supabase_admin;

--
-- Name: mail_outbox_id_seq; Type: SEQUENCE OWNED BY; Schema: private; Owner: supabase_admin
--

ALTER SEQUENCE private.mail_outbox_id_seq OWNED BY private.mail_outbox.id;


--
-- Name: notify_data_keys; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.notify_data_keys (
    key text NOT NULL
);


ALTER TABLE private.notify_data_keys OWNER TO supabase_admin;

--
-- Name: notify_routes; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.notify_routes (
    recipient_role text NOT NULL,
    route text NOT NULL,
    CONSTRAINT notify_routes_recipient_role_check CHECK ((recipient_role = ANY (ARRAY['shop'::text, 'customer'::text])))
);


ALTER TABLE private.notify_routes OWNER TO supabase_admin;

--
-- Name: notify_types; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.notify_types (
    sender_role text NOT NULL,
    type text NOT NULL,
    membership text NOT NULL,
    CONSTRAINT notify_types_membership_check CHECK ((membership = ANY (ARRAY['any'::text, 'active'::text]))),
    CONSTRAINT notify_types_sender_role_check CHECK ((sender_role = ANY (ARRAY['shop'::text, 'customer'::text])))
);


ALTER TABLE private.notify_types OWNER TO supabase_admin;

--
-- Name: order_stock; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.order_stock (
    order_id uuid NOT NULL,
    taken_at timestamp with time zone DEFAULT now() NOT NULL
);


ALTER TABLE private.order_stock OWNER TO supabase_admin;

--
-- Name: pin_tries; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.pin_tries (
    user_id uuid NOT NULL,
    address text NOT NULL,
    failed integer DEFAULT 0 NOT NULL,
    locked_until timestamp with time zone,
    known_until timestamp with time zone,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT pin_tries_failed_check CHECK ((failed >= 0))
);


ALTER TABLE private.pin_tries OWNER TO supabase_admin;

--
-- Name: rate_counters; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.rate_counters (
    bucket text NOT NULL,
    subject text NOT NULL,
    window_start timestamp with time zone NOT NULL,
    hits integer DEFAULT 0 NOT NULL
);


ALTER TABLE private.rate_counters OWNER TO supabase_admin;

--
-- Name: ratings; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.ratings (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    rater_id uuid NOT NULL,
    kind text NOT NULL,
    target_id uuid NOT NULL,
    stars integer NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT ratings_kind_check CHECK ((kind = ANY (ARRAY['order'::text, 'shop'::text, 'customer'::text]))),
    CONSTRAINT ratings_stars_check CHECK (((stars >= 1) AND (stars <= 5)))
);


ALTER TABLE private.ratings OWNER TO supabase_admin;

--
-- Name: repayments_booked_late; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.repayments_booked_late (
    shop_id uuid NOT NULL,
    customer_id uuid NOT NULL,
    confirmed numeric NOT NULL,
    booked numeric NOT NULL,
    added numeric NOT NULL,
    receipts jsonb NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL
);


ALTER TABLE private.repayments_booked_late OWNER TO supabase_admin;

--
-- Name: request_keys; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.request_keys (
    caller uuid NOT NULL,
    key uuid NOT NULL,
    procedure text NOT NULL,
    args jsonb NOT NULL,
    result jsonb,
    created_at timestamp with time zone DEFAULT now() NOT NULL
);


ALTER TABLE private.request_keys OWNER TO supabase_admin;

--
-- Name: session_marks; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.session_marks (
    session_id uuid NOT NULL,
    user_id uuid NOT NULL,
    mode text NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT session_marks_mode_check CHECK ((mode = 'staff'::text))
);


ALTER TABLE private.session_marks OWNER TO supabase_admin;

--
-- Name: shop_client_figures; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.shop_client_figures (
    shop_id uuid NOT NULL,
    customer_id uuid NOT NULL,
    orders integer DEFAULT 0 NOT NULL,
    owed numeric DEFAULT 0 NOT NULL,
    repaid numeric DEFAULT 0 NOT NULL,
    entries integer DEFAULT 0 NOT NULL
);


ALTER TABLE private.shop_client_figures OWNER TO supabase_admin;

--
-- Name: shop_expense_days; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.shop_expense_days (
    shop_id uuid NOT NULL,
    day date NOT NULL,
    category text NOT NULL,
    total numeric DEFAULT 0 NOT NULL,
    n integer DEFAULT 0 NOT NULL,
    latest_at timestamp with time zone,
    latest_id uuid
);


ALTER TABLE private.shop_expense_days OWNER TO supabase_admin;

--
-- Name: shop_loss_days; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.shop_loss_days (
    shop_id uuid NOT NULL,
    day date NOT NULL,
    reason text NOT NULL,
    product_name text NOT NULL,
    total numeric DEFAULT 0 NOT NULL,
    n integer DEFAULT 0 NOT NULL,
    latest_at timestamp with time zone,
    latest_id uuid
);


ALTER TABLE private.shop_loss_days OWNER TO supabase_admin;

--
-- Name: shop_order_days; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.shop_order_days (
    shop_id uuid NOT NULL,
    day date NOT NULL,
    completed_total numeric DEFAULT 0 NOT NULL,
    counted integer DEFAULT 0 NOT NULL,
    completed integer DEFAULT 0 NOT NULL,
    credit_total numeric DEFAULT 0 NOT NULL,
    profit_total numeric DEFAULT 0 NOT NULL
);


ALTER TABLE private.shop_order_days OWNER TO supabase_admin;

--
-- Name: storage_bases; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.storage_bases (
    base text NOT NULL,
    CONSTRAINT storage_bases_base_check CHECK ((base ~ '^https?://[^/?#@[:space:]]+$'::text))
);


ALTER TABLE private.storage_bases OWNER TO supabase_admin;

--
-- Name: storage_removals; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.storage_removals (
    bucket_id text NOT NULL,
    name text NOT NULL,
    queued_at timestamp with time zone DEFAULT now() NOT NULL,
    attempts integer DEFAULT 0 NOT NULL,
    next_attempt_at timestamp with time zone DEFAULT now() NOT NULL,
    lease uuid,
    leased_until timestamp with time zone,
    last_error text
);


ALTER TABLE private.storage_removals OWNER TO supabase_admin;

--
-- Name: support_requests; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.support_requests (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    username text NOT NULL,
    user_id uuid,
    reason text DEFAULT 'pin_recovery'::text NOT NULL,
    status text DEFAULT 'open'::text NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    closed_at timestamp with time zone,
    CONSTRAINT support_requests_status_check CHECK ((status = ANY (ARRAY['open'::text, 'closed'::text])))
);


ALTER TABLE private.support_requests OWNER TO supabase_admin;

--
-- Name: user_secrets; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.user_secrets (
    user_id uuid NOT NULL,
    pin_hash text NOT NULL,
    staff_pin_hash text,
    failed_attempts integer DEFAULT 0 NOT NULL,
    locked_until timestamp with time zone,
    terms_version text,
    updated_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT user_secrets_failed_attempts_check CHECK ((failed_attempts >= 0))
);


ALTER TABLE private.user_secrets OWNER TO supabase_admin;

--
-- Name: waiting_credit; Type: TABLE; Schema: private; Owner: supabase_admin
--

CREATE TABLE private.waiting_credit (
    id bigint NOT NULL,
    order_id uuid NOT NULL,
    amount numeric NOT NULL,
    description text,
    created_at timestamp with time zone DEFAULT now() NOT NULL
);


ALTER TABLE private.waiting_credit OWNER TO supabase_admin;

--
-- Name: waiting_credit_id_seq; Type: SEQUENCE; Schema: private; Owner: supabase_admin
--

ALTER TABLE private.waiting_credit ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY (
    SEQUENCE NAME private.waiting_credit_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1
);


--
-- Name: app_settings; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.app_settings (
    key text NOT NULL,
    value jsonb DEFAULT '{}'::jsonb NOT NULL,
    CONSTRAINT app_settings_value_check CHECK ((jsonb_typeof(value) = 'object'::text))
);

ALTER TABLE ONLY public.app_settings REPLICA IDENTITY FULL;


ALTER TABLE public.app_settings OWNER TO supabase_admin;

--
-- Name: ban_history; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.ban_history (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    user_id uuid NOT NULL,
    reason text,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    lifted_at timestamp with time zone
);


ALTER TABLE public.ban_history OWNER TO supabase_admin;

--
-- Name: conversation_blocks; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.conversation_blocks (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    customer_id uuid NOT NULL,
    blocked_until timestamp with time zone,
    created_at timestamp with time zone DEFAULT now() NOT NULL
);

ALTER TABLE ONLY public.conversation_blocks REPLICA IDENTITY FULL;


ALTER TABLE public.conversation_blocks OWNER TO supabase_admin;

--
-- Name: customer_logs; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.customer_logs (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    customer_id uuid NOT NULL,
    type text NOT NULL,
    description text,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT customer_logs_description_input_too_long CHECK ((char_length(description) <= 500)),
    CONSTRAINT customer_logs_type_check CHECK ((type = ANY (ARRAY['credit_enabled'::text, 'credit_limit_changed'::text, 'credit_expiry_changed'::text, 'credit_disabled'::text, 'pos_sale'::text])))
);


ALTER TABLE public.customer_logs OWNER TO supabase_admin;

--
-- Name: debt_requests; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.debt_requests (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    customer_id uuid NOT NULL,
    amount numeric NOT NULL,
    description text,
    expires_at timestamp with time zone DEFAULT (now() + '48:00:00'::interval) NOT NULL,
    status text DEFAULT 'pending'::text NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT debt_requests_amount_check CHECK ((amount > (0)::numeric)),
    CONSTRAINT debt_requests_amount_invalid_amount CHECK ((amount <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT debt_requests_description_input_too_long CHECK ((char_length(description) <= 500)),
    CONSTRAINT debt_requests_status_check CHECK ((status = ANY (ARRAY['pending'::text, 'approved'::text, 'rejected'::text])))
);

ALTER TABLE ONLY public.debt_requests REPLICA IDENTITY FULL;


ALTER TABLE public.debt_requests OWNER TO supabase_admin;

--
-- Name: debts; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.debts (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    customer_id uuid NOT NULL,
    shop_id uuid NOT NULL,
    amount numeric NOT NULL,
    description text,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    order_id uuid,
    CONSTRAINT debts_amount_check CHECK ((amount <> (0)::numeric)),
    CONSTRAINT debts_amount_invalid_amount CHECK ((amount <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT debts_description_input_too_long CHECK ((char_length(description) <= 500))
);

ALTER TABLE ONLY public.debts REPLICA IDENTITY FULL;


ALTER TABLE public.debts OWNER TO supabase_admin;

--
-- Name: messages; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.messages (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    customer_id uuid NOT NULL,
    sender_id uuid NOT NULL,
    content text,
    image_url text,
    read_at timestamp with time zone,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    delivered_at timestamp with time zone,
    CONSTRAINT messages_content_input_too_long CHECK ((char_length(content) <= 1000)),
    CONSTRAINT messages_image_url_input_too_long CHECK ((char_length(image_url) <= 1000)),
    CONSTRAINT messages_not_empty CHECK (((NULLIF(content, ''::text) IS NOT NULL) OR (NULLIF(image_url, ''::text) IS NOT NULL)))
);

ALTER TABLE ONLY public.messages REPLICA IDENTITY FULL;


ALTER TABLE public.messages OWNER TO supabase_admin;

--
-- Name: notifications; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.notifications (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    user_id uuid NOT NULL,
    type text DEFAULT 'general'::text NOT NULL,
    title text DEFAULT ''::text NOT NULL,
    body text DEFAULT ''::text NOT NULL,
    data jsonb DEFAULT '{}'::jsonb NOT NULL,
    is_read boolean DEFAULT false NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT notifications_data_check CHECK ((jsonb_typeof(data) = 'object'::text))
);

ALTER TABLE ONLY public.notifications REPLICA IDENTITY FULL;


ALTER TABLE public.notifications OWNER TO supabase_admin;

--
-- Name: offline_customers; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.offline_customers (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    name text NOT NULL,
    phone text,
    credit_enabled boolean DEFAULT true NOT NULL,
    credit_limit numeric DEFAULT 0 NOT NULL,
    credit_expiry date,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT offline_customers_credit_limit_check CHECK ((credit_limit >= (0)::numeric)),
    CONSTRAINT offline_customers_limit_invalid_amount CHECK ((credit_limit <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT offline_customers_name_input_too_long CHECK ((char_length(name) <= 100)),
    CONSTRAINT offline_customers_phone_input_too_long CHECK ((char_length(phone) <= 32))
);

ALTER TABLE ONLY public.offline_customers REPLICA IDENTITY FULL;


ALTER TABLE public.offline_customers OWNER TO supabase_admin;

--
-- Name: offline_debts; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.offline_debts (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    offline_customer_id uuid NOT NULL,
    shop_id uuid NOT NULL,
    amount numeric NOT NULL,
    description text DEFAULT ''::text NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT offline_debts_amount_check CHECK ((amount <> (0)::numeric)),
    CONSTRAINT offline_debts_amount_invalid_amount CHECK ((amount <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT offline_debts_description_input_too_long CHECK ((char_length(description) <= 500))
);


ALTER TABLE public.offline_debts OWNER TO supabase_admin;

--
-- Name: offline_logs; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.offline_logs (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    offline_customer_id uuid NOT NULL,
    shop_id uuid NOT NULL,
    type text NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT offline_logs_type_check CHECK ((type = ANY (ARRAY['credit_enabled'::text, 'credit_disabled'::text])))
);


ALTER TABLE public.offline_logs OWNER TO supabase_admin;

--
-- Name: products; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.products (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    shop_id uuid NOT NULL,
    name_ar text NOT NULL,
    name_fr text NOT NULL,
    price numeric DEFAULT 0 NOT NULL,
    unit_type text DEFAULT 'par_unite'::text NOT NULL,
    stock numeric DEFAULT 0 NOT NULL,
    photo_url text,
    barcode text,
    capital_cost numeric DEFAULT 0 NOT NULL,
    profit numeric DEFAULT 0 NOT NULL,
    discount_active boolean DEFAULT false NOT NULL,
    discount_value numeric DEFAULT 0 NOT NULL,
    debt_banned boolean DEFAULT false NOT NULL,
    sell_by_half boolean DEFAULT false NOT NULL,
    low_stock_threshold integer DEFAULT 0 NOT NULL,
    expiry_date date,
    is_available boolean DEFAULT false NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    created_stock numeric,
    out_of_stock_at timestamp with time zone,
    CONSTRAINT products_barcode_input_too_long CHECK ((char_length(barcode) <= 64)),
    CONSTRAINT products_capital_cost_invalid_amount CHECK (((capital_cost >= (0)::numeric) AND (capital_cost <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric])))),
    CONSTRAINT products_created_stock_invalid_quantity CHECK ((created_stock <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT products_discount_value_invalid_amount CHECK (((discount_value >= (0)::numeric) AND (discount_value <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric])) AND ((NOT discount_active) OR (discount_value <= price)))),
    CONSTRAINT products_name_ar_input_too_long CHECK ((char_length(name_ar) <= 100)),
    CONSTRAINT products_name_fr_input_too_long CHECK ((char_length(name_fr) <= 100)),
    CONSTRAINT products_photo_url_input_too_long CHECK ((char_length(photo_url) <= 1000)),
    CONSTRAINT products_price_invalid_amount CHECK (((price >= (0)::numeric) AND (price <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric])))),
    CONSTRAINT products_profit_invalid_amount CHECK ((profit <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric]))),
    CONSTRAINT products_stock_invalid_quantity CHECK (((stock >= (0)::numeric) AND (stock <> ALL (ARRAY['NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric])))),
    CONSTRAINT products_unit_type_input_too_long CHECK ((char_length(unit_type) <= 32))
);

ALTER TABLE ONLY public.products REPLICA IDENTITY FULL;


ALTER TABLE public.products OWNER TO supabase_admin;

--
-- Name: shop_bank_accounts; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.shop_bank_accounts (
    shop_id uuid NOT NULL,
    bank text NOT NULL,
    number text DEFAULT ''::text NOT NULL,
    CONSTRAINT shop_bank_accounts_bank_check CHECK ((bank = ANY (ARRAY['sedad'::text, 'bankily'::text, 'masrafi'::text, 'bimbank'::text, 'click'::text]))),
    CONSTRAINT shop_bank_accounts_number_input_too_long CHECK ((char_length(number) <= 64))
);


ALTER TABLE public.shop_bank_accounts OWNER TO supabase_admin;

--
-- Name: shop_order_profits; Type: VIEW; Schema: public; Owner: supabase_admin
--

CREATE VIEW public.shop_order_profits WITH (security_barrier='true') AS
 SELECT o.id,
    o.shop_id,
    o.customer_id,
    o.status,
    o.created_at,
    o.total,
    o.credit_amount,
    ( SELECT COALESCE(sum((i.quantity * i.profit)), (0)::numeric) AS "coalesce"
           FROM public.order_items i
          WHERE (i.order_id = o.id)) AS profit
   FROM public.orders o
  WHERE ((o.shop_id = ( SELECT auth.uid() AS uid)) AND (NOT o.awaiting_proof));


ALTER TABLE public.shop_order_profits OWNER TO supabase_admin;

--
-- Name: shop_products; Type: VIEW; Schema: public; Owner: supabase_admin
--

CREATE VIEW public.shop_products WITH (security_barrier='true') AS
 SELECT p.id,
    p.shop_id,
    p.name_ar,
    p.name_fr,
    p.price,
    p.unit_type,
    p.stock,
    p.photo_url,
    p.barcode,
    p.capital_cost,
    p.profit,
    p.discount_active,
    p.discount_value,
    p.debt_banned,
    p.sell_by_half,
    p.low_stock_threshold,
    p.expiry_date,
    p.is_available,
    p.created_at,
    p.created_stock,
    p.out_of_stock_at
   FROM public.products p
  WHERE (p.shop_id = ( SELECT auth.uid() AS uid));


ALTER TABLE public.shop_products OWNER TO supabase_admin;

--
-- Name: shops; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.shops (
    id uuid NOT NULL,
    shop_name text NOT NULL,
    shop_type text DEFAULT 'grocery'::text NOT NULL,
    photo_url text,
    invite_code text DEFAULT private.new_invite_code() NOT NULL,
    is_open boolean DEFAULT false NOT NULL,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    CONSTRAINT shops_invite_code_check CHECK ((invite_code ~ '^KV-[A-Z0-9]{4}-[A-Z0-9]{4}$'::text)),
    CONSTRAINT shops_photo_url_input_too_long CHECK ((char_length(photo_url) <= 1000)),
    CONSTRAINT shops_shop_name_input_too_long CHECK ((char_length(shop_name) <= 100))
);

ALTER TABLE ONLY public.shops REPLICA IDENTITY FULL;


ALTER TABLE public.shops OWNER TO supabase_admin;

--
-- Name: users; Type: TABLE; Schema: public; Owner: supabase_admin
--

CREATE TABLE public.users (
    id uuid NOT NULL,
    username text NOT NULL,
    phone text,
    email text,
    email_verified boolean DEFAULT false NOT NULL,
    role text NOT NULL,
    name text DEFAULT ''::text NOT NULL,
    photo_url text,
    language text DEFAULT 'ar'::text NOT NULL,
    username_changed_at timestamp with time zone,
    is_banned boolean DEFAULT false NOT NULL,
    banned_until timestamp with time zone,
    ban_reason text,
    banned_at timestamp with time zone,
    email_notifications boolean DEFAULT true NOT NULL,
    terms_accepted_at timestamp with time zone,
    user_uid text,
    onboarding_completed boolean DEFAULT false NOT NULL,
    fcm_token text,
    created_at timestamp with time zone DEFAULT now() NOT NULL,
    last_seen timestamp with time zone,
    CONSTRAINT users_fcm_token_input_too_long CHECK ((char_length(fcm_token) <= 4096)),
    CONSTRAINT users_language_check CHECK ((language = ANY (ARRAY['ar'::text, 'fr'::text]))),
    CONSTRAINT users_name_input_too_long CHECK ((char_length(name) <= 100)),
    CONSTRAINT users_phone_input_too_long CHECK ((char_length(phone) <= 32)),
    CONSTRAINT users_photo_url_input_too_long CHECK ((char_length(photo_url) <= 1000)),
    CONSTRAINT users_role_check CHECK ((role = ANY (ARRAY['shop'::text, 'customer'::text]))),
    CONSTRAINT users_username_check CHECK ((username ~ '^[a-z0-9._]{3,20}$'::text))
);

ALTER TABLE ONLY public.users REPLICA IDENTITY FULL;


ALTER TABLE public.users OWNER TO supabase_admin;

--
-- Name: buckets; Type: TABLE; Schema: storage; Owner: supabase_admin
--

CREATE TABLE storage.buckets (
    id text NOT NULL,
    name text NOT NULL,
    public boolean DEFAULT false NOT NULL,
    file_size_limit bigint,
    allowed_mime_types text[]
);


ALTER TABLE storage.buckets OWNER TO supabase_admin;

--
-- Name: objects; Type: TABLE; Schema: storage; Owner: supabase_admin
--

CREATE TABLE storage.objects (
    id uuid DEFAULT gen_random_uuid() NOT NULL,
    bucket_id text,
    name text,
    owner uuid,
    metadata jsonb,
    created_at timestamp with time zone DEFAULT now(),
    updated_at timestamp with time zone DEFAULT now()
);


ALTER TABLE storage.objects OWNER TO supabase_admin;

--
-- Name: email_code_sends id; Type: DEFAULT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.email_code_sends ALTER COLUMN id SET DEFAULT nextval('private.email_code_sends_id_seq'::regclass);


--
-- Name: mail_outbox id; Type: DEFAULT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.mail_outbox ALTER COLUMN id SET DEFAULT nextval('private.mail_outbox_id_seq'::regclass);


--
-- Name: account_deletions account_deletions_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.account_deletions
    ADD CONSTRAINT account_deletions_pkey PRIMARY KEY (user_id);


--
-- Name: email_changes email_changes_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.email_changes
    ADD CONSTRAINT email_changes_pkey PRIMARY KEY (user_id);


--
-- Name: email_code_sends email_code_sends_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.email_code_sends
    ADD CONSTRAINT email_code_sends_pkey PRIMARY KEY (id);


--
-- Name: email_codes email_codes_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.email_codes
    ADD CONSTRAINT email_codes_pkey PRIMARY KEY (id);


--
-- Name: mail_outbox mail_outbox_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.mail_outbox
    ADD CONSTRAINT mail_outbox_pkey PRIMARY KEY (id);


--
-- Name: notify_data_keys notify_data_keys_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.notify_data_keys
    ADD CONSTRAINT notify_data_keys_pkey PRIMARY KEY (key);


--
-- Name: notify_routes notify_routes_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.notify_routes
    ADD CONSTRAINT notify_routes_pkey PRIMARY KEY (recipient_role, route);


--
-- Name: notify_types notify_types_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.notify_types
    ADD CONSTRAINT notify_types_pkey PRIMARY KEY (sender_role, type);


--
-- Name: order_stock order_stock_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.order_stock
    ADD CONSTRAINT order_stock_pkey PRIMARY KEY (order_id);


--
-- Name: pin_tries pin_tries_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.pin_tries
    ADD CONSTRAINT pin_tries_pkey PRIMARY KEY (user_id, address);


--
-- Name: rate_counters rate_counters_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.rate_counters
    ADD CONSTRAINT rate_counters_pkey PRIMARY KEY (bucket, subject, window_start);


--
-- Name: ratings ratings_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.ratings
    ADD CONSTRAINT ratings_pkey PRIMARY KEY (id);


--
-- Name: ratings ratings_rater_id_kind_target_id_key; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.ratings
    ADD CONSTRAINT ratings_rater_id_kind_target_id_key UNIQUE (rater_id, kind, target_id);


--
-- Name: repayments_booked_late repayments_booked_late_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.repayments_booked_late
    ADD CONSTRAINT repayments_booked_late_pkey PRIMARY KEY (shop_id, customer_id, created_at);


--
-- Name: request_keys request_keys_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.request_keys
    ADD CONSTRAINT request_keys_pkey PRIMARY KEY (caller, key);


--
-- Name: session_marks session_marks_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.session_marks
    ADD CONSTRAINT session_marks_pkey PRIMARY KEY (session_id);


--
-- Name: shop_client_figures shop_client_figures_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.shop_client_figures
    ADD CONSTRAINT shop_client_figures_pkey PRIMARY KEY (shop_id, customer_id);


--
-- Name: shop_expense_days shop_expense_days_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.shop_expense_days
    ADD CONSTRAINT shop_expense_days_pkey PRIMARY KEY (shop_id, day, category);


--
-- Name: shop_loss_days shop_loss_days_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.shop_loss_days
    ADD CONSTRAINT shop_loss_days_pkey PRIMARY KEY (shop_id, day, reason, product_name);


--
-- Name: shop_order_days shop_order_days_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.shop_order_days
    ADD CONSTRAINT shop_order_days_pkey PRIMARY KEY (shop_id, day);


--
-- Name: storage_bases storage_bases_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.storage_bases
    ADD CONSTRAINT storage_bases_pkey PRIMARY KEY (base);


--
-- Name: storage_removals storage_removals_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.storage_removals
    ADD CONSTRAINT storage_removals_pkey PRIMARY KEY (bucket_id, name);


--
-- Name: support_requests support_requests_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.support_requests
    ADD CONSTRAINT support_requests_pkey PRIMARY KEY (id);


--
-- Name: user_secrets user_secrets_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.user_secrets
    ADD CONSTRAINT user_secrets_pkey PRIMARY KEY (user_id);


--
-- Name: waiting_credit waiting_credit_pkey; Type: CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.waiting_credit
    ADD CONSTRAINT waiting_credit_pkey PRIMARY KEY (id);


--
-- Name: app_settings app_settings_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.app_settings
    ADD CONSTRAINT app_settings_pkey PRIMARY KEY (key);


--
-- Name: ban_history ban_history_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.ban_history
    ADD CONSTRAINT ban_history_pkey PRIMARY KEY (id);


--
-- Name: conversation_blocks conversation_blocks_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.conversation_blocks
    ADD CONSTRAINT conversation_blocks_pkey PRIMARY KEY (id);


--
-- Name: credit_requests credit_requests_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.credit_requests
    ADD CONSTRAINT credit_requests_pkey PRIMARY KEY (id);


--
-- Name: customer_logs customer_logs_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.customer_logs
    ADD CONSTRAINT customer_logs_pkey PRIMARY KEY (id);


--
-- Name: debt_requests debt_requests_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.debt_requests
    ADD CONSTRAINT debt_requests_pkey PRIMARY KEY (id);


--
-- Name: debts debts_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.debts
    ADD CONSTRAINT debts_pkey PRIMARY KEY (id);


--
-- Name: inventory_losses inventory_losses_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.inventory_losses
    ADD CONSTRAINT inventory_losses_pkey PRIMARY KEY (id);


--
-- Name: messages messages_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.messages
    ADD CONSTRAINT messages_pkey PRIMARY KEY (id);


--
-- Name: notifications notifications_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.notifications
    ADD CONSTRAINT notifications_pkey PRIMARY KEY (id);


--
-- Name: offline_customers offline_customers_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.offline_customers
    ADD CONSTRAINT offline_customers_pkey PRIMARY KEY (id);


--
-- Name: offline_debts offline_debts_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.offline_debts
    ADD CONSTRAINT offline_debts_pkey PRIMARY KEY (id);


--
-- Name: offline_logs offline_logs_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.offline_logs
    ADD CONSTRAINT offline_logs_pkey PRIMARY KEY (id);


--
-- Name: order_items order_items_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.order_items
    ADD CONSTRAINT order_items_pkey PRIMARY KEY (id);


--
-- Name: orders orders_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.orders
    ADD CONSTRAINT orders_pkey PRIMARY KEY (id);


--
-- Name: payment_proofs payment_proofs_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.payment_proofs
    ADD CONSTRAINT payment_proofs_pkey PRIMARY KEY (id);


--
-- Name: products products_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.products
    ADD CONSTRAINT products_pkey PRIMARY KEY (id);


--
-- Name: reports reports_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.reports
    ADD CONSTRAINT reports_pkey PRIMARY KEY (id);


--
-- Name: shop_bank_accounts shop_bank_accounts_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.shop_bank_accounts
    ADD CONSTRAINT shop_bank_accounts_pkey PRIMARY KEY (shop_id, bank);


--
-- Name: shop_customers shop_customers_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.shop_customers
    ADD CONSTRAINT shop_customers_pkey PRIMARY KEY (id);


--
-- Name: shop_expenses shop_expenses_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.shop_expenses
    ADD CONSTRAINT shop_expenses_pkey PRIMARY KEY (id);


--
-- Name: shops shops_invite_code_key; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.shops
    ADD CONSTRAINT shops_invite_code_key UNIQUE (invite_code);


--
-- Name: shops shops_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.shops
    ADD CONSTRAINT shops_pkey PRIMARY KEY (id);


--
-- Name: user_feedback user_feedback_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.user_feedback
    ADD CONSTRAINT user_feedback_pkey PRIMARY KEY (id);


--
-- Name: users users_pkey; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.users
    ADD CONSTRAINT users_pkey PRIMARY KEY (id);


--
-- Name: users users_username_key; Type: CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.users
    ADD CONSTRAINT users_username_key UNIQUE (username);


--
-- Name: buckets buckets_pkey; Type: CONSTRAINT; Schema: storage; Owner: supabase_admin
--

ALTER TABLE ONLY storage.buckets
    ADD CONSTRAINT buckets_pkey PRIMARY KEY (id);


--
-- Name: objects objects_bucket_id_name_key; Type: CONSTRAINT; Schema: storage; Owner: supabase_admin
--

ALTER TABLE ONLY storage.objects
    ADD CONSTRAINT objects_bucket_id_name_key UNIQUE (bucket_id, name);


--
-- Name: objects objects_pkey; Type: CONSTRAINT; Schema: storage; Owner: supabase_admin
--

ALTER TABLE ONLY storage.objects
    ADD CONSTRAINT objects_pkey PRIMARY KEY (id);


--
-- Name: email_code_sends_address_idx; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE INDEX email_code_sends_address_idx ON private.email_code_sends USING btree (address, created_at);


--
-- Name: email_code_sends_user_idx; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE INDEX email_code_sends_user_idx ON private.email_code_sends USING btree (user_id, created_at);


--
-- Name: email_codes_user_purpose_caller_key; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE UNIQUE INDEX email_codes_user_purpose_caller_key ON private.email_codes USING btree (user_id, purpose, COALESCE(caller, ''::text)) WHERE (request_hash IS NULL);


--
-- Name: email_codes_user_purpose_request_key; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE UNIQUE INDEX email_codes_user_purpose_request_key ON private.email_codes USING btree (user_id, purpose, request_hash) WHERE (request_hash IS NOT NULL);


--
-- Name: mail_outbox_code_idx; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE INDEX mail_outbox_code_idx ON private.mail_outbox USING btree (code_id) WHERE (status = 'queued'::text);


--
-- Name: mail_outbox_due_idx; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE INDEX mail_outbox_due_idx ON private.mail_outbox USING btree (next_attempt_at, id) WHERE (status = 'queued'::text);


--
-- Name: mail_outbox_user_idx; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE INDEX mail_outbox_user_idx ON private.mail_outbox USING btree (user_id, created_at);


--
-- Name: ratings_target_idx; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE INDEX ratings_target_idx ON private.ratings USING btree (kind, target_id);


--
-- Name: request_keys_created_idx; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE INDEX request_keys_created_idx ON private.request_keys USING btree (created_at);


--
-- Name: session_marks_user_idx; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE INDEX session_marks_user_idx ON private.session_marks USING btree (user_id);


--
-- Name: shop_product_days_key; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE UNIQUE INDEX shop_product_days_key ON private.shop_product_days USING btree (shop_id, day, on_credit, product_id, sold_name_ar) NULLS NOT DISTINCT;


--
-- Name: storage_removals_due_idx; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE INDEX storage_removals_due_idx ON private.storage_removals USING btree (next_attempt_at, queued_at);


--
-- Name: support_requests_open_key; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE UNIQUE INDEX support_requests_open_key ON private.support_requests USING btree (username, reason) WHERE (status = 'open'::text);


--
-- Name: waiting_credit_order_idx; Type: INDEX; Schema: private; Owner: supabase_admin
--

CREATE INDEX waiting_credit_order_idx ON private.waiting_credit USING btree (order_id);


--
-- Name: ban_history_user_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX ban_history_user_idx ON public.ban_history USING btree (user_id, created_at);


--
-- Name: conversation_blocks_pair_key; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE UNIQUE INDEX conversation_blocks_pair_key ON public.conversation_blocks USING btree (shop_id, customer_id);


--
-- Name: credit_requests_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX credit_requests_customer_idx ON public.credit_requests USING btree (customer_id);


--
-- Name: credit_requests_pair_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX credit_requests_pair_idx ON public.credit_requests USING btree (shop_id, customer_id, status);


--
-- Name: customer_logs_pair_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX customer_logs_pair_idx ON public.customer_logs USING btree (shop_id, customer_id, created_at);


--
-- Name: debt_requests_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX debt_requests_customer_idx ON public.debt_requests USING btree (customer_id);


--
-- Name: debt_requests_shop_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX debt_requests_shop_idx ON public.debt_requests USING btree (shop_id);


--
-- Name: debts_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX debts_customer_idx ON public.debts USING btree (customer_id);


--
-- Name: debts_order_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX debts_order_idx ON public.debts USING btree (order_id) WHERE (order_id IS NOT NULL);


--
-- Name: debts_pair_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX debts_pair_idx ON public.debts USING btree (shop_id, customer_id);


--
-- Name: debts_shop_created_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX debts_shop_created_idx ON public.debts USING btree (shop_id, created_at);


--
-- Name: debts_shop_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX debts_shop_customer_idx ON public.debts USING btree (shop_id, customer_id);


--
-- Name: inventory_losses_page_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX inventory_losses_page_idx ON public.inventory_losses USING btree (shop_id, is_archived, ((reason = 'expiry'::text)), loss_date DESC, created_at DESC, id DESC) WHERE (NOT is_deleted);


--
-- Name: inventory_losses_shop_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX inventory_losses_shop_idx ON public.inventory_losses USING btree (shop_id, loss_date);


--
-- Name: messages_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX messages_customer_idx ON public.messages USING btree (customer_id, created_at);


--
-- Name: messages_image_object_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX messages_image_object_idx ON public.messages USING btree (private.addressed_object(image_url)) WHERE (image_url IS NOT NULL);


--
-- Name: messages_pair_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX messages_pair_idx ON public.messages USING btree (shop_id, customer_id, created_at);


--
-- Name: messages_shop_newest_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX messages_shop_newest_idx ON public.messages USING btree (shop_id, created_at DESC, id DESC);


--
-- Name: notifications_user_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX notifications_user_idx ON public.notifications USING btree (user_id, created_at DESC);


--
-- Name: offline_customers_shop_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX offline_customers_shop_idx ON public.offline_customers USING btree (shop_id);


--
-- Name: offline_debts_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX offline_debts_customer_idx ON public.offline_debts USING btree (offline_customer_id);


--
-- Name: offline_debts_shop_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX offline_debts_shop_idx ON public.offline_debts USING btree (shop_id, created_at);


--
-- Name: offline_logs_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX offline_logs_customer_idx ON public.offline_logs USING btree (offline_customer_id);


--
-- Name: order_items_order_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX order_items_order_idx ON public.order_items USING btree (order_id);


--
-- Name: order_items_photo_object_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX order_items_photo_object_idx ON public.order_items USING btree (private.addressed_object(photo_url)) WHERE (photo_url IS NOT NULL);


--
-- Name: order_items_product_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX order_items_product_idx ON public.order_items USING btree (product_id);


--
-- Name: orders_awaiting_proof_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX orders_awaiting_proof_idx ON public.orders USING btree (COALESCE(awaiting_proof_since, created_at)) WHERE (awaiting_proof AND (status = 'pending'::text));


--
-- Name: orders_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX orders_customer_idx ON public.orders USING btree (customer_id, created_at);


--
-- Name: orders_offline_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX orders_offline_customer_idx ON public.orders USING btree (offline_customer_id);


--
-- Name: orders_shop_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX orders_shop_customer_idx ON public.orders USING btree (shop_id, customer_id);


--
-- Name: orders_shop_history_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX orders_shop_history_idx ON public.orders USING btree (shop_id, created_at DESC, id DESC) WHERE (status = ANY (ARRAY['completed'::text, 'cancelled'::text, 'withdrawn'::text]));


--
-- Name: orders_shop_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX orders_shop_idx ON public.orders USING btree (shop_id, created_at);


--
-- Name: orders_shop_live_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX orders_shop_live_idx ON public.orders USING btree (shop_id, created_at DESC, id DESC) WHERE ((NOT is_archived) AND (status = ANY (ARRAY['pending'::text, 'accepted'::text, 'preparing'::text, 'ready'::text])));


--
-- Name: payment_proofs_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX payment_proofs_customer_idx ON public.payment_proofs USING btree (customer_id);


--
-- Name: payment_proofs_image_object_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX payment_proofs_image_object_idx ON public.payment_proofs USING btree (private.addressed_object(image_url));


--
-- Name: payment_proofs_order_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX payment_proofs_order_idx ON public.payment_proofs USING btree (order_id, created_at DESC) WHERE (order_id IS NOT NULL);


--
-- Name: payment_proofs_shop_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX payment_proofs_shop_idx ON public.payment_proofs USING btree (shop_id, status);


--
-- Name: payment_proofs_shop_newest_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX payment_proofs_shop_newest_idx ON public.payment_proofs USING btree (shop_id, created_at DESC, id DESC);


--
-- Name: payment_proofs_shop_status_newest_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX payment_proofs_shop_status_newest_idx ON public.payment_proofs USING btree (shop_id, status, created_at DESC, id DESC);


--
-- Name: products_barcode_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX products_barcode_idx ON public.products USING btree (shop_id, barcode);


--
-- Name: products_shop_expiry_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX products_shop_expiry_idx ON public.products USING btree (shop_id, expiry_date) WHERE (expiry_date IS NOT NULL);


--
-- Name: products_shop_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX products_shop_idx ON public.products USING btree (shop_id);


--
-- Name: reports_reporter_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX reports_reporter_idx ON public.reports USING btree (reporter_id, created_at);


--
-- Name: shop_customers_customer_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX shop_customers_customer_idx ON public.shop_customers USING btree (customer_id);


--
-- Name: shop_customers_pair_key; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE UNIQUE INDEX shop_customers_pair_key ON public.shop_customers USING btree (shop_id, customer_id);


--
-- Name: shop_customers_shop_joined_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX shop_customers_shop_joined_idx ON public.shop_customers USING btree (shop_id, joined_at) WHERE is_active;


--
-- Name: shop_expenses_page_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX shop_expenses_page_idx ON public.shop_expenses USING btree (shop_id, is_archived, expense_date DESC, created_at DESC, id DESC) WHERE (NOT is_deleted);


--
-- Name: shop_expenses_shop_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX shop_expenses_shop_idx ON public.shop_expenses USING btree (shop_id, expense_date);


--
-- Name: user_feedback_appeal_key; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE UNIQUE INDEX user_feedback_appeal_key ON public.user_feedback USING btree (ban_history_id) WHERE (kind = 'ban_appeal'::text);


--
-- Name: user_feedback_image_object_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX user_feedback_image_object_idx ON public.user_feedback USING btree (private.addressed_object(image_url)) WHERE (image_url IS NOT NULL);


--
-- Name: user_feedback_user_idx; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE INDEX user_feedback_user_idx ON public.user_feedback USING btree (user_id, created_at);


--
-- Name: users_phone_key; Type: INDEX; Schema: public; Owner: supabase_admin
--

CREATE UNIQUE INDEX users_phone_key ON public.users USING btree (phone) WHERE ((phone IS NOT NULL) AND (phone <> ''::text));


--
-- Name: mail_outbox mail_outbox_code_life; Type: TRIGGER; Schema: private; Owner: supabase_admin
--

CREATE TRIGGER mail_outbox_code_life BEFORE INSERT ON private.mail_outbox FOR EACH ROW EXECUTE FUNCTION private.mail_outbox_code_life();


--
-- Name: mail_outbox mail_outbox_wake; Type: TRIGGER; Schema: private; Owner: supabase_admin
--

CREATE TRIGGER mail_outbox_wake AFTER INSERT ON private.mail_outbox FOR EACH STATEMENT EXECUTE FUNCTION private.mail_outbox_wake();


--
-- Name: user_secrets user_secrets_pin_changed; Type: TRIGGER; Schema: private; Owner: supabase_admin
--

CREATE TRIGGER user_secrets_pin_changed AFTER UPDATE OF pin_hash ON private.user_secrets FOR EACH ROW EXECUTE FUNCTION private.pin_changed();


--
-- Name: credit_requests a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.credit_requests FOR EACH ROW EXECUTE FUNCTION private.round_numbers('offer_limit:2');


--
-- Name: debt_requests a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.debt_requests FOR EACH ROW EXECUTE FUNCTION private.round_numbers('amount:2');


--
-- Name: debts a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.debts FOR EACH ROW EXECUTE FUNCTION private.round_numbers('amount:2');


--
-- Name: inventory_losses a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.inventory_losses FOR EACH ROW EXECUTE FUNCTION private.round_numbers('quantity:3', 'cost_price:2');


--
-- Name: offline_customers a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.offline_customers FOR EACH ROW EXECUTE FUNCTION private.round_numbers('credit_limit:2');


--
-- Name: offline_debts a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.offline_debts FOR EACH ROW EXECUTE FUNCTION private.round_numbers('amount:2');


--
-- Name: order_items a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.order_items FOR EACH ROW EXECUTE FUNCTION private.round_numbers('quantity:3', 'unit_price:2', 'subtotal:2', 'profit:2');


--
-- Name: orders a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.orders FOR EACH ROW EXECUTE FUNCTION private.round_numbers('total:2', 'credit_amount:2');


--
-- Name: payment_proofs a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.payment_proofs FOR EACH ROW EXECUTE FUNCTION private.round_numbers('amount:2');


--
-- Name: products a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.products FOR EACH ROW EXECUTE FUNCTION private.round_numbers('price:2', 'stock:3', 'capital_cost:2', 'profit:2', 'discount_value:2', 'created_stock:3');


--
-- Name: shop_customers a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.shop_customers FOR EACH ROW EXECUTE FUNCTION private.round_numbers('credit_limit:2');


--
-- Name: shop_expenses a0_round_numbers; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER a0_round_numbers BEFORE INSERT OR UPDATE ON public.shop_expenses FOR EACH ROW EXECUTE FUNCTION private.round_numbers('amount:2');


--
-- Name: messages check_field_forms; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_field_forms BEFORE INSERT OR UPDATE ON public.messages FOR EACH ROW EXECUTE FUNCTION private.check_field_forms();


--
-- Name: offline_customers check_field_forms; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_field_forms BEFORE INSERT OR UPDATE ON public.offline_customers FOR EACH ROW EXECUTE FUNCTION private.check_field_forms();


--
-- Name: payment_proofs check_field_forms; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_field_forms BEFORE INSERT OR UPDATE ON public.payment_proofs FOR EACH ROW EXECUTE FUNCTION private.check_field_forms();


--
-- Name: products check_field_forms; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_field_forms BEFORE INSERT OR UPDATE ON public.products FOR EACH ROW EXECUTE FUNCTION private.check_field_forms();


--
-- Name: shop_expenses check_field_forms; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_field_forms BEFORE INSERT OR UPDATE ON public.shop_expenses FOR EACH ROW EXECUTE FUNCTION private.check_field_forms();


--
-- Name: shops check_field_forms; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_field_forms BEFORE INSERT OR UPDATE ON public.shops FOR EACH ROW EXECUTE FUNCTION private.check_field_forms();


--
-- Name: user_feedback check_field_forms; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_field_forms BEFORE INSERT OR UPDATE ON public.user_feedback FOR EACH ROW EXECUTE FUNCTION private.check_field_forms();


--
-- Name: users check_field_forms; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_field_forms BEFORE INSERT OR UPDATE ON public.users FOR EACH ROW EXECUTE FUNCTION private.check_field_forms();


--
-- Name: messages check_picture_addresses; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_picture_addresses BEFORE INSERT OR UPDATE ON public.messages FOR EACH ROW EXECUTE FUNCTION private.check_picture_addresses('image_url');


--
-- Name: payment_proofs check_picture_addresses; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_picture_addresses BEFORE INSERT OR UPDATE ON public.payment_proofs FOR EACH ROW EXECUTE FUNCTION private.check_picture_addresses('image_url');


--
-- Name: products check_picture_addresses; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_picture_addresses BEFORE INSERT OR UPDATE ON public.products FOR EACH ROW EXECUTE FUNCTION private.check_picture_addresses('photo_url');


--
-- Name: shop_expenses check_picture_addresses; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_picture_addresses BEFORE INSERT OR UPDATE ON public.shop_expenses FOR EACH ROW EXECUTE FUNCTION private.check_picture_addresses('receipt_url');


--
-- Name: shops check_picture_addresses; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_picture_addresses BEFORE INSERT OR UPDATE ON public.shops FOR EACH ROW EXECUTE FUNCTION private.check_picture_addresses('photo_url');


--
-- Name: user_feedback check_picture_addresses; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_picture_addresses BEFORE INSERT OR UPDATE ON public.user_feedback FOR EACH ROW EXECUTE FUNCTION private.check_picture_addresses('image_url');


--
-- Name: users check_picture_addresses; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER check_picture_addresses BEFORE INSERT OR UPDATE ON public.users FOR EACH ROW EXECUTE FUNCTION private.check_picture_addresses('photo_url');


--
-- Name: debts debts_keep_client_figures; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER debts_keep_client_figures AFTER INSERT OR DELETE OR UPDATE ON public.debts FOR EACH ROW EXECUTE FUNCTION private.debts_keep_client_figures();


--
-- Name: inventory_losses inventory_losses_keep_day_sums; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER inventory_losses_keep_day_sums AFTER INSERT OR DELETE OR UPDATE ON public.inventory_losses FOR EACH ROW EXECUTE FUNCTION private.losses_keep_day_sums();


--
-- Name: messages messages_guard; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER messages_guard BEFORE INSERT ON public.messages FOR EACH ROW EXECUTE FUNCTION private.messages_guard();


--
-- Name: messages messages_one_per_request; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER messages_one_per_request AFTER INSERT ON public.messages REFERENCING NEW TABLE AS written FOR EACH STATEMENT EXECUTE FUNCTION private.messages_one_per_request();


--
-- Name: order_items order_items_keep_day_figures; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER order_items_keep_day_figures AFTER INSERT OR DELETE OR UPDATE ON public.order_items FOR EACH ROW EXECUTE FUNCTION private.order_items_keep_day_figures();


--
-- Name: order_items order_items_keep_product_days_added; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER order_items_keep_product_days_added AFTER INSERT ON public.order_items REFERENCING NEW TABLE AS new_lines FOR EACH STATEMENT EXECUTE FUNCTION private.order_items_keep_product_days();


--
-- Name: order_items order_items_keep_product_days_changed; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER order_items_keep_product_days_changed AFTER UPDATE ON public.order_items REFERENCING OLD TABLE AS old_lines NEW TABLE AS new_lines FOR EACH STATEMENT EXECUTE FUNCTION private.order_items_keep_product_days();


--
-- Name: order_items order_items_keep_product_days_removed; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER order_items_keep_product_days_removed AFTER DELETE ON public.order_items REFERENCING OLD TABLE AS old_lines FOR EACH STATEMENT EXECUTE FUNCTION private.order_items_keep_product_days();


--
-- Name: orders orders_awaiting_since; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER orders_awaiting_since BEFORE INSERT OR UPDATE ON public.orders FOR EACH ROW EXECUTE FUNCTION private.orders_awaiting_since();


--
-- Name: orders orders_book_waiting_credit; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER orders_book_waiting_credit AFTER UPDATE OF awaiting_proof ON public.orders FOR EACH ROW WHEN ((old.awaiting_proof AND (NOT new.awaiting_proof))) EXECUTE FUNCTION private.orders_book_waiting_credit();


--
-- Name: orders orders_guard; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER orders_guard BEFORE UPDATE ON public.orders FOR EACH ROW EXECUTE FUNCTION private.orders_guard();


--
-- Name: orders orders_keep_client_figures; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER orders_keep_client_figures AFTER INSERT OR DELETE OR UPDATE ON public.orders FOR EACH ROW EXECUTE FUNCTION private.orders_keep_client_figures();


--
-- Name: orders orders_keep_day_figures; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER orders_keep_day_figures AFTER INSERT OR UPDATE ON public.orders FOR EACH ROW EXECUTE FUNCTION private.orders_keep_day_figures();


--
-- Name: orders orders_keep_day_figures_removed; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER orders_keep_day_figures_removed BEFORE DELETE ON public.orders FOR EACH ROW EXECUTE FUNCTION private.orders_keep_day_figures();


--
-- Name: orders orders_keep_product_days; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER orders_keep_product_days AFTER INSERT OR UPDATE ON public.orders FOR EACH ROW EXECUTE FUNCTION private.orders_keep_product_days();


--
-- Name: orders orders_keep_product_days_removed; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER orders_keep_product_days_removed BEFORE DELETE ON public.orders FOR EACH ROW EXECUTE FUNCTION private.orders_keep_product_days();


--
-- Name: orders orders_receipt_covers_accept; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER orders_receipt_covers_accept BEFORE UPDATE OF status ON public.orders FOR EACH ROW WHEN (((old.status = 'pending'::text) AND (new.status = ANY (ARRAY['accepted'::text, 'preparing'::text])))) EXECUTE FUNCTION private.orders_accept_covered();


--
-- Name: orders orders_reverse; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER orders_reverse AFTER UPDATE OF status ON public.orders FOR EACH ROW WHEN (((new.status = ANY (ARRAY['cancelled'::text, 'withdrawn'::text])) AND (old.status <> ALL (ARRAY['cancelled'::text, 'withdrawn'::text])))) EXECUTE FUNCTION private.orders_reverse();


--
-- Name: payment_proofs payment_proofs_guard; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER payment_proofs_guard BEFORE INSERT OR UPDATE ON public.payment_proofs FOR EACH ROW EXECUTE FUNCTION private.payment_proofs_guard();


--
-- Name: payment_proofs payment_proofs_order_kept; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER payment_proofs_order_kept BEFORE UPDATE ON public.payment_proofs FOR EACH ROW EXECUTE FUNCTION private.payment_proofs_order_kept();


--
-- Name: payment_proofs payment_proofs_release_order; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER payment_proofs_release_order AFTER INSERT OR UPDATE ON public.payment_proofs FOR EACH ROW WHEN (((new.order_id IS NOT NULL) AND (new.type = 'order'::text))) EXECUTE FUNCTION private.payment_proofs_release_order();


--
-- Name: products products_profit; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER products_profit BEFORE INSERT OR UPDATE ON public.products FOR EACH ROW EXECUTE FUNCTION private.products_profit();


--
-- Name: products products_stock_state; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER products_stock_state BEFORE INSERT OR UPDATE ON public.products FOR EACH ROW EXECUTE FUNCTION private.products_stock_state();


--
-- Name: app_settings publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.app_settings FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: conversation_blocks publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.conversation_blocks FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: credit_requests publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.credit_requests FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: debt_requests publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.debt_requests FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: debts publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.debts FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: messages publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.messages FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: notifications publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.notifications FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: offline_customers publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.offline_customers FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: orders publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.orders FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: payment_proofs publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.payment_proofs FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: products publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.products FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: shop_customers publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.shop_customers FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: shops publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.shops FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: users publish_change; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER publish_change AFTER INSERT OR DELETE OR UPDATE ON public.users FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();


--
-- Name: credit_requests refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.credit_requests FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: customer_logs refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.customer_logs FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: debt_requests refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.debt_requests FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: inventory_losses refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.inventory_losses FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: messages refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.messages FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: offline_customers refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.offline_customers FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: offline_debts refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.offline_debts FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: offline_logs refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.offline_logs FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: orders refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.orders FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: payment_proofs refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.payment_proofs FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: products refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.products FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: reports refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.reports FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: shop_customers refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.shop_customers FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: shop_expenses refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.shop_expenses FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: shops refuse_when_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER refuse_when_banned BEFORE INSERT OR DELETE OR UPDATE ON public.shops FOR EACH ROW EXECUTE FUNCTION private.refuse_when_banned();


--
-- Name: reports reports_fill; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER reports_fill BEFORE INSERT ON public.reports FOR EACH ROW EXECUTE FUNCTION private.reports_fill();


--
-- Name: shop_expenses shop_expenses_keep_day_sums; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER shop_expenses_keep_day_sums AFTER INSERT OR DELETE OR UPDATE ON public.shop_expenses FOR EACH ROW EXECUTE FUNCTION private.expenses_keep_day_sums();


--
-- Name: shops shops_guard; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER shops_guard BEFORE UPDATE ON public.shops FOR EACH ROW EXECUTE FUNCTION private.shops_guard();


--
-- Name: user_feedback user_feedback_banned; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER user_feedback_banned BEFORE INSERT ON public.user_feedback FOR EACH ROW EXECUTE FUNCTION private.user_feedback_banned();


--
-- Name: user_feedback user_feedback_guard; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER user_feedback_guard BEFORE INSERT ON public.user_feedback FOR EACH ROW EXECUTE FUNCTION private.user_feedback_guard();


--
-- Name: users users_guard; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER users_guard BEFORE UPDATE ON public.users FOR EACH ROW EXECUTE FUNCTION private.users_guard();


--
-- Name: debts withdraw_deletion_on_debt; Type: TRIGGER; Schema: public; Owner: supabase_admin
--

CREATE TRIGGER withdraw_deletion_on_debt AFTER INSERT ON public.debts FOR EACH ROW EXECUTE FUNCTION private.withdraw_deletion_on_debt();


--
-- Name: account_deletions account_deletions_user_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.account_deletions
    ADD CONSTRAINT account_deletions_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: email_changes email_changes_user_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.email_changes
    ADD CONSTRAINT email_changes_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: email_code_sends email_code_sends_user_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.email_code_sends
    ADD CONSTRAINT email_code_sends_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: email_codes email_codes_user_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.email_codes
    ADD CONSTRAINT email_codes_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: mail_outbox mail_outbox_user_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.mail_outbox
    ADD CONSTRAINT mail_outbox_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE SET NULL;


--
-- Name: order_stock order_stock_order_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.order_stock
    ADD CONSTRAINT order_stock_order_id_fkey FOREIGN KEY (order_id) REFERENCES public.orders(id) ON DELETE CASCADE;


--
-- Name: pin_tries pin_tries_user_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.pin_tries
    ADD CONSTRAINT pin_tries_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: ratings ratings_rater_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.ratings
    ADD CONSTRAINT ratings_rater_id_fkey FOREIGN KEY (rater_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: request_keys request_keys_caller_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.request_keys
    ADD CONSTRAINT request_keys_caller_fkey FOREIGN KEY (caller) REFERENCES auth.users(id) ON DELETE CASCADE;


--
-- Name: session_marks session_marks_user_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.session_marks
    ADD CONSTRAINT session_marks_user_id_fkey FOREIGN KEY (user_id) REFERENCES auth.users(id) ON DELETE CASCADE;


--
-- Name: support_requests support_requests_user_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.support_requests
    ADD CONSTRAINT support_requests_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE SET NULL;


--
-- Name: user_secrets user_secrets_user_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.user_secrets
    ADD CONSTRAINT user_secrets_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: waiting_credit waiting_credit_order_id_fkey; Type: FK CONSTRAINT; Schema: private; Owner: supabase_admin
--

ALTER TABLE ONLY private.waiting_credit
    ADD CONSTRAINT waiting_credit_order_id_fkey FOREIGN KEY (order_id) REFERENCES public.orders(id) ON DELETE CASCADE;


--
-- Name: ban_history ban_history_user_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.ban_history
    ADD CONSTRAINT ban_history_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: conversation_blocks conversation_blocks_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.conversation_blocks
    ADD CONSTRAINT conversation_blocks_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: conversation_blocks conversation_blocks_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.conversation_blocks
    ADD CONSTRAINT conversation_blocks_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: credit_requests credit_requests_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.credit_requests
    ADD CONSTRAINT credit_requests_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: credit_requests credit_requests_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.credit_requests
    ADD CONSTRAINT credit_requests_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: customer_logs customer_logs_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.customer_logs
    ADD CONSTRAINT customer_logs_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: customer_logs customer_logs_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.customer_logs
    ADD CONSTRAINT customer_logs_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: debt_requests debt_requests_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.debt_requests
    ADD CONSTRAINT debt_requests_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: debt_requests debt_requests_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.debt_requests
    ADD CONSTRAINT debt_requests_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: debts debts_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.debts
    ADD CONSTRAINT debts_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: debts debts_order_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.debts
    ADD CONSTRAINT debts_order_id_fkey FOREIGN KEY (order_id) REFERENCES public.orders(id) ON DELETE SET NULL;


--
-- Name: debts debts_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.debts
    ADD CONSTRAINT debts_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: inventory_losses inventory_losses_product_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.inventory_losses
    ADD CONSTRAINT inventory_losses_product_id_fkey FOREIGN KEY (product_id) REFERENCES public.products(id) ON DELETE SET NULL;


--
-- Name: inventory_losses inventory_losses_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.inventory_losses
    ADD CONSTRAINT inventory_losses_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: messages messages_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.messages
    ADD CONSTRAINT messages_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: messages messages_sender_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.messages
    ADD CONSTRAINT messages_sender_id_fkey FOREIGN KEY (sender_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: messages messages_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.messages
    ADD CONSTRAINT messages_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: notifications notifications_user_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.notifications
    ADD CONSTRAINT notifications_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: offline_customers offline_customers_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.offline_customers
    ADD CONSTRAINT offline_customers_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: offline_debts offline_debts_offline_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.offline_debts
    ADD CONSTRAINT offline_debts_offline_customer_id_fkey FOREIGN KEY (offline_customer_id) REFERENCES public.offline_customers(id) ON DELETE CASCADE;


--
-- Name: offline_debts offline_debts_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.offline_debts
    ADD CONSTRAINT offline_debts_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: offline_logs offline_logs_offline_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.offline_logs
    ADD CONSTRAINT offline_logs_offline_customer_id_fkey FOREIGN KEY (offline_customer_id) REFERENCES public.offline_customers(id) ON DELETE CASCADE;


--
-- Name: offline_logs offline_logs_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.offline_logs
    ADD CONSTRAINT offline_logs_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: order_items order_items_order_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.order_items
    ADD CONSTRAINT order_items_order_id_fkey FOREIGN KEY (order_id) REFERENCES public.orders(id) ON DELETE CASCADE;


--
-- Name: order_items order_items_product_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.order_items
    ADD CONSTRAINT order_items_product_id_fkey FOREIGN KEY (product_id) REFERENCES public.products(id) ON DELETE SET NULL;


--
-- Name: orders orders_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.orders
    ADD CONSTRAINT orders_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES public.users(id) ON DELETE SET NULL;


--
-- Name: orders orders_offline_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.orders
    ADD CONSTRAINT orders_offline_customer_id_fkey FOREIGN KEY (offline_customer_id) REFERENCES public.offline_customers(id) ON DELETE SET NULL;


--
-- Name: orders orders_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.orders
    ADD CONSTRAINT orders_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: payment_proofs payment_proofs_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.payment_proofs
    ADD CONSTRAINT payment_proofs_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: payment_proofs payment_proofs_order_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.payment_proofs
    ADD CONSTRAINT payment_proofs_order_id_fkey FOREIGN KEY (order_id) REFERENCES public.orders(id) ON DELETE SET NULL;


--
-- Name: payment_proofs payment_proofs_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.payment_proofs
    ADD CONSTRAINT payment_proofs_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: products products_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.products
    ADD CONSTRAINT products_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: reports reports_order_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.reports
    ADD CONSTRAINT reports_order_id_fkey FOREIGN KEY (order_id) REFERENCES public.orders(id) ON DELETE SET NULL;


--
-- Name: reports reports_payment_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.reports
    ADD CONSTRAINT reports_payment_id_fkey FOREIGN KEY (payment_id) REFERENCES public.payment_proofs(id) ON DELETE SET NULL;


--
-- Name: reports reports_reporter_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.reports
    ADD CONSTRAINT reports_reporter_id_fkey FOREIGN KEY (reporter_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: reports reports_target_user_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.reports
    ADD CONSTRAINT reports_target_user_id_fkey FOREIGN KEY (target_user_id) REFERENCES public.users(id) ON DELETE SET NULL;


--
-- Name: shop_bank_accounts shop_bank_accounts_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.shop_bank_accounts
    ADD CONSTRAINT shop_bank_accounts_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: shop_customers shop_customers_customer_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.shop_customers
    ADD CONSTRAINT shop_customers_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: shop_customers shop_customers_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.shop_customers
    ADD CONSTRAINT shop_customers_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: shop_expenses shop_expenses_shop_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.shop_expenses
    ADD CONSTRAINT shop_expenses_shop_id_fkey FOREIGN KEY (shop_id) REFERENCES public.shops(id) ON DELETE CASCADE;


--
-- Name: shops shops_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.shops
    ADD CONSTRAINT shops_id_fkey FOREIGN KEY (id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: user_feedback user_feedback_ban_history_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.user_feedback
    ADD CONSTRAINT user_feedback_ban_history_id_fkey FOREIGN KEY (ban_history_id) REFERENCES public.ban_history(id) ON DELETE SET NULL;


--
-- Name: user_feedback user_feedback_user_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.user_feedback
    ADD CONSTRAINT user_feedback_user_id_fkey FOREIGN KEY (user_id) REFERENCES public.users(id) ON DELETE CASCADE;


--
-- Name: users users_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: supabase_admin
--

ALTER TABLE ONLY public.users
    ADD CONSTRAINT users_id_fkey FOREIGN KEY (id) REFERENCES auth.users(id) ON DELETE CASCADE;


--
-- Name: objects objects_bucket_id_fkey; Type: FK CONSTRAINT; Schema: storage; Owner: supabase_admin
--

ALTER TABLE ONLY storage.objects
    ADD CONSTRAINT objects_bucket_id_fkey FOREIGN KEY (bucket_id) REFERENCES storage.buckets(id);


--
-- Name: app_settings; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.app_settings ENABLE ROW LEVEL SECURITY;

--
-- Name: app_settings app_settings_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY app_settings_select ON public.app_settings FOR SELECT TO anon, authenticated USING (true);


--
-- Name: ban_history; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.ban_history ENABLE ROW LEVEL SECURITY;

--
-- Name: ban_history ban_history_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY ban_history_select ON public.ban_history FOR SELECT TO authenticated USING ((user_id = ( SELECT auth.uid() AS uid)));


--
-- Name: conversation_blocks; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.conversation_blocks ENABLE ROW LEVEL SECURITY;

--
-- Name: conversation_blocks conversation_blocks_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY conversation_blocks_select ON public.conversation_blocks FOR SELECT TO authenticated USING (((shop_id = ( SELECT auth.uid() AS uid)) OR (customer_id = ( SELECT auth.uid() AS uid))));


--
-- Name: credit_requests; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.credit_requests ENABLE ROW LEVEL SECURITY;

--
-- Name: credit_requests credit_requests_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY credit_requests_select ON public.credit_requests FOR SELECT TO authenticated USING (((shop_id = ( SELECT auth.uid() AS uid)) OR (customer_id = ( SELECT auth.uid() AS uid))));


--
-- Name: credit_requests credit_requests_update; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY credit_requests_update ON public.credit_requests FOR UPDATE TO authenticated USING (((shop_id = ( SELECT auth.uid() AS uid)) AND (kind = 'close'::text) AND (status = 'pending'::text))) WITH CHECK (((shop_id = ( SELECT auth.uid() AS uid)) AND (kind = 'close'::text) AND (status = ANY (ARRAY['approved'::text, 'rejected'::text]))));


--
-- Name: customer_logs; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.customer_logs ENABLE ROW LEVEL SECURITY;

--
-- Name: customer_logs customer_logs_insert; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY customer_logs_insert ON public.customer_logs FOR INSERT TO authenticated WITH CHECK (((shop_id = ( SELECT auth.uid() AS uid)) AND (type = ANY (ARRAY['credit_enabled'::text, 'credit_limit_changed'::text, 'credit_expiry_changed'::text])) AND private.caller_has_member(customer_id, false)));


--
-- Name: customer_logs customer_logs_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY customer_logs_select ON public.customer_logs FOR SELECT TO authenticated USING (((shop_id = ( SELECT auth.uid() AS uid)) OR (customer_id = ( SELECT auth.uid() AS uid))));


--
-- Name: debt_requests; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.debt_requests ENABLE ROW LEVEL SECURITY;

--
-- Name: debt_requests debt_requests_insert; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY debt_requests_insert ON public.debt_requests FOR INSERT TO authenticated WITH CHECK (((shop_id = ( SELECT auth.uid() AS uid)) AND private.caller_has_member(customer_id, true)));


--
-- Name: debt_requests debt_requests_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY debt_requests_select ON public.debt_requests FOR SELECT TO authenticated USING (((shop_id = ( SELECT auth.uid() AS uid)) OR (customer_id = ( SELECT auth.uid() AS uid))));


--
-- Name: debts; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.debts ENABLE ROW LEVEL SECURITY;

--
-- Name: debts debts_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY debts_select ON public.debts FOR SELECT TO authenticated USING (((shop_id = ( SELECT auth.uid() AS uid)) OR (customer_id = ( SELECT auth.uid() AS uid))));


--
-- Name: inventory_losses; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.inventory_losses ENABLE ROW LEVEL SECURITY;

--
-- Name: inventory_losses inventory_losses_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY inventory_losses_select ON public.inventory_losses FOR SELECT TO authenticated USING ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: inventory_losses inventory_losses_update; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY inventory_losses_update ON public.inventory_losses FOR UPDATE TO authenticated USING ((shop_id = ( SELECT auth.uid() AS uid))) WITH CHECK ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: messages; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.messages ENABLE ROW LEVEL SECURITY;

--
-- Name: messages messages_insert; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY messages_insert ON public.messages FOR INSERT TO authenticated WITH CHECK (((sender_id = ( SELECT auth.uid() AS uid)) AND ((( SELECT auth.uid() AS uid) = shop_id) OR (( SELECT auth.uid() AS uid) = customer_id)) AND (EXISTS ( SELECT 1
   FROM public.shop_customers sc
  WHERE ((sc.shop_id = messages.shop_id) AND (sc.customer_id = messages.customer_id) AND sc.is_active)))));


--
-- Name: messages messages_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY messages_select ON public.messages FOR SELECT TO authenticated USING (((( SELECT auth.uid() AS uid) = shop_id) OR (( SELECT auth.uid() AS uid) = customer_id)));


--
-- Name: messages messages_update; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY messages_update ON public.messages FOR UPDATE TO authenticated USING ((((( SELECT auth.uid() AS uid) = shop_id) OR (( SELECT auth.uid() AS uid) = customer_id)) AND (sender_id <> ( SELECT auth.uid() AS uid)) AND (read_at IS NULL))) WITH CHECK ((((( SELECT auth.uid() AS uid) = shop_id) OR (( SELECT auth.uid() AS uid) = customer_id)) AND (sender_id <> ( SELECT auth.uid() AS uid))));


--
-- Name: notifications; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.notifications ENABLE ROW LEVEL SECURITY;

--
-- Name: notifications notifications_delete; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY notifications_delete ON public.notifications FOR DELETE TO authenticated USING ((user_id = ( SELECT auth.uid() AS uid)));


--
-- Name: notifications notifications_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY notifications_select ON public.notifications FOR SELECT TO authenticated USING ((user_id = ( SELECT auth.uid() AS uid)));


--
-- Name: notifications notifications_update; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY notifications_update ON public.notifications FOR UPDATE TO authenticated USING ((user_id = ( SELECT auth.uid() AS uid))) WITH CHECK ((user_id = ( SELECT auth.uid() AS uid)));


--
-- Name: offline_customers; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.offline_customers ENABLE ROW LEVEL SECURITY;

--
-- Name: offline_customers offline_customers_all; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY offline_customers_all ON public.offline_customers TO authenticated USING ((shop_id = ( SELECT auth.uid() AS uid))) WITH CHECK ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: offline_debts; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.offline_debts ENABLE ROW LEVEL SECURITY;

--
-- Name: offline_debts offline_debts_insert; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY offline_debts_insert ON public.offline_debts FOR INSERT TO authenticated WITH CHECK (((shop_id = ( SELECT auth.uid() AS uid)) AND (EXISTS ( SELECT 1
   FROM public.offline_customers oc
  WHERE ((oc.id = offline_debts.offline_customer_id) AND (oc.shop_id = ( SELECT auth.uid() AS uid)))))));


--
-- Name: offline_debts offline_debts_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY offline_debts_select ON public.offline_debts FOR SELECT TO authenticated USING ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: offline_logs; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.offline_logs ENABLE ROW LEVEL SECURITY;

--
-- Name: offline_logs offline_logs_insert; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY offline_logs_insert ON public.offline_logs FOR INSERT TO authenticated WITH CHECK (((shop_id = ( SELECT auth.uid() AS uid)) AND (EXISTS ( SELECT 1
   FROM public.offline_customers oc
  WHERE ((oc.id = offline_logs.offline_customer_id) AND (oc.shop_id = ( SELECT auth.uid() AS uid)))))));


--
-- Name: offline_logs offline_logs_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY offline_logs_select ON public.offline_logs FOR SELECT TO authenticated USING ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: order_items; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.order_items ENABLE ROW LEVEL SECURITY;

--
-- Name: order_items order_items_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY order_items_select ON public.order_items FOR SELECT TO authenticated USING ((EXISTS ( SELECT 1
   FROM public.orders o
  WHERE (o.id = order_items.order_id))));


--
-- Name: orders; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.orders ENABLE ROW LEVEL SECURITY;

--
-- Name: orders orders_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY orders_select ON public.orders FOR SELECT TO authenticated USING ((((shop_id = ( SELECT auth.uid() AS uid)) AND (NOT awaiting_proof)) OR (customer_id = ( SELECT auth.uid() AS uid))));


--
-- Name: orders orders_update_customer; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY orders_update_customer ON public.orders FOR UPDATE TO authenticated USING (((customer_id = ( SELECT auth.uid() AS uid)) AND (status = 'pending'::text))) WITH CHECK (((customer_id = ( SELECT auth.uid() AS uid)) AND (status = 'cancelled'::text)));


--
-- Name: orders orders_update_shop; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY orders_update_shop ON public.orders FOR UPDATE TO authenticated USING (((shop_id = ( SELECT auth.uid() AS uid)) AND (status = 'preparing'::text))) WITH CHECK (((shop_id = ( SELECT auth.uid() AS uid)) AND (status = 'ready'::text)));


--
-- Name: payment_proofs; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.payment_proofs ENABLE ROW LEVEL SECURITY;

--
-- Name: payment_proofs payment_proofs_delete; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY payment_proofs_delete ON public.payment_proofs FOR DELETE TO authenticated USING (((customer_id = ( SELECT auth.uid() AS uid)) AND (status = 'pending'::text) AND ((order_id IS NULL) OR (EXISTS ( SELECT 1
   FROM public.orders o
  WHERE ((o.id = payment_proofs.order_id) AND o.awaiting_proof))))));


--
-- Name: payment_proofs payment_proofs_insert; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY payment_proofs_insert ON public.payment_proofs FOR INSERT TO authenticated WITH CHECK (((customer_id = ( SELECT auth.uid() AS uid)) AND private.caller_member_of(shop_id, true) AND ((order_id IS NULL) OR (EXISTS ( SELECT 1
   FROM public.orders o
  WHERE ((o.id = payment_proofs.order_id) AND (o.customer_id = ( SELECT auth.uid() AS uid)) AND (o.shop_id = payment_proofs.shop_id)))))));


--
-- Name: payment_proofs payment_proofs_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY payment_proofs_select ON public.payment_proofs FOR SELECT TO authenticated USING (((customer_id = ( SELECT auth.uid() AS uid)) OR ((shop_id = ( SELECT auth.uid() AS uid)) AND ((order_id IS NULL) OR (NOT private.order_waits_for_receipt(order_id))))));


--
-- Name: payment_proofs payment_proofs_update; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY payment_proofs_update ON public.payment_proofs FOR UPDATE TO authenticated USING (((customer_id = ( SELECT auth.uid() AS uid)) AND (status = 'pending'::text))) WITH CHECK (((customer_id = ( SELECT auth.uid() AS uid)) AND (status = 'pending'::text)));


--
-- Name: products; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.products ENABLE ROW LEVEL SECURITY;

--
-- Name: products products_delete; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY products_delete ON public.products FOR DELETE TO authenticated USING ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: products products_insert; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY products_insert ON public.products FOR INSERT TO authenticated WITH CHECK ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: products products_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY products_select ON public.products FOR SELECT TO authenticated USING (((shop_id = ( SELECT auth.uid() AS uid)) OR private.caller_member_of(shop_id, true)));


--
-- Name: products products_update; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY products_update ON public.products FOR UPDATE TO authenticated USING ((shop_id = ( SELECT auth.uid() AS uid))) WITH CHECK ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: reports; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.reports ENABLE ROW LEVEL SECURITY;

--
-- Name: reports reports_insert; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY reports_insert ON public.reports FOR INSERT TO authenticated WITH CHECK ((reporter_id = ( SELECT auth.uid() AS uid)));


--
-- Name: shop_bank_accounts; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.shop_bank_accounts ENABLE ROW LEVEL SECURITY;

--
-- Name: shop_bank_accounts shop_bank_accounts_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY shop_bank_accounts_select ON public.shop_bank_accounts FOR SELECT TO authenticated USING (((shop_id = ( SELECT auth.uid() AS uid)) OR private.caller_member_of(shop_id, true)));


--
-- Name: shop_customers; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.shop_customers ENABLE ROW LEVEL SECURITY;

--
-- Name: shop_customers shop_customers_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY shop_customers_select ON public.shop_customers FOR SELECT TO authenticated USING (((shop_id = ( SELECT auth.uid() AS uid)) OR (customer_id = ( SELECT auth.uid() AS uid))));


--
-- Name: shop_customers shop_customers_update; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY shop_customers_update ON public.shop_customers FOR UPDATE TO authenticated USING ((shop_id = ( SELECT auth.uid() AS uid))) WITH CHECK ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: shop_expenses; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.shop_expenses ENABLE ROW LEVEL SECURITY;

--
-- Name: shop_expenses shop_expenses_insert; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY shop_expenses_insert ON public.shop_expenses FOR INSERT TO authenticated WITH CHECK ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: shop_expenses shop_expenses_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY shop_expenses_select ON public.shop_expenses FOR SELECT TO authenticated USING ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: shop_expenses shop_expenses_update; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY shop_expenses_update ON public.shop_expenses FOR UPDATE TO authenticated USING ((shop_id = ( SELECT auth.uid() AS uid))) WITH CHECK ((shop_id = ( SELECT auth.uid() AS uid)));


--
-- Name: shops; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.shops ENABLE ROW LEVEL SECURITY;

--
-- Name: shops shops_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY shops_select ON public.shops FOR SELECT TO authenticated USING (private.caller_sees_shop(id));


--
-- Name: shops shops_update; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY shops_update ON public.shops FOR UPDATE TO authenticated USING ((id = ( SELECT auth.uid() AS uid))) WITH CHECK ((id = ( SELECT auth.uid() AS uid)));


--
-- Name: user_feedback; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.user_feedback ENABLE ROW LEVEL SECURITY;

--
-- Name: user_feedback user_feedback_insert; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY user_feedback_insert ON public.user_feedback FOR INSERT TO authenticated WITH CHECK ((user_id = ( SELECT auth.uid() AS uid)));


--
-- Name: user_feedback user_feedback_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY user_feedback_select ON public.user_feedback FOR SELECT TO authenticated USING ((user_id = ( SELECT auth.uid() AS uid)));


--
-- Name: users; Type: ROW SECURITY; Schema: public; Owner: supabase_admin
--

ALTER TABLE public.users ENABLE ROW LEVEL SECURITY;

--
-- Name: users users_select; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY users_select ON public.users FOR SELECT TO authenticated USING (private.caller_related_to(id));


--
-- Name: users users_update; Type: POLICY; Schema: public; Owner: supabase_admin
--

CREATE POLICY users_update ON public.users FOR UPDATE TO authenticated USING ((id = ( SELECT auth.uid() AS uid))) WITH CHECK ((id = ( SELECT auth.uid() AS uid)));


--
-- Name: objects korvani_objects_insert; Type: POLICY; Schema: storage; Owner: supabase_admin
--

CREATE POLICY korvani_objects_insert ON storage.objects FOR INSERT TO authenticated WITH CHECK ((private.caller_may_write_object(bucket_id, name) AND (NOT private.object_kept(bucket_id, name))));


--
-- Name: objects korvani_objects_select; Type: POLICY; Schema: storage; Owner: supabase_admin
--

CREATE POLICY korvani_objects_select ON storage.objects FOR SELECT TO authenticated USING (private.caller_may_write_object(bucket_id, name));


--
-- Name: objects korvani_objects_update; Type: POLICY; Schema: storage; Owner: supabase_admin
--

CREATE POLICY korvani_objects_update ON storage.objects FOR UPDATE TO authenticated USING (private.caller_may_replace_object(bucket_id, name, owner)) WITH CHECK (private.caller_may_write_object(bucket_id, name));


--
-- Name: objects; Type: ROW SECURITY; Schema: storage; Owner: supabase_admin
--

ALTER TABLE storage.objects ENABLE ROW LEVEL SECURITY;

--
-- Name: SCHEMA functions; Type: ACL; Schema: -; Owner: supabase_admin
--

GRANT USAGE ON SCHEMA functions TO service_role;


--
-- Name: SCHEMA private; Type: ACL; Schema: -; Owner: supabase_admin
--

GRANT USAGE ON SCHEMA private TO anon;
GRANT USAGE ON SCHEMA private TO authenticated;
GRANT USAGE ON SCHEMA private TO service_role;


--
-- Name: SCHEMA public; Type: ACL; Schema: -; Owner: pg_database_owner
--

GRANT USAGE ON SCHEMA public TO anon;
GRANT USAGE ON SCHEMA public TO authenticated;
GRANT USAGE ON SCHEMA public TO service_role;


--
-- Name: SCHEMA storage; Type: ACL; Schema: -; Owner: supabase_admin
--

GRANT USAGE ON SCHEMA storage TO anon;
GRANT USAGE ON SCHEMA storage TO authenticated;
GRANT USAGE ON SCHEMA storage TO service_role;


--
-- Name: FUNCTION change_pin(body jsonb); Type: ACL; Schema: functions; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION functions.change_pin(body jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION functions.change_pin(body jsonb) TO service_role;


--
-- Name: FUNCTION change_username(body jsonb); Type: ACL; Schema: functions; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION functions.change_username(body jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION functions.change_username(body jsonb) TO service_role;


--
-- Name: FUNCTION check_username(body jsonb); Type: ACL; Schema: functions; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION functions.check_username(body jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION functions.check_username(body jsonb) TO service_role;


--
-- Name: FUNCTION login(body jsonb); Type: ACL; Schema: functions; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION functions.login(body jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION functions.login(body jsonb) TO service_role;


--
-- Name: FUNCTION notify(body jsonb); Type: ACL; Schema: functions; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION functions.notify(body jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION functions.notify(body jsonb) TO service_role;


--
-- Name: FUNCTION register(body jsonb); Type: ACL; Schema: functions; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION functions.register(body jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION functions.register(body jsonb) TO service_role;


--
-- Name: FUNCTION send_email_otp(body jsonb); Type: ACL; Schema: functions; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION functions.send_email_otp(body jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION functions.send_email_otp(body jsonb) TO service_role;


--
-- Name: FUNCTION verify_email_otp(body jsonb); Type: ACL; Schema: functions; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION functions.verify_email_otp(body jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION functions.verify_email_otp(body jsonb) TO service_role;


--
-- Name: FUNCTION account_has_open_business(p_user uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.account_has_open_business(p_user uuid) FROM PUBLIC;


--
-- Name: FUNCTION account_write_refusal(p_owner_only boolean); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.account_write_refusal(p_owner_only boolean) FROM PUBLIC;


--
-- Name: FUNCTION address_known(p_user uuid, p_address text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.address_known(p_user uuid, p_address text) FROM PUBLIC;


--
-- Name: FUNCTION balance(p_shop uuid, p_customer uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.balance(p_shop uuid, p_customer uuid) FROM PUBLIC;


--
-- Name: FUNCTION book_order_credit(p_order uuid, p_amount numeric, p_description text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.book_order_credit(p_order uuid, p_amount numeric, p_description text) FROM PUBLIC;


--
-- Name: FUNCTION call_server_function(p_name text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.call_server_function(p_name text) FROM PUBLIC;


--
-- Name: FUNCTION caller_balance_at(p_shop uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.caller_balance_at(p_shop uuid) FROM PUBLIC;


--
-- Name: FUNCTION caller_banned(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.caller_banned() FROM PUBLIC;
GRANT ALL ON FUNCTION private.caller_banned() TO anon;
GRANT ALL ON FUNCTION private.caller_banned() TO authenticated;
GRANT ALL ON FUNCTION private.caller_banned() TO service_role;


--
-- Name: FUNCTION caller_has_member(p_customer uuid, p_active_only boolean); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.caller_has_member(p_customer uuid, p_active_only boolean) FROM PUBLIC;
GRANT ALL ON FUNCTION private.caller_has_member(p_customer uuid, p_active_only boolean) TO anon;
GRANT ALL ON FUNCTION private.caller_has_member(p_customer uuid, p_active_only boolean) TO authenticated;
GRANT ALL ON FUNCTION private.caller_has_member(p_customer uuid, p_active_only boolean) TO service_role;


--
-- Name: FUNCTION caller_may_replace_object(p_bucket text, p_name text, p_owner uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.caller_may_replace_object(p_bucket text, p_name text, p_owner uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION private.caller_may_replace_object(p_bucket text, p_name text, p_owner uuid) TO authenticated;


--
-- Name: FUNCTION caller_may_write_object(p_bucket text, p_name text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.caller_may_write_object(p_bucket text, p_name text) FROM PUBLIC;
GRANT ALL ON FUNCTION private.caller_may_write_object(p_bucket text, p_name text) TO authenticated;
GRANT ALL ON FUNCTION private.caller_may_write_object(p_bucket text, p_name text) TO service_role;


--
-- Name: FUNCTION caller_member_of(p_shop uuid, p_active_only boolean); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.caller_member_of(p_shop uuid, p_active_only boolean) FROM PUBLIC;
GRANT ALL ON FUNCTION private.caller_member_of(p_shop uuid, p_active_only boolean) TO anon;
GRANT ALL ON FUNCTION private.caller_member_of(p_shop uuid, p_active_only boolean) TO authenticated;
GRANT ALL ON FUNCTION private.caller_member_of(p_shop uuid, p_active_only boolean) TO service_role;


--
-- Name: FUNCTION caller_related_to(p_user uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.caller_related_to(p_user uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION private.caller_related_to(p_user uuid) TO anon;
GRANT ALL ON FUNCTION private.caller_related_to(p_user uuid) TO authenticated;
GRANT ALL ON FUNCTION private.caller_related_to(p_user uuid) TO service_role;


--
-- Name: FUNCTION caller_role(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.caller_role() FROM PUBLIC;
GRANT ALL ON FUNCTION private.caller_role() TO anon;
GRANT ALL ON FUNCTION private.caller_role() TO authenticated;
GRANT ALL ON FUNCTION private.caller_role() TO service_role;


--
-- Name: FUNCTION caller_sees_shop(p_shop uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.caller_sees_shop(p_shop uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION private.caller_sees_shop(p_shop uuid) TO anon;
GRANT ALL ON FUNCTION private.caller_sees_shop(p_shop uuid) TO authenticated;
GRANT ALL ON FUNCTION private.caller_sees_shop(p_shop uuid) TO service_role;


--
-- Name: FUNCTION cancel_lapsed_orders(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.cancel_lapsed_orders() FROM PUBLIC;


--
-- Name: FUNCTION check_credit(p_shop uuid, p_increase numeric, p_banned boolean); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.check_credit(p_shop uuid, p_increase numeric, p_banned boolean) FROM PUBLIC;


--
-- Name: FUNCTION check_email_code(p_user uuid, p_purpose text, p_code text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.check_email_code(p_user uuid, p_purpose text, p_code text) FROM PUBLIC;


--
-- Name: FUNCTION check_email_code(p_user uuid, p_purpose text, p_code text, p_request text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.check_email_code(p_user uuid, p_purpose text, p_code text, p_request text) FROM PUBLIC;


--
-- Name: FUNCTION check_field_forms(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.check_field_forms() FROM PUBLIC;


--
-- Name: FUNCTION check_item_shape(p_items jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.check_item_shape(p_items jsonb) FROM PUBLIC;


--
-- Name: FUNCTION check_picture_addresses(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.check_picture_addresses() FROM PUBLIC;


--
-- Name: FUNCTION check_pin(p_user uuid, p_pin text, p_allow_staff boolean); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.check_pin(p_user uuid, p_pin text, p_allow_staff boolean) FROM PUBLIC;


--
-- Name: FUNCTION check_spans(p_starts timestamp with time zone[], p_ends timestamp with time zone[]); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.check_spans(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) FROM PUBLIC;


--
-- Name: FUNCTION client_address(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.client_address() FROM PUBLIC;


--
-- Name: FUNCTION client_figures_add(p_shop_id uuid, p_customer_id uuid, p_orders integer, p_amount numeric, p_entries integer); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.client_figures_add(p_shop_id uuid, p_customer_id uuid, p_orders integer, p_amount numeric, p_entries integer) FROM PUBLIC;


--
-- Name: FUNCTION code_mail(p_language text, p_purpose text, p_code text, OUT subject text, OUT body text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.code_mail(p_language text, p_purpose text, p_code text, OUT subject text, OUT body text) FROM PUBLIC;


--
-- Name: FUNCTION completed_total_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.completed_total_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone) FROM PUBLIC;


--
-- Name: FUNCTION consume_email_code(p_user uuid, p_purpose text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.consume_email_code(p_user uuid, p_purpose text) FROM PUBLIC;


--
-- Name: FUNCTION credit_in_use(p_shop uuid, p_customer uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.credit_in_use(p_shop uuid, p_customer uuid) FROM PUBLIC;


--
-- Name: FUNCTION day_hits(p_bucket text, p_subject text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.day_hits(p_bucket text, p_subject text) FROM PUBLIC;


--
-- Name: FUNCTION day_start_after(p_at timestamp with time zone); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.day_start_after(p_at timestamp with time zone) FROM PUBLIC;


--
-- Name: FUNCTION day_start_before(p_at timestamp with time zone); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.day_start_before(p_at timestamp with time zone) FROM PUBLIC;


--
-- Name: FUNCTION debts_keep_client_figures(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.debts_keep_client_figures() FROM PUBLIC;


--
-- Name: FUNCTION email_address_ok(p_address text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.email_address_ok(p_address text) FROM PUBLIC;


--
-- Name: FUNCTION email_code_refusal(p_user uuid, p_purpose text, p_email text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.email_code_refusal(p_user uuid, p_purpose text, p_email text) FROM PUBLIC;


--
-- Name: FUNCTION email_sends_wait(p_times timestamp with time zone[], p_window interval, p_max integer); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.email_sends_wait(p_times timestamp with time zone[], p_window interval, p_max integer) FROM PUBLIC;


--
-- Name: FUNCTION end_sessions(p_user uuid, p_staff_only boolean); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.end_sessions(p_user uuid, p_staff_only boolean) FROM PUBLIC;


--
-- Name: FUNCTION end_staff_sessions(p_user uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.end_staff_sessions(p_user uuid) FROM PUBLIC;


--
-- Name: TABLE shop_expenses; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.shop_expenses TO service_role;
GRANT SELECT ON TABLE public.shop_expenses TO authenticated;


--
-- Name: COLUMN shop_expenses.shop_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(shop_id) ON TABLE public.shop_expenses TO authenticated;


--
-- Name: COLUMN shop_expenses.name; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(name),UPDATE(name) ON TABLE public.shop_expenses TO authenticated;


--
-- Name: COLUMN shop_expenses.amount; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(amount),UPDATE(amount) ON TABLE public.shop_expenses TO authenticated;


--
-- Name: COLUMN shop_expenses.expense_date; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(expense_date),UPDATE(expense_date) ON TABLE public.shop_expenses TO authenticated;


--
-- Name: COLUMN shop_expenses.description; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(description),UPDATE(description) ON TABLE public.shop_expenses TO authenticated;


--
-- Name: COLUMN shop_expenses.category; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(category),UPDATE(category) ON TABLE public.shop_expenses TO authenticated;


--
-- Name: COLUMN shop_expenses.receipt_url; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(receipt_url),UPDATE(receipt_url) ON TABLE public.shop_expenses TO authenticated;


--
-- Name: COLUMN shop_expenses.is_archived; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(is_archived) ON TABLE public.shop_expenses TO authenticated;


--
-- Name: COLUMN shop_expenses.is_deleted; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(is_deleted) ON TABLE public.shop_expenses TO authenticated;


--
-- Name: COLUMN shop_expenses.updated_at; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(updated_at) ON TABLE public.shop_expenses TO authenticated;


--
-- Name: FUNCTION expense_day_add(p_row public.shop_expenses, p_sign integer); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.expense_day_add(p_row public.shop_expenses, p_sign integer) FROM PUBLIC;


--
-- Name: FUNCTION expenses_keep_day_sums(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.expenses_keep_day_sums() FROM PUBLIC;


--
-- Name: FUNCTION finite(p numeric); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.finite(p numeric) FROM PUBLIC;


--
-- Name: FUNCTION fn_error(p_code text, p_status integer, p_extra jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.fn_error(p_code text, p_status integer, p_extra jsonb) FROM PUBLIC;


--
-- Name: FUNCTION forget_request_keys(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.forget_request_keys() FROM PUBLIC;


--
-- Name: FUNCTION hash_secret(p_secret text, p_cost integer); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.hash_secret(p_secret text, p_cost integer) FROM PUBLIC;


--
-- Name: FUNCTION is_api_caller(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.is_api_caller() FROM PUBLIC;
GRANT ALL ON FUNCTION private.is_api_caller() TO anon;
GRANT ALL ON FUNCTION private.is_api_caller() TO authenticated;
GRANT ALL ON FUNCTION private.is_api_caller() TO service_role;


--
-- Name: FUNCTION is_own_storage_address(p_url text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.is_own_storage_address(p_url text) FROM PUBLIC;
GRANT ALL ON FUNCTION private.is_own_storage_address(p_url text) TO authenticated;


--
-- Name: FUNCTION is_staff_session(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.is_staff_session() FROM PUBLIC;
GRANT ALL ON FUNCTION private.is_staff_session() TO anon;
GRANT ALL ON FUNCTION private.is_staff_session() TO authenticated;
GRANT ALL ON FUNCTION private.is_staff_session() TO service_role;


--
-- Name: FUNCTION lines_debt_banned(p_lines jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.lines_debt_banned(p_lines jsonb) FROM PUBLIC;


--
-- Name: FUNCTION lock_active_membership(p_shop uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.lock_active_membership(p_shop uuid) FROM PUBLIC;


--
-- Name: TABLE shop_customers; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.shop_customers TO service_role;
GRANT SELECT ON TABLE public.shop_customers TO authenticated;


--
-- Name: COLUMN shop_customers.credit_enabled; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(credit_enabled) ON TABLE public.shop_customers TO authenticated;


--
-- Name: COLUMN shop_customers.credit_limit; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(credit_limit) ON TABLE public.shop_customers TO authenticated;


--
-- Name: COLUMN shop_customers.credit_expiry; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(credit_expiry) ON TABLE public.shop_customers TO authenticated;


--
-- Name: FUNCTION lock_membership(p_shop uuid, p_customer uuid, p_refusal text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.lock_membership(p_shop uuid, p_customer uuid, p_refusal text) FROM PUBLIC;


--
-- Name: TABLE orders; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.orders TO service_role;
GRANT SELECT ON TABLE public.orders TO authenticated;


--
-- Name: COLUMN orders.status; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(status) ON TABLE public.orders TO authenticated;


--
-- Name: FUNCTION lock_own_order(p_order uuid, p_status text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.lock_own_order(p_order uuid, p_status text) FROM PUBLIC;


--
-- Name: FUNCTION lookup_wait(p_action text, p_username text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.lookup_wait(p_action text, p_username text) FROM PUBLIC;


--
-- Name: TABLE inventory_losses; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.inventory_losses TO service_role;
GRANT SELECT ON TABLE public.inventory_losses TO authenticated;


--
-- Name: COLUMN inventory_losses.is_archived; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(is_archived) ON TABLE public.inventory_losses TO authenticated;


--
-- Name: FUNCTION loss_day_add(p_row public.inventory_losses, p_sign integer); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.loss_day_add(p_row public.inventory_losses, p_sign integer) FROM PUBLIC;


--
-- Name: FUNCTION losses_keep_day_sums(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.losses_keep_day_sums() FROM PUBLIC;


--
-- Name: FUNCTION mail_outbox_code_life(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.mail_outbox_code_life() FROM PUBLIC;


--
-- Name: FUNCTION mail_outbox_wake(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.mail_outbox_wake() FROM PUBLIC;


--
-- Name: FUNCTION mailbox(p_address text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.mailbox(p_address text) FROM PUBLIC;


--
-- Name: FUNCTION may_rate(p_type text, p_id uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.may_rate(p_type text, p_id uuid) FROM PUBLIC;


--
-- Name: FUNCTION messages_guard(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.messages_guard() FROM PUBLIC;


--
-- Name: FUNCTION messages_one_per_request(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.messages_one_per_request() FROM PUBLIC;


--
-- Name: FUNCTION new_email_code(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.new_email_code() FROM PUBLIC;


--
-- Name: FUNCTION new_invite_code(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.new_invite_code() FROM PUBLIC;
GRANT ALL ON FUNCTION private.new_invite_code() TO service_role;


--
-- Name: FUNCTION normal_username(p_text text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.normal_username(p_text text) FROM PUBLIC;


--
-- Name: FUNCTION notify_refusal(p_sender uuid, p_recipient uuid, p_type text, p_title text, p_body text, p_data jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.notify_refusal(p_sender uuid, p_recipient uuid, p_type text, p_title text, p_body text, p_data jsonb) FROM PUBLIC;


--
-- Name: FUNCTION object_kept(p_bucket text, p_name text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.object_kept(p_bucket text, p_name text) FROM PUBLIC;
GRANT ALL ON FUNCTION private.object_kept(p_bucket text, p_name text) TO authenticated;


--
-- Name: FUNCTION order_count_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_count_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone) FROM PUBLIC;


--
-- Name: FUNCTION order_day_add(p_order public.orders, p_sign integer); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_day_add(p_order public.orders, p_sign integer) FROM PUBLIC;


--
-- Name: FUNCTION order_day_add(p_order public.orders, p_sign integer, p_profit numeric); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_day_add(p_order public.orders, p_sign integer, p_profit numeric) FROM PUBLIC;


--
-- Name: FUNCTION order_item_rows(p_items jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_item_rows(p_items jsonb) FROM PUBLIC;


--
-- Name: FUNCTION order_items_keep_day_figures(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_items_keep_day_figures() FROM PUBLIC;


--
-- Name: FUNCTION order_items_keep_product_days(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_items_keep_product_days() FROM PUBLIC;


--
-- Name: FUNCTION order_profit(p_order_id uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_profit(p_order_id uuid) FROM PUBLIC;


--
-- Name: FUNCTION order_receipt_covers(p_order public.orders); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_receipt_covers(p_order public.orders) FROM PUBLIC;


--
-- Name: FUNCTION order_receipt_open(p_order uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_receipt_open(p_order uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION private.order_receipt_open(p_order uuid) TO authenticated;


--
-- Name: FUNCTION order_receipts_short(p_order public.orders); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_receipts_short(p_order public.orders) FROM PUBLIC;


--
-- Name: FUNCTION order_wait_for_receipt(p_order uuid, p_cash_before numeric); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_wait_for_receipt(p_order uuid, p_cash_before numeric) FROM PUBLIC;


--
-- Name: FUNCTION order_waits_for_receipt(p_order uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.order_waits_for_receipt(p_order uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION private.order_waits_for_receipt(p_order uuid) TO authenticated;


--
-- Name: FUNCTION orders_accept_covered(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.orders_accept_covered() FROM PUBLIC;


--
-- Name: FUNCTION orders_awaiting_since(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.orders_awaiting_since() FROM PUBLIC;


--
-- Name: FUNCTION orders_book_waiting_credit(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.orders_book_waiting_credit() FROM PUBLIC;


--
-- Name: FUNCTION orders_guard(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.orders_guard() FROM PUBLIC;


--
-- Name: FUNCTION orders_keep_client_figures(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.orders_keep_client_figures() FROM PUBLIC;


--
-- Name: FUNCTION orders_keep_day_figures(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.orders_keep_day_figures() FROM PUBLIC;


--
-- Name: FUNCTION orders_keep_product_days(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.orders_keep_product_days() FROM PUBLIC;


--
-- Name: FUNCTION orders_reverse(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.orders_reverse() FROM PUBLIC;


--
-- Name: FUNCTION owner_pin_refusal(p_owner_pin text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.owner_pin_refusal(p_owner_pin text) FROM PUBLIC;


--
-- Name: FUNCTION payment_proofs_guard(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.payment_proofs_guard() FROM PUBLIC;


--
-- Name: FUNCTION payment_proofs_order_kept(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.payment_proofs_order_kept() FROM PUBLIC;
GRANT ALL ON FUNCTION private.payment_proofs_order_kept() TO authenticated;


--
-- Name: FUNCTION payment_proofs_release_order(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.payment_proofs_release_order() FROM PUBLIC;


--
-- Name: TABLE credit_requests; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.credit_requests TO service_role;
GRANT SELECT ON TABLE public.credit_requests TO authenticated;


--
-- Name: COLUMN credit_requests.status; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(status) ON TABLE public.credit_requests TO authenticated;


--
-- Name: COLUMN credit_requests.resolved_at; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(resolved_at) ON TABLE public.credit_requests TO authenticated;


--
-- Name: FUNCTION pending_opening_request(p_request_id uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pending_opening_request(p_request_id uuid) FROM PUBLIC;


--
-- Name: TABLE payment_proofs; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.payment_proofs TO service_role;
GRANT SELECT,DELETE ON TABLE public.payment_proofs TO authenticated;


--
-- Name: COLUMN payment_proofs.shop_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(shop_id) ON TABLE public.payment_proofs TO authenticated;


--
-- Name: COLUMN payment_proofs.customer_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(customer_id) ON TABLE public.payment_proofs TO authenticated;


--
-- Name: COLUMN payment_proofs.order_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(order_id) ON TABLE public.payment_proofs TO authenticated;


--
-- Name: COLUMN payment_proofs.type; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(type) ON TABLE public.payment_proofs TO authenticated;


--
-- Name: COLUMN payment_proofs.bank; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(bank),UPDATE(bank) ON TABLE public.payment_proofs TO authenticated;


--
-- Name: COLUMN payment_proofs.bank_phone; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(bank_phone),UPDATE(bank_phone) ON TABLE public.payment_proofs TO authenticated;


--
-- Name: COLUMN payment_proofs.image_url; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(image_url),UPDATE(image_url) ON TABLE public.payment_proofs TO authenticated;


--
-- Name: COLUMN payment_proofs.amount; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(amount),UPDATE(amount) ON TABLE public.payment_proofs TO authenticated;


--
-- Name: FUNCTION pending_repayment_proof(p_proof_id uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pending_repayment_proof(p_proof_id uuid) FROM PUBLIC;


--
-- Name: FUNCTION pin_ceiling_reached(p_user uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pin_ceiling_reached(p_user uuid) FROM PUBLIC;


--
-- Name: FUNCTION pin_changed(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pin_changed() FROM PUBLIC;


--
-- Name: FUNCTION pin_format_ok(p_pin text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pin_format_ok(p_pin text) FROM PUBLIC;


--
-- Name: FUNCTION pin_refusal_answer(p_refusal jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pin_refusal_answer(p_refusal jsonb) FROM PUBLIC;


--
-- Name: FUNCTION pos_check_credit(p_lines jsonb, p_enabled boolean, p_limit numeric, p_expiry date, p_balance numeric, p_debt numeric); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pos_check_credit(p_lines jsonb, p_enabled boolean, p_limit numeric, p_expiry date, p_balance numeric, p_debt numeric) FROM PUBLIC;


--
-- Name: FUNCTION pos_check_items(p_items jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pos_check_items(p_items jsonb) FROM PUBLIC;


--
-- Name: FUNCTION pos_debt(p_kind text, p_debt numeric, p_total numeric); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pos_debt(p_kind text, p_debt numeric, p_total numeric) FROM PUBLIC;


--
-- Name: FUNCTION pos_lock_products(p_items jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pos_lock_products(p_items jsonb) FROM PUBLIC;


--
-- Name: FUNCTION pos_write_order(p_shop uuid, p_customer uuid, p_offline uuid, p_lines jsonb, p_total numeric, p_debt numeric, p_note text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.pos_write_order(p_shop uuid, p_customer uuid, p_offline uuid, p_lines jsonb, p_total numeric, p_debt numeric, p_note text) FROM PUBLIC;


--
-- Name: FUNCTION priced_lines(p_shop uuid, p_items jsonb, p_order uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.priced_lines(p_shop uuid, p_items jsonb, p_order uuid) FROM PUBLIC;


--
-- Name: FUNCTION product_days_apply(p_changes private.product_day_change[], p_leaving uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.product_days_apply(p_changes private.product_day_change[], p_leaving uuid) FROM PUBLIC;


--
-- Name: FUNCTION product_days_counted(p_shop uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.product_days_counted(p_shop uuid) FROM PUBLIC;


--
-- Name: TABLE order_items; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.order_items TO service_role;


--
-- Name: COLUMN order_items.id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(id) ON TABLE public.order_items TO authenticated;


--
-- Name: COLUMN order_items.order_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(order_id) ON TABLE public.order_items TO authenticated;


--
-- Name: COLUMN order_items.product_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(product_id) ON TABLE public.order_items TO authenticated;


--
-- Name: COLUMN order_items.product_name_ar; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(product_name_ar) ON TABLE public.order_items TO authenticated;


--
-- Name: COLUMN order_items.product_name_fr; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(product_name_fr) ON TABLE public.order_items TO authenticated;


--
-- Name: COLUMN order_items.unit_type; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(unit_type) ON TABLE public.order_items TO authenticated;


--
-- Name: COLUMN order_items.quantity; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(quantity) ON TABLE public.order_items TO authenticated;


--
-- Name: COLUMN order_items.unit_price; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(unit_price) ON TABLE public.order_items TO authenticated;


--
-- Name: COLUMN order_items.subtotal; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(subtotal) ON TABLE public.order_items TO authenticated;


--
-- Name: COLUMN order_items.photo_url; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(photo_url) ON TABLE public.order_items TO authenticated;


--
-- Name: FUNCTION product_days_lines_changed(p_old public.order_items[], p_new public.order_items[]); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.product_days_lines_changed(p_old public.order_items[], p_new public.order_items[]) FROM PUBLIC;


--
-- Name: FUNCTION product_days_order(p_order public.orders, p_sign integer); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.product_days_order(p_order public.orders, p_sign integer) FROM PUBLIC;


--
-- Name: FUNCTION products_profit(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.products_profit() FROM PUBLIC;


--
-- Name: FUNCTION products_stock_state(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.products_stock_state() FROM PUBLIC;


--
-- Name: FUNCTION profile(p_user uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.profile(p_user uuid) FROM PUBLIC;


--
-- Name: FUNCTION purge_deleted_accounts(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.purge_deleted_accounts() FROM PUBLIC;
GRANT ALL ON FUNCTION private.purge_deleted_accounts() TO service_role;


--
-- Name: FUNCTION ranking_orders_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone, p_payment text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.ranking_orders_between(shop uuid, p_start timestamp with time zone, p_end timestamp with time zone, p_payment text) FROM PUBLIC;


--
-- Name: FUNCTION ranking_payment_checked(p_payment text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.ranking_payment_checked(p_payment text) FROM PUBLIC;


--
-- Name: FUNCTION rate_hit(p_bucket text, p_subject text, p_window interval, p_max integer); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.rate_hit(p_bucket text, p_subject text, p_window interval, p_max integer) FROM PUBLIC;


--
-- Name: FUNCTION rate_prune(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.rate_prune() FROM PUBLIC;


--
-- Name: FUNCTION rating_visible(p_type text, p_id uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.rating_visible(p_type text, p_id uuid) FROM PUBLIC;


--
-- Name: FUNCTION refuse_when_banned(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.refuse_when_banned() FROM PUBLIC;


--
-- Name: FUNCTION repayment_fits(p_shop uuid, p_proof uuid, p_amount numeric); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.repayment_fits(p_shop uuid, p_proof uuid, p_amount numeric) FROM PUBLIC;
GRANT ALL ON FUNCTION private.repayment_fits(p_shop uuid, p_proof uuid, p_amount numeric) TO authenticated;
GRANT ALL ON FUNCTION private.repayment_fits(p_shop uuid, p_proof uuid, p_amount numeric) TO service_role;


--
-- Name: FUNCTION reports_fill(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.reports_fill() FROM PUBLIC;


--
-- Name: TABLE reports; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.reports TO service_role;


--
-- Name: COLUMN reports.reporter_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(reporter_id) ON TABLE public.reports TO authenticated;


--
-- Name: COLUMN reports.context; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(context) ON TABLE public.reports TO authenticated;


--
-- Name: COLUMN reports.reason; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(reason) ON TABLE public.reports TO authenticated;


--
-- Name: COLUMN reports.reporter_role; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(reporter_role) ON TABLE public.reports TO authenticated;


--
-- Name: COLUMN reports.target_role; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(target_role) ON TABLE public.reports TO authenticated;


--
-- Name: COLUMN reports.target_user_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(target_user_id) ON TABLE public.reports TO authenticated;


--
-- Name: COLUMN reports.order_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(order_id) ON TABLE public.reports TO authenticated;


--
-- Name: COLUMN reports.payment_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(payment_id) ON TABLE public.reports TO authenticated;


--
-- Name: COLUMN reports.details; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(details) ON TABLE public.reports TO authenticated;


--
-- Name: COLUMN reports.message_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(message_id) ON TABLE public.reports TO authenticated;


--
-- Name: COLUMN reports.context_snapshot; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(context_snapshot) ON TABLE public.reports TO authenticated;


--
-- Name: FUNCTION reports_prepare(r public.reports); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.reports_prepare(r public.reports) FROM PUBLIC;
GRANT ALL ON FUNCTION private.reports_prepare(r public.reports) TO anon;
GRANT ALL ON FUNCTION private.reports_prepare(r public.reports) TO authenticated;
GRANT ALL ON FUNCTION private.reports_prepare(r public.reports) TO service_role;


--
-- Name: FUNCTION request_hash(p_request text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.request_hash(p_request text) FROM PUBLIC;


--
-- Name: FUNCTION request_id_ok(p_request text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.request_id_ok(p_request text) FROM PUBLIC;


--
-- Name: FUNCTION request_lines(p_items jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.request_lines(p_items jsonb) FROM PUBLIC;


--
-- Name: FUNCTION request_replay(p_procedure text, p_key uuid, p_args jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.request_replay(p_procedure text, p_key uuid, p_args jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION private.request_replay(p_procedure text, p_key uuid, p_args jsonb) TO authenticated;
GRANT ALL ON FUNCTION private.request_replay(p_procedure text, p_key uuid, p_args jsonb) TO service_role;


--
-- Name: FUNCTION request_result(p_key uuid, p_result jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.request_result(p_key uuid, p_result jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION private.request_result(p_key uuid, p_result jsonb) TO authenticated;
GRANT ALL ON FUNCTION private.request_result(p_key uuid, p_result jsonb) TO service_role;


--
-- Name: FUNCTION require_account_writer(p_owner_only boolean); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.require_account_writer(p_owner_only boolean) FROM PUBLIC;


--
-- Name: FUNCTION require_customer(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.require_customer() FROM PUBLIC;


--
-- Name: FUNCTION require_owner(p_shop_only boolean); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.require_owner(p_shop_only boolean) FROM PUBLIC;


--
-- Name: FUNCTION reset_ceiling_reached(p_user uuid); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.reset_ceiling_reached(p_user uuid) FROM PUBLIC;


--
-- Name: FUNCTION round_numbers(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.round_numbers() FROM PUBLIC;


--
-- Name: FUNCTION sales_between(shop uuid, p_from timestamp with time zone, p_before timestamp with time zone, OUT revenue numeric, OUT completed integer, OUT credit numeric, OUT profit numeric); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.sales_between(shop uuid, p_from timestamp with time zone, p_before timestamp with time zone, OUT revenue numeric, OUT completed integer, OUT credit numeric, OUT profit numeric) FROM PUBLIC;


--
-- Name: FUNCTION secret_matches(p_secret text, p_hash text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.secret_matches(p_secret text, p_hash text) FROM PUBLIC;


--
-- Name: FUNCTION send_email_code(p_user uuid, p_purpose text, p_email text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.send_email_code(p_user uuid, p_purpose text, p_email text) FROM PUBLIC;


--
-- Name: FUNCTION send_email_code(p_user uuid, p_purpose text, p_email text, p_request text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.send_email_code(p_user uuid, p_purpose text, p_email text, p_request text) FROM PUBLIC;


--
-- Name: FUNCTION server_context(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.server_context() FROM PUBLIC;


--
-- Name: FUNCTION shop_caller(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.shop_caller() FROM PUBLIC;


--
-- Name: FUNCTION shops_guard(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.shops_guard() FROM PUBLIC;


--
-- Name: FUNCTION sign_in_check(p_user uuid, p_pin text, p_allow_staff boolean, p_code text, p_request text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.sign_in_check(p_user uuid, p_pin text, p_allow_staff boolean, p_code text, p_request text) FROM PUBLIC;


--
-- Name: FUNCTION sign_in_needs_code(p_user uuid, p_address text, p_known boolean); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.sign_in_needs_code(p_user uuid, p_address text, p_known boolean) FROM PUBLIC;


--
-- Name: FUNCTION support_username(p_username text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.support_username(p_username text) FROM PUBLIC;


--
-- Name: FUNCTION take_storage_removals(p_limit integer); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.take_storage_removals(p_limit integer) FROM PUBLIC;
GRANT ALL ON FUNCTION private.take_storage_removals(p_limit integer) TO service_role;


--
-- Name: FUNCTION throttle(p_action text, p_username text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.throttle(p_action text, p_username text) FROM PUBLIC;


--
-- Name: FUNCTION try_uuid(p_text text); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.try_uuid(p_text text) FROM PUBLIC;
GRANT ALL ON FUNCTION private.try_uuid(p_text text) TO anon;
GRANT ALL ON FUNCTION private.try_uuid(p_text text) TO authenticated;
GRANT ALL ON FUNCTION private.try_uuid(p_text text) TO service_role;


--
-- Name: FUNCTION unknown_names_wait(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.unknown_names_wait() FROM PUBLIC;


--
-- Name: FUNCTION user_feedback_banned(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.user_feedback_banned() FROM PUBLIC;


--
-- Name: FUNCTION user_feedback_guard(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.user_feedback_guard() FROM PUBLIC;


--
-- Name: TABLE user_feedback; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.user_feedback TO service_role;
GRANT SELECT ON TABLE public.user_feedback TO authenticated;


--
-- Name: COLUMN user_feedback.user_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(user_id) ON TABLE public.user_feedback TO authenticated;


--
-- Name: COLUMN user_feedback.user_type; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(user_type) ON TABLE public.user_feedback TO authenticated;


--
-- Name: COLUMN user_feedback.message; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(message) ON TABLE public.user_feedback TO authenticated;


--
-- Name: COLUMN user_feedback.image_url; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(image_url) ON TABLE public.user_feedback TO authenticated;


--
-- Name: COLUMN user_feedback.kind; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(kind) ON TABLE public.user_feedback TO authenticated;


--
-- Name: COLUMN user_feedback.ban_history_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(ban_history_id) ON TABLE public.user_feedback TO authenticated;


--
-- Name: FUNCTION user_feedback_prepare(f public.user_feedback); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.user_feedback_prepare(f public.user_feedback) FROM PUBLIC;
GRANT ALL ON FUNCTION private.user_feedback_prepare(f public.user_feedback) TO anon;
GRANT ALL ON FUNCTION private.user_feedback_prepare(f public.user_feedback) TO authenticated;
GRANT ALL ON FUNCTION private.user_feedback_prepare(f public.user_feedback) TO service_role;


--
-- Name: FUNCTION users_guard(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.users_guard() FROM PUBLIC;


--
-- Name: FUNCTION withdraw_deletion_on_debt(); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.withdraw_deletion_on_debt() FROM PUBLIC;


--
-- Name: FUNCTION write_order_lines(p_order uuid, p_lines jsonb); Type: ACL; Schema: private; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION private.write_order_lines(p_order uuid, p_lines jsonb) FROM PUBLIC;


--
-- Name: FUNCTION accept_order(p_order_id uuid, p_prep_minutes integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.accept_order(p_order_id uuid, p_prep_minutes integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.accept_order(p_order_id uuid, p_prep_minutes integer) TO service_role;
GRANT ALL ON FUNCTION public.accept_order(p_order_id uuid, p_prep_minutes integer) TO authenticated;


--
-- Name: FUNCTION accept_terms(p_version text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.accept_terms(p_version text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.accept_terms(p_version text) TO service_role;
GRANT ALL ON FUNCTION public.accept_terms(p_version text) TO authenticated;


--
-- Name: FUNCTION add_expense(p_shop_id uuid, p_name text, p_amount numeric, p_expense_date date, p_description text, p_category text, p_receipt_url text, p_request_key uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.add_expense(p_shop_id uuid, p_name text, p_amount numeric, p_expense_date date, p_description text, p_category text, p_receipt_url text, p_request_key uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.add_expense(p_shop_id uuid, p_name text, p_amount numeric, p_expense_date date, p_description text, p_category text, p_receipt_url text, p_request_key uuid) TO service_role;
GRANT ALL ON FUNCTION public.add_expense(p_shop_id uuid, p_name text, p_amount numeric, p_expense_date date, p_description text, p_category text, p_receipt_url text, p_request_key uuid) TO authenticated;


--
-- Name: FUNCTION approve_credit_request(p_request_id uuid, p_limit numeric, p_expiry date); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.approve_credit_request(p_request_id uuid, p_limit numeric, p_expiry date) FROM PUBLIC;
GRANT ALL ON FUNCTION public.approve_credit_request(p_request_id uuid, p_limit numeric, p_expiry date) TO service_role;
GRANT ALL ON FUNCTION public.approve_credit_request(p_request_id uuid, p_limit numeric, p_expiry date) TO authenticated;


--
-- Name: FUNCTION cancel_account_deletion(); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.cancel_account_deletion() FROM PUBLIC;
GRANT ALL ON FUNCTION public.cancel_account_deletion() TO service_role;
GRANT ALL ON FUNCTION public.cancel_account_deletion() TO authenticated;


--
-- Name: FUNCTION clear_staff_pin(p_owner_pin text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.clear_staff_pin(p_owner_pin text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.clear_staff_pin(p_owner_pin text) TO service_role;
GRANT ALL ON FUNCTION public.clear_staff_pin(p_owner_pin text) TO authenticated;


--
-- Name: FUNCTION close_credit_book(p_shop_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.close_credit_book(p_shop_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.close_credit_book(p_shop_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.close_credit_book(p_shop_id uuid) TO authenticated;


--
-- Name: FUNCTION confirm_delivery(p_order_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.confirm_delivery(p_order_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.confirm_delivery(p_order_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.confirm_delivery(p_order_id uuid) TO authenticated;


--
-- Name: FUNCTION confirm_payment_proof(p_proof_id uuid, p_amount numeric); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.confirm_payment_proof(p_proof_id uuid, p_amount numeric) FROM PUBLIC;
GRANT ALL ON FUNCTION public.confirm_payment_proof(p_proof_id uuid, p_amount numeric) TO service_role;
GRANT ALL ON FUNCTION public.confirm_payment_proof(p_proof_id uuid, p_amount numeric) TO authenticated;


--
-- Name: FUNCTION convert_offline_to_app(p_offline_customer_id uuid, p_customer_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.convert_offline_to_app(p_offline_customer_id uuid, p_customer_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.convert_offline_to_app(p_offline_customer_id uuid, p_customer_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.convert_offline_to_app(p_offline_customer_id uuid, p_customer_id uuid) TO authenticated;


--
-- Name: FUNCTION create_support_request(p_username text, p_reason text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.create_support_request(p_username text, p_reason text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.create_support_request(p_username text, p_reason text) TO service_role;
GRANT ALL ON FUNCTION public.create_support_request(p_username text, p_reason text) TO anon;
GRANT ALL ON FUNCTION public.create_support_request(p_username text, p_reason text) TO authenticated;


--
-- Name: FUNCTION custom_access_token_hook(event jsonb); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.custom_access_token_hook(event jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION public.custom_access_token_hook(event jsonb) TO service_role;


--
-- Name: FUNCTION disable_credit(p_customer_id uuid, p_zero boolean); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.disable_credit(p_customer_id uuid, p_zero boolean) FROM PUBLIC;
GRANT ALL ON FUNCTION public.disable_credit(p_customer_id uuid, p_zero boolean) TO service_role;
GRANT ALL ON FUNCTION public.disable_credit(p_customer_id uuid, p_zero boolean) TO authenticated;


--
-- Name: FUNCTION edit_order(p_order_id uuid, p_items jsonb, p_note text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.edit_order(p_order_id uuid, p_items jsonb, p_note text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.edit_order(p_order_id uuid, p_items jsonb, p_note text) TO service_role;
GRANT ALL ON FUNCTION public.edit_order(p_order_id uuid, p_items jsonb, p_note text) TO authenticated;


--
-- Name: FUNCTION export_my_data(); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.export_my_data() FROM PUBLIC;
GRANT ALL ON FUNCTION public.export_my_data() TO service_role;
GRANT ALL ON FUNCTION public.export_my_data() TO anon;
GRANT ALL ON FUNCTION public.export_my_data() TO authenticated;


--
-- Name: FUNCTION get_my_profile(); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.get_my_profile() FROM PUBLIC;
GRANT ALL ON FUNCTION public.get_my_profile() TO service_role;
GRANT ALL ON FUNCTION public.get_my_profile() TO anon;
GRANT ALL ON FUNCTION public.get_my_profile() TO authenticated;


--
-- Name: FUNCTION get_rating(p_type text, p_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.get_rating(p_type text, p_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.get_rating(p_type text, p_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.get_rating(p_type text, p_id uuid) TO authenticated;


--
-- Name: FUNCTION get_shop_preview(p_code text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.get_shop_preview(p_code text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.get_shop_preview(p_code text) TO service_role;
GRANT ALL ON FUNCTION public.get_shop_preview(p_code text) TO authenticated;


--
-- Name: FUNCTION has_open_support_request(p_username text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.has_open_support_request(p_username text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.has_open_support_request(p_username text) TO service_role;
GRANT ALL ON FUNCTION public.has_open_support_request(p_username text) TO anon;
GRANT ALL ON FUNCTION public.has_open_support_request(p_username text) TO authenticated;


--
-- Name: FUNCTION join_or_rejoin_shop(p_shop_id uuid, p_via text, p_code text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.join_or_rejoin_shop(p_shop_id uuid, p_via text, p_code text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.join_or_rejoin_shop(p_shop_id uuid, p_via text, p_code text) TO service_role;
GRANT ALL ON FUNCTION public.join_or_rejoin_shop(p_shop_id uuid, p_via text, p_code text) TO authenticated;


--
-- Name: FUNCTION leave_shop_now(p_shop_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.leave_shop_now(p_shop_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.leave_shop_now(p_shop_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.leave_shop_now(p_shop_id uuid) TO authenticated;


--
-- Name: FUNCTION logout_everywhere(p_owner_pin text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.logout_everywhere(p_owner_pin text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.logout_everywhere(p_owner_pin text) TO service_role;
GRANT ALL ON FUNCTION public.logout_everywhere(p_owner_pin text) TO authenticated;


--
-- Name: FUNCTION mail_claim(p_limit integer, p_lease_seconds integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.mail_claim(p_limit integer, p_lease_seconds integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.mail_claim(p_limit integer, p_lease_seconds integer) TO service_role;


--
-- Name: FUNCTION mail_failed(p_id bigint, p_lease uuid, p_answer text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.mail_failed(p_id bigint, p_lease uuid, p_answer text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.mail_failed(p_id bigint, p_lease uuid, p_answer text) TO service_role;


--
-- Name: FUNCTION mail_sent(p_id bigint, p_lease uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.mail_sent(p_id bigint, p_lease uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.mail_sent(p_id bigint, p_lease uuid) TO service_role;


--
-- Name: FUNCTION mark_staff_session(p_session_id uuid, p_user_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.mark_staff_session(p_session_id uuid, p_user_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.mark_staff_session(p_session_id uuid, p_user_id uuid) TO service_role;


--
-- Name: FUNCTION offline_return_order(p_order_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.offline_return_order(p_order_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.offline_return_order(p_order_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.offline_return_order(p_order_id uuid) TO authenticated;


--
-- Name: FUNCTION offline_sale(p_offline_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.offline_sale(p_offline_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.offline_sale(p_offline_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid) TO service_role;
GRANT ALL ON FUNCTION public.offline_sale(p_offline_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid) TO authenticated;


--
-- Name: FUNCTION place_order(p_shop_id uuid, p_items jsonb, p_note text, p_payment_kind text, p_request_key uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.place_order(p_shop_id uuid, p_items jsonb, p_note text, p_payment_kind text, p_request_key uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.place_order(p_shop_id uuid, p_items jsonb, p_note text, p_payment_kind text, p_request_key uuid) TO service_role;
GRANT ALL ON FUNCTION public.place_order(p_shop_id uuid, p_items jsonb, p_note text, p_payment_kind text, p_request_key uuid) TO authenticated;


--
-- Name: FUNCTION pos_sale(p_shop_id uuid, p_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.pos_sale(p_shop_id uuid, p_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.pos_sale(p_shop_id uuid, p_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid) TO service_role;
GRANT ALL ON FUNCTION public.pos_sale(p_shop_id uuid, p_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid) TO authenticated;


--
-- Name: FUNCTION rate(p_type text, p_id uuid, p_stars integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.rate(p_type text, p_id uuid, p_stars integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.rate(p_type text, p_id uuid, p_stars integer) TO service_role;
GRANT ALL ON FUNCTION public.rate(p_type text, p_id uuid, p_stars integer) TO authenticated;


--
-- Name: FUNCTION record_inventory_loss(p_product_id uuid, p_quantity numeric, p_reason text, p_loss_date date, p_request_key uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.record_inventory_loss(p_product_id uuid, p_quantity numeric, p_reason text, p_loss_date date, p_request_key uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.record_inventory_loss(p_product_id uuid, p_quantity numeric, p_reason text, p_loss_date date, p_request_key uuid) TO service_role;
GRANT ALL ON FUNCTION public.record_inventory_loss(p_product_id uuid, p_quantity numeric, p_reason text, p_loss_date date, p_request_key uuid) TO authenticated;


--
-- Name: FUNCTION record_purchase_debt(p_order_id uuid, p_amount numeric); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.record_purchase_debt(p_order_id uuid, p_amount numeric) FROM PUBLIC;
GRANT ALL ON FUNCTION public.record_purchase_debt(p_order_id uuid, p_amount numeric) TO service_role;
GRANT ALL ON FUNCTION public.record_purchase_debt(p_order_id uuid, p_amount numeric) TO authenticated;


--
-- Name: FUNCTION reject_credit_request(p_request_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.reject_credit_request(p_request_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.reject_credit_request(p_request_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.reject_credit_request(p_request_id uuid) TO authenticated;


--
-- Name: FUNCTION reject_order(p_order_id uuid, p_reason text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.reject_order(p_order_id uuid, p_reason text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.reject_order(p_order_id uuid, p_reason text) TO service_role;
GRANT ALL ON FUNCTION public.reject_order(p_order_id uuid, p_reason text) TO authenticated;


--
-- Name: FUNCTION reject_payment_proof(p_proof_id uuid, p_reason text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.reject_payment_proof(p_proof_id uuid, p_reason text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.reject_payment_proof(p_proof_id uuid, p_reason text) TO service_role;
GRANT ALL ON FUNCTION public.reject_payment_proof(p_proof_id uuid, p_reason text) TO authenticated;


--
-- Name: FUNCTION remove_customer(p_customer_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.remove_customer(p_customer_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.remove_customer(p_customer_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.remove_customer(p_customer_id uuid) TO authenticated;


--
-- Name: FUNCTION request_account_deletion(p_pin text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.request_account_deletion(p_pin text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.request_account_deletion(p_pin text) TO service_role;
GRANT ALL ON FUNCTION public.request_account_deletion(p_pin text) TO authenticated;


--
-- Name: FUNCTION request_credit_book(p_shop_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.request_credit_book(p_shop_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.request_credit_book(p_shop_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.request_credit_book(p_shop_id uuid) TO authenticated;


--
-- Name: FUNCTION respond_credit_offer(p_request_id uuid, p_approve boolean); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.respond_credit_offer(p_request_id uuid, p_approve boolean) FROM PUBLIC;
GRANT ALL ON FUNCTION public.respond_credit_offer(p_request_id uuid, p_approve boolean) TO service_role;
GRANT ALL ON FUNCTION public.respond_credit_offer(p_request_id uuid, p_approve boolean) TO authenticated;


--
-- Name: FUNCTION respond_debt_request(p_request_id uuid, p_approve boolean); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.respond_debt_request(p_request_id uuid, p_approve boolean) FROM PUBLIC;
GRANT ALL ON FUNCTION public.respond_debt_request(p_request_id uuid, p_approve boolean) TO service_role;
GRANT ALL ON FUNCTION public.respond_debt_request(p_request_id uuid, p_approve boolean) TO authenticated;


--
-- Name: FUNCTION restore_stock(p_product_id uuid, p_qty numeric, p_expiry date); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.restore_stock(p_product_id uuid, p_qty numeric, p_expiry date) FROM PUBLIC;
GRANT ALL ON FUNCTION public.restore_stock(p_product_id uuid, p_qty numeric, p_expiry date) TO service_role;
GRANT ALL ON FUNCTION public.restore_stock(p_product_id uuid, p_qty numeric, p_expiry date) TO authenticated;


--
-- Name: FUNCTION run_server_function(p_name text, p_body jsonb, p_claims jsonb, p_headers jsonb, p_context jsonb); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.run_server_function(p_name text, p_body jsonb, p_claims jsonb, p_headers jsonb, p_context jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION public.run_server_function(p_name text, p_body jsonb, p_claims jsonb, p_headers jsonb, p_context jsonb) TO service_role;


--
-- Name: FUNCTION set_bank_accounts(p_owner_pin text, p_accounts jsonb); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.set_bank_accounts(p_owner_pin text, p_accounts jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION public.set_bank_accounts(p_owner_pin text, p_accounts jsonb) TO service_role;
GRANT ALL ON FUNCTION public.set_bank_accounts(p_owner_pin text, p_accounts jsonb) TO authenticated;


--
-- Name: FUNCTION set_email_notifications(p_enabled boolean); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.set_email_notifications(p_enabled boolean) FROM PUBLIC;
GRANT ALL ON FUNCTION public.set_email_notifications(p_enabled boolean) TO service_role;
GRANT ALL ON FUNCTION public.set_email_notifications(p_enabled boolean) TO authenticated;


--
-- Name: FUNCTION set_product_stock(p_product_id uuid, p_expected numeric, p_stock numeric); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.set_product_stock(p_product_id uuid, p_expected numeric, p_stock numeric) FROM PUBLIC;
GRANT ALL ON FUNCTION public.set_product_stock(p_product_id uuid, p_expected numeric, p_stock numeric) TO service_role;
GRANT ALL ON FUNCTION public.set_product_stock(p_product_id uuid, p_expected numeric, p_stock numeric) TO authenticated;


--
-- Name: FUNCTION set_staff_pin(p_owner_pin text, p_staff_pin text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.set_staff_pin(p_owner_pin text, p_staff_pin text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.set_staff_pin(p_owner_pin text, p_staff_pin text) TO service_role;
GRANT ALL ON FUNCTION public.set_staff_pin(p_owner_pin text, p_staff_pin text) TO authenticated;


--
-- Name: FUNCTION settle_debt(p_customer_id uuid, p_amount numeric, p_description text, p_request_key uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.settle_debt(p_customer_id uuid, p_amount numeric, p_description text, p_request_key uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.settle_debt(p_customer_id uuid, p_amount numeric, p_description text, p_request_key uuid) TO service_role;
GRANT ALL ON FUNCTION public.settle_debt(p_customer_id uuid, p_amount numeric, p_description text, p_request_key uuid) TO authenticated;


--
-- Name: FUNCTION shop_client_figures(p_shop_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_client_figures(p_shop_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_client_figures(p_shop_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.shop_client_figures(p_shop_id uuid) TO authenticated;


--
-- Name: FUNCTION shop_client_figures_of(p_shop_id uuid, p_customer_ids uuid[]); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_client_figures_of(p_shop_id uuid, p_customer_ids uuid[]) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_client_figures_of(p_shop_id uuid, p_customer_ids uuid[]) TO service_role;
GRANT ALL ON FUNCTION public.shop_client_figures_of(p_shop_id uuid, p_customer_ids uuid[]) TO authenticated;


--
-- Name: FUNCTION shop_clients_seen_since(p_since timestamp with time zone); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_clients_seen_since(p_since timestamp with time zone) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_clients_seen_since(p_since timestamp with time zone) TO service_role;
GRANT ALL ON FUNCTION public.shop_clients_seen_since(p_since timestamp with time zone) TO authenticated;


--
-- Name: FUNCTION shop_completed_orders_total(p_start timestamp with time zone, p_end timestamp with time zone); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_completed_orders_total(p_start timestamp with time zone, p_end timestamp with time zone) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_completed_orders_total(p_start timestamp with time zone, p_end timestamp with time zone) TO service_role;
GRANT ALL ON FUNCTION public.shop_completed_orders_total(p_start timestamp with time zone, p_end timestamp with time zone) TO authenticated;


--
-- Name: FUNCTION shop_conversations_page(p_shop_id uuid, p_since timestamp with time zone, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_conversations_page(p_shop_id uuid, p_since timestamp with time zone, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_conversations_page(p_shop_id uuid, p_since timestamp with time zone, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) TO service_role;
GRANT ALL ON FUNCTION public.shop_conversations_page(p_shop_id uuid, p_since timestamp with time zone, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) TO authenticated;


--
-- Name: FUNCTION shop_debt_period_sums(p_shop_id uuid, p_start timestamp with time zone, p_end timestamp with time zone); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_debt_period_sums(p_shop_id uuid, p_start timestamp with time zone, p_end timestamp with time zone) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_debt_period_sums(p_shop_id uuid, p_start timestamp with time zone, p_end timestamp with time zone) TO service_role;
GRANT ALL ON FUNCTION public.shop_debt_period_sums(p_shop_id uuid, p_start timestamp with time zone, p_end timestamp with time zone) TO authenticated;


--
-- Name: FUNCTION shop_expense_sums(p_shop_id uuid, p_from date, p_to date); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_expense_sums(p_shop_id uuid, p_from date, p_to date) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_expense_sums(p_shop_id uuid, p_from date, p_to date) TO service_role;
GRANT ALL ON FUNCTION public.shop_expense_sums(p_shop_id uuid, p_from date, p_to date) TO authenticated;


--
-- Name: FUNCTION shop_expenses_page(p_shop_id uuid, p_from date, p_to date, p_archived boolean, p_before_day date, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_expenses_page(p_shop_id uuid, p_from date, p_to date, p_archived boolean, p_before_day date, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_expenses_page(p_shop_id uuid, p_from date, p_to date, p_archived boolean, p_before_day date, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) TO service_role;
GRANT ALL ON FUNCTION public.shop_expenses_page(p_shop_id uuid, p_from date, p_to date, p_archived boolean, p_before_day date, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) TO authenticated;


--
-- Name: FUNCTION shop_finance_summaries(p_shop_id uuid, p_periods json); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_finance_summaries(p_shop_id uuid, p_periods json) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_finance_summaries(p_shop_id uuid, p_periods json) TO service_role;
GRANT ALL ON FUNCTION public.shop_finance_summaries(p_shop_id uuid, p_periods json) TO authenticated;


--
-- Name: FUNCTION shop_joined_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_joined_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_joined_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) TO service_role;
GRANT ALL ON FUNCTION public.shop_joined_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) TO authenticated;


--
-- Name: FUNCTION shop_live_counters(p_today date, p_orders_seen timestamp with time zone, p_debts_seen timestamp with time zone); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_live_counters(p_today date, p_orders_seen timestamp with time zone, p_debts_seen timestamp with time zone) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_live_counters(p_today date, p_orders_seen timestamp with time zone, p_debts_seen timestamp with time zone) TO service_role;
GRANT ALL ON FUNCTION public.shop_live_counters(p_today date, p_orders_seen timestamp with time zone, p_debts_seen timestamp with time zone) TO authenticated;


--
-- Name: FUNCTION shop_loss_sums(p_shop_id uuid, p_from date, p_to date); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_loss_sums(p_shop_id uuid, p_from date, p_to date) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_loss_sums(p_shop_id uuid, p_from date, p_to date) TO service_role;
GRANT ALL ON FUNCTION public.shop_loss_sums(p_shop_id uuid, p_from date, p_to date) TO authenticated;


--
-- Name: FUNCTION shop_losses_page(p_shop_id uuid, p_expiry boolean, p_from date, p_to date, p_archived boolean, p_before_day date, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_losses_page(p_shop_id uuid, p_expiry boolean, p_from date, p_to date, p_archived boolean, p_before_day date, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_losses_page(p_shop_id uuid, p_expiry boolean, p_from date, p_to date, p_archived boolean, p_before_day date, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) TO service_role;
GRANT ALL ON FUNCTION public.shop_losses_page(p_shop_id uuid, p_expiry boolean, p_from date, p_to date, p_archived boolean, p_before_day date, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) TO authenticated;


--
-- Name: FUNCTION shop_order_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_order_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_order_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) TO service_role;
GRANT ALL ON FUNCTION public.shop_order_counts(p_starts timestamp with time zone[], p_ends timestamp with time zone[]) TO authenticated;


--
-- Name: FUNCTION shop_payment_proofs_page(p_shop_id uuid, p_status text, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_payment_proofs_page(p_shop_id uuid, p_status text, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_payment_proofs_page(p_shop_id uuid, p_status text, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) TO service_role;
GRANT ALL ON FUNCTION public.shop_payment_proofs_page(p_shop_id uuid, p_status text, p_before_at timestamp with time zone, p_before_id uuid, p_limit integer) TO authenticated;


--
-- Name: FUNCTION shop_return_order(p_order_id uuid, p_reason text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.shop_return_order(p_order_id uuid, p_reason text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.shop_return_order(p_order_id uuid, p_reason text) TO service_role;
GRANT ALL ON FUNCTION public.shop_return_order(p_order_id uuid, p_reason text) TO authenticated;


--
-- Name: FUNCTION storage_removals_claim(p_limit integer, p_lease_seconds integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.storage_removals_claim(p_limit integer, p_lease_seconds integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.storage_removals_claim(p_limit integer, p_lease_seconds integer) TO service_role;


--
-- Name: FUNCTION storage_removals_done(p_lease uuid, p_objects jsonb); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.storage_removals_done(p_lease uuid, p_objects jsonb) FROM PUBLIC;
GRANT ALL ON FUNCTION public.storage_removals_done(p_lease uuid, p_objects jsonb) TO service_role;


--
-- Name: FUNCTION storage_removals_failed(p_lease uuid, p_objects jsonb, p_answer text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.storage_removals_failed(p_lease uuid, p_objects jsonb, p_answer text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.storage_removals_failed(p_lease uuid, p_objects jsonb, p_answer text) TO service_role;


--
-- Name: FUNCTION submit_payment_proof(p_shop_id uuid, p_order_id uuid, p_type text, p_bank text, p_bank_phone text, p_image_url text, p_amount numeric, p_request_key uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.submit_payment_proof(p_shop_id uuid, p_order_id uuid, p_type text, p_bank text, p_bank_phone text, p_image_url text, p_amount numeric, p_request_key uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.submit_payment_proof(p_shop_id uuid, p_order_id uuid, p_type text, p_bank text, p_bank_phone text, p_image_url text, p_amount numeric, p_request_key uuid) TO service_role;
GRANT ALL ON FUNCTION public.submit_payment_proof(p_shop_id uuid, p_order_id uuid, p_type text, p_bank text, p_bank_phone text, p_image_url text, p_amount numeric, p_request_key uuid) TO authenticated;


--
-- Name: FUNCTION top_customers_by_purchases(p_from date, p_to date, p_payment text, p_kind text, p_limit integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.top_customers_by_purchases(p_from date, p_to date, p_payment text, p_kind text, p_limit integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.top_customers_by_purchases(p_from date, p_to date, p_payment text, p_kind text, p_limit integer) TO service_role;
GRANT ALL ON FUNCTION public.top_customers_by_purchases(p_from date, p_to date, p_payment text, p_kind text, p_limit integer) TO authenticated;


--
-- Name: FUNCTION top_customers_by_purchases(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text, p_kind text, p_limit integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.top_customers_by_purchases(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text, p_kind text, p_limit integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.top_customers_by_purchases(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text, p_kind text, p_limit integer) TO service_role;
GRANT ALL ON FUNCTION public.top_customers_by_purchases(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text, p_kind text, p_limit integer) TO authenticated;


--
-- Name: FUNCTION top_products_by_sales(p_from date, p_to date, p_payment text, p_limit integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.top_products_by_sales(p_from date, p_to date, p_payment text, p_limit integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.top_products_by_sales(p_from date, p_to date, p_payment text, p_limit integer) TO service_role;
GRANT ALL ON FUNCTION public.top_products_by_sales(p_from date, p_to date, p_payment text, p_limit integer) TO authenticated;


--
-- Name: FUNCTION top_products_by_sales(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text, p_limit integer); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.top_products_by_sales(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text, p_limit integer) FROM PUBLIC;
GRANT ALL ON FUNCTION public.top_products_by_sales(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text, p_limit integer) TO service_role;
GRANT ALL ON FUNCTION public.top_products_by_sales(p_start timestamp with time zone, p_end timestamp with time zone, p_payment text, p_limit integer) TO authenticated;


--
-- Name: FUNCTION undo_inventory_loss(p_id uuid); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.undo_inventory_loss(p_id uuid) FROM PUBLIC;
GRANT ALL ON FUNCTION public.undo_inventory_loss(p_id uuid) TO service_role;
GRANT ALL ON FUNCTION public.undo_inventory_loss(p_id uuid) TO authenticated;


--
-- Name: FUNCTION verify_pin(p_pin text); Type: ACL; Schema: public; Owner: supabase_admin
--

REVOKE ALL ON FUNCTION public.verify_pin(p_pin text) FROM PUBLIC;
GRANT ALL ON FUNCTION public.verify_pin(p_pin text) TO service_role;
GRANT ALL ON FUNCTION public.verify_pin(p_pin text) TO authenticated;


--
-- Name: FUNCTION filename(name text); Type: ACL; Schema: storage; Owner: supabase_admin
--

GRANT ALL ON FUNCTION storage.filename(name text) TO anon;
GRANT ALL ON FUNCTION storage.filename(name text) TO authenticated;
GRANT ALL ON FUNCTION storage.filename(name text) TO service_role;


--
-- Name: FUNCTION foldername(name text); Type: ACL; Schema: storage; Owner: supabase_admin
--

GRANT ALL ON FUNCTION storage.foldername(name text) TO anon;
GRANT ALL ON FUNCTION storage.foldername(name text) TO authenticated;
GRANT ALL ON FUNCTION storage.foldername(name text) TO service_role;


--
-- Name: TABLE app_settings; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.app_settings TO service_role;
GRANT SELECT ON TABLE public.app_settings TO anon;
GRANT SELECT ON TABLE public.app_settings TO authenticated;


--
-- Name: TABLE ban_history; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.ban_history TO service_role;
GRANT SELECT ON TABLE public.ban_history TO authenticated;


--
-- Name: TABLE conversation_blocks; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.conversation_blocks TO service_role;
GRANT SELECT ON TABLE public.conversation_blocks TO authenticated;


--
-- Name: TABLE customer_logs; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.customer_logs TO service_role;
GRANT SELECT ON TABLE public.customer_logs TO authenticated;


--
-- Name: COLUMN customer_logs.shop_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(shop_id) ON TABLE public.customer_logs TO authenticated;


--
-- Name: COLUMN customer_logs.customer_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(customer_id) ON TABLE public.customer_logs TO authenticated;


--
-- Name: COLUMN customer_logs.type; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(type) ON TABLE public.customer_logs TO authenticated;


--
-- Name: COLUMN customer_logs.description; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(description) ON TABLE public.customer_logs TO authenticated;


--
-- Name: TABLE debt_requests; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.debt_requests TO service_role;
GRANT SELECT ON TABLE public.debt_requests TO authenticated;


--
-- Name: COLUMN debt_requests.shop_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(shop_id) ON TABLE public.debt_requests TO authenticated;


--
-- Name: COLUMN debt_requests.customer_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(customer_id) ON TABLE public.debt_requests TO authenticated;


--
-- Name: COLUMN debt_requests.amount; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(amount) ON TABLE public.debt_requests TO authenticated;


--
-- Name: COLUMN debt_requests.description; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(description) ON TABLE public.debt_requests TO authenticated;


--
-- Name: TABLE debts; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.debts TO service_role;
GRANT SELECT ON TABLE public.debts TO authenticated;


--
-- Name: TABLE messages; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.messages TO service_role;
GRANT SELECT ON TABLE public.messages TO authenticated;


--
-- Name: COLUMN messages.shop_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(shop_id) ON TABLE public.messages TO authenticated;


--
-- Name: COLUMN messages.customer_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(customer_id) ON TABLE public.messages TO authenticated;


--
-- Name: COLUMN messages.sender_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(sender_id) ON TABLE public.messages TO authenticated;


--
-- Name: COLUMN messages.content; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(content) ON TABLE public.messages TO authenticated;


--
-- Name: COLUMN messages.image_url; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(image_url) ON TABLE public.messages TO authenticated;


--
-- Name: COLUMN messages.read_at; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(read_at) ON TABLE public.messages TO authenticated;


--
-- Name: TABLE notifications; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.notifications TO service_role;
GRANT SELECT,DELETE ON TABLE public.notifications TO authenticated;


--
-- Name: COLUMN notifications.is_read; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(is_read) ON TABLE public.notifications TO authenticated;


--
-- Name: TABLE offline_customers; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.offline_customers TO service_role;
GRANT SELECT,DELETE ON TABLE public.offline_customers TO authenticated;


--
-- Name: COLUMN offline_customers.shop_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(shop_id) ON TABLE public.offline_customers TO authenticated;


--
-- Name: COLUMN offline_customers.name; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(name),UPDATE(name) ON TABLE public.offline_customers TO authenticated;


--
-- Name: COLUMN offline_customers.phone; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(phone),UPDATE(phone) ON TABLE public.offline_customers TO authenticated;


--
-- Name: COLUMN offline_customers.credit_enabled; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(credit_enabled),UPDATE(credit_enabled) ON TABLE public.offline_customers TO authenticated;


--
-- Name: COLUMN offline_customers.credit_limit; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(credit_limit),UPDATE(credit_limit) ON TABLE public.offline_customers TO authenticated;


--
-- Name: COLUMN offline_customers.credit_expiry; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(credit_expiry),UPDATE(credit_expiry) ON TABLE public.offline_customers TO authenticated;


--
-- Name: TABLE offline_debts; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.offline_debts TO service_role;
GRANT SELECT ON TABLE public.offline_debts TO authenticated;


--
-- Name: COLUMN offline_debts.offline_customer_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(offline_customer_id) ON TABLE public.offline_debts TO authenticated;


--
-- Name: COLUMN offline_debts.shop_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(shop_id) ON TABLE public.offline_debts TO authenticated;


--
-- Name: COLUMN offline_debts.amount; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(amount) ON TABLE public.offline_debts TO authenticated;


--
-- Name: COLUMN offline_debts.description; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(description) ON TABLE public.offline_debts TO authenticated;


--
-- Name: TABLE offline_logs; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.offline_logs TO service_role;
GRANT SELECT ON TABLE public.offline_logs TO authenticated;


--
-- Name: COLUMN offline_logs.offline_customer_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(offline_customer_id) ON TABLE public.offline_logs TO authenticated;


--
-- Name: COLUMN offline_logs.shop_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(shop_id) ON TABLE public.offline_logs TO authenticated;


--
-- Name: COLUMN offline_logs.type; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(type) ON TABLE public.offline_logs TO authenticated;


--
-- Name: TABLE products; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.products TO service_role;
GRANT DELETE ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(id),INSERT(id) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.shop_id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(shop_id),INSERT(shop_id) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.name_ar; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(name_ar),INSERT(name_ar),UPDATE(name_ar) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.name_fr; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(name_fr),INSERT(name_fr),UPDATE(name_fr) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.price; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(price),INSERT(price),UPDATE(price) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.unit_type; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(unit_type),INSERT(unit_type),UPDATE(unit_type) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.stock; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(stock),INSERT(stock) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.photo_url; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(photo_url),INSERT(photo_url),UPDATE(photo_url) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.barcode; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(barcode),INSERT(barcode),UPDATE(barcode) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.capital_cost; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(capital_cost),UPDATE(capital_cost) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.profit; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT INSERT(profit),UPDATE(profit) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.discount_active; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(discount_active),INSERT(discount_active),UPDATE(discount_active) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.discount_value; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(discount_value),INSERT(discount_value),UPDATE(discount_value) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.debt_banned; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(debt_banned),INSERT(debt_banned),UPDATE(debt_banned) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.sell_by_half; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(sell_by_half),INSERT(sell_by_half),UPDATE(sell_by_half) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.low_stock_threshold; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(low_stock_threshold),INSERT(low_stock_threshold),UPDATE(low_stock_threshold) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.expiry_date; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(expiry_date),INSERT(expiry_date),UPDATE(expiry_date) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.is_available; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(is_available) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.created_at; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(created_at) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.created_stock; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(created_stock) ON TABLE public.products TO authenticated;


--
-- Name: COLUMN products.out_of_stock_at; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(out_of_stock_at) ON TABLE public.products TO authenticated;


--
-- Name: TABLE shop_bank_accounts; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.shop_bank_accounts TO service_role;
GRANT SELECT ON TABLE public.shop_bank_accounts TO authenticated;


--
-- Name: TABLE shop_order_profits; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT,REFERENCES,TRIGGER ON TABLE public.shop_order_profits TO service_role;
GRANT SELECT ON TABLE public.shop_order_profits TO authenticated;


--
-- Name: TABLE shop_products; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT,REFERENCES,TRIGGER ON TABLE public.shop_products TO service_role;
GRANT SELECT ON TABLE public.shop_products TO authenticated;


--
-- Name: TABLE shops; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.shops TO service_role;
GRANT SELECT ON TABLE public.shops TO authenticated;


--
-- Name: COLUMN shops.shop_name; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(shop_name) ON TABLE public.shops TO authenticated;


--
-- Name: COLUMN shops.photo_url; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(photo_url) ON TABLE public.shops TO authenticated;


--
-- Name: COLUMN shops.is_open; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(is_open) ON TABLE public.shops TO authenticated;


--
-- Name: TABLE users; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT ALL ON TABLE public.users TO service_role;


--
-- Name: COLUMN users.id; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(id) ON TABLE public.users TO authenticated;


--
-- Name: COLUMN users.phone; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(phone),UPDATE(phone) ON TABLE public.users TO authenticated;


--
-- Name: COLUMN users.name; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(name),UPDATE(name) ON TABLE public.users TO authenticated;


--
-- Name: COLUMN users.photo_url; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(photo_url),UPDATE(photo_url) ON TABLE public.users TO authenticated;


--
-- Name: COLUMN users.language; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(language) ON TABLE public.users TO authenticated;


--
-- Name: COLUMN users.fcm_token; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT UPDATE(fcm_token) ON TABLE public.users TO authenticated;


--
-- Name: COLUMN users.last_seen; Type: ACL; Schema: public; Owner: supabase_admin
--

GRANT SELECT(last_seen),UPDATE(last_seen) ON TABLE public.users TO authenticated;


--
-- Name: TABLE buckets; Type: ACL; Schema: storage; Owner: supabase_admin
--

GRANT SELECT ON TABLE storage.buckets TO anon;
GRANT SELECT ON TABLE storage.buckets TO authenticated;
GRANT ALL ON TABLE storage.buckets TO service_role;


--
-- Name: TABLE objects; Type: ACL; Schema: storage; Owner: supabase_admin
--

GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE storage.objects TO anon;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE storage.objects TO authenticated;
GRANT SELECT,INSERT,DELETE,UPDATE ON TABLE storage.objects TO service_role;


--
-- Name: DEFAULT PRIVILEGES FOR SEQUENCES; Type: DEFAULT ACL; Schema: public; Owner: supabase_admin
--

ALTER DEFAULT PRIVILEGES FOR ROLE supabase_admin IN SCHEMA public GRANT ALL ON SEQUENCES  TO service_role;


--
-- Name: DEFAULT PRIVILEGES FOR FUNCTIONS; Type: DEFAULT ACL; Schema: public; Owner: supabase_admin
--

ALTER DEFAULT PRIVILEGES FOR ROLE supabase_admin IN SCHEMA public GRANT ALL ON FUNCTIONS  TO service_role;


--
-- Name: DEFAULT PRIVILEGES FOR TABLES; Type: DEFAULT ACL; Schema: public; Owner: supabase_admin
--

ALTER DEFAULT PRIVILEGES FOR ROLE supabase_admin IN SCHEMA public GRANT ALL ON TABLES  TO service_role;


--
-- PostgreSQL database dump complete
--


