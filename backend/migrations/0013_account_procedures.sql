-- Account procedures. They run as their owner and check the caller themselves; writes are refused
-- to a banned caller. A procedure that must report a refusal after counting it sets
-- response.status and returns the error in PostgREST's shape, so the count is committed.

-- Raises the refusal of a caller who may not change the account (see account_write_refusal).
create function private.require_account_writer(p_owner_only boolean) returns void
language plpgsql stable
set search_path = ''
as $$
declare
    refusal jsonb := private.account_write_refusal(p_owner_only);
begin
    if refusal is not null then
        raise exception '%', refusal ->> 'error';
    end if;
end
$$;

-- The whole row of the caller, with has_staff_pin; null when signed out.
create function public.get_my_profile() returns jsonb
language sql stable security definer
set search_path = ''
as $$
    select private.profile(auth.uid());
$$;

create function public.accept_terms(p_version text) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    perform private.require_account_writer(false);
    update public.users set terms_accepted_at = now() where id = auth.uid();
    update private.user_secrets set terms_version = left(p_version, 40), updated_at = now()
     where user_id = auth.uid();
end
$$;

-- true when p_pin is the owner's PIN (never the staff PIN). A wrong PIN counts towards the
-- lock-out; the one that locks answers 423 "account_locked", and while locked the call raises it.
create function public.verify_pin(p_pin text) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    uid uuid := auth.uid();
    lock_end timestamptz;
    checked jsonb;
begin
    if uid is null then
        raise exception 'unauthorized';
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

create function public.set_email_notifications(p_enabled boolean) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    perform private.require_account_writer(true);
    if p_enabled is null then
        raise exception 'invalid_input';
    end if;
    update public.users set email_notifications = p_enabled where id = auth.uid();
end
$$;

-- PIN recovery before sign-in. Every valid username is treated alike, known or not: a request is
-- stored for it and later reported open, so neither call tells whether the account exists.
-- Throttled per username and per address.
create function private.support_username(p_username text) returns text
language plpgsql volatile
set search_path = ''
as $$
declare
    uname text := private.normal_username(p_username);
    wait integer;
begin
    if uname is null then
        raise exception 'username_invalid';
    end if;
    wait := private.throttle('support', uname);
    if wait > 0 then
        raise exception 'rate_limited' using errcode = 'PT429', detail = wait::text;
    end if;
    return uname;
end
$$;

create function public.has_open_support_request(p_username text) returns boolean
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    uname text := private.support_username(p_username);
begin
    return exists (select 1 from private.support_requests r
                   where r.username = uname and r.status = 'open');
end
$$;

create function public.create_support_request(p_username text, p_reason text) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    uname text;
begin
    if auth.uid() is not null and private.caller_banned() then
        raise exception 'account_banned';
    end if;
    if p_reason is distinct from 'pin_recovery' then
        raise exception 'invalid_input';
    end if;
    uname := private.support_username(p_username);
    insert into private.support_requests (username, user_id, reason)
    values (uname, (select u.id from public.users u where u.username = uname), p_reason)
    on conflict (username, reason) where status = 'open' do nothing;
end
$$;

revoke execute on function private.require_account_writer(boolean), private.support_username(text)
    from public;
revoke execute on function public.get_my_profile(), public.accept_terms(text), public.verify_pin(text),
    public.set_email_notifications(boolean), public.has_open_support_request(text),
    public.create_support_request(text, text) from public;
grant execute on function public.get_my_profile(), public.has_open_support_request(text),
    public.create_support_request(text, text) to anon, authenticated;
grant execute on function public.accept_terms(text), public.verify_pin(text),
    public.set_email_notifications(boolean) to authenticated;
