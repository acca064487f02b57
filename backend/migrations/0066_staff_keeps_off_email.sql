-- The account's e-mail is the owner's: a staff session may neither set, verify nor change it,
-- whatever the address's state (it would open the owner's PIN reset to the staff).

create or replace function functions.send_email_otp(body jsonb) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    purpose text := body ->> 'mode';
    uid uuid := auth.uid();
    me public.users%rowtype;
    address text;
    pin text := body ->> 'pin';
    uname text;
    refusal jsonb;
    checked jsonb;
    wait integer;
begin
    if purpose = 'verify' then
        refusal := private.account_write_refusal(true);
        if refusal is not null then
            return refusal;
        end if;
        select * into me from public.users u where u.id = uid;
        if jsonb_typeof(body -> 'email') = 'string' then
            address := lower(btrim(body ->> 'email'));
            if address !~ '^[^@\s]+@[^@\s]+\.[^@\s]+$' or length(address) > 254 then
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
        uname := private.normal_username(body ->> 'username');
        wait := private.throttle('reset_send', uname);
        if wait > 0 then
            return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
        end if;
        select * into me from public.users u where u.username = uname;
        if not found then
            return private.fn_error('user_not_found', 404);
        end if;
        if me.email is null then
            return private.fn_error('no_email', 400);
        end if;
        if not me.email_verified then
            return private.fn_error('email_not_verified', 403);
        end if;
        return private.send_email_code(me.id, 'reset', me.email);
    end if;
    return private.fn_error('invalid_input', 400, '{"field": "mode"}');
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
        return jsonb_build_object('refresh_token', auth.create_session(me.id, '{}'),
                                  'user', private.profile(me.id));
    end if;
    return private.fn_error('invalid_input', 400, '{"field": "mode"}');
end
$$;

