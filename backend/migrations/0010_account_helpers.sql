-- What the account functions and procedures share: the outgoing mail, the caller's address, the
-- throttles, the PIN check with its lock-out, e-mail codes and the profile answer.
-- PIN and code hashes come from pgcrypto, found through the search path (public or extensions)
-- wherever the extension lives.

-- No mail server runs here: mails wait in this table (scripts/backend outbox prints them).
create table private.mail_outbox (
    id         bigserial primary key,
    user_id    uuid references public.users (id) on delete set null,
    to_address text not null,
    language   text not null check (language in ('ar', 'fr')),
    purpose    text not null,
    subject    text not null,
    body       text not null,
    created_at timestamptz not null default now()
);
create index mail_outbox_user_idx on private.mail_outbox (user_id, created_at);

-- The error answer of a server function: the gateway sends "status" as the HTTP status.
create function private.fn_error(p_code text, p_status integer, p_extra jsonb default '{}')
returns jsonb
language sql immutable
set search_path = ''
as $$
    select jsonb_build_object('error', p_code, 'status', p_status) || coalesce(p_extra, '{}');
$$;

-- The address the request came from, as the gateway's proxy headers tell it; the last hop of
-- x-forwarded-for is the one the nearest trusted proxy wrote. "unknown" when nothing says.
create function private.client_address() returns text
language plpgsql stable
set search_path = ''
as $$
declare
    headers jsonb;
    hops text[];
    address text;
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
    return coalesce(left(nullif(address, ''), 64), 'unknown');
end
$$;

-- Counts one p_action for the username (when given) and for the caller's address; answers the
-- seconds to wait, 0 when both are within their limits.
create function private.throttle(p_action text, p_username text) returns integer
language plpgsql volatile
set search_path = ''
as $$
declare
    win interval;
    per_name integer;
    per_address integer;
    wait_name integer := 0;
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
        wait_name := private.rate_hit(p_action || ':username', p_username, win, per_name);
    end if;
    return greatest(wait_name,
                    private.rate_hit(p_action || ':address', private.client_address(), win, per_address));
end
$$;

-- Usernames are compared lower-cased and trimmed; null when the text cannot be one.
create function private.normal_username(p_text text) returns text
language sql immutable
set search_path = ''
as $$
    select case when lower(btrim(p_text)) ~ '^[a-z0-9._]{3,20}$' then lower(btrim(p_text)) end;
$$;

create function private.pin_format_ok(p_pin text) returns boolean
language sql immutable
set search_path = ''
as $$
    select coalesce(p_pin ~ '^[0-9]{6}$', false);
$$;

-- bcrypt; a check reads the cost from the hash, so a cheaper one (test accounts) still verifies.
create function private.hash_secret(p_secret text, p_cost integer default 10) returns text
language sql volatile
set search_path = public, extensions, pg_temp
as $$
    select crypt(p_secret, gen_salt('bf', p_cost));
$$;

create function private.secret_matches(p_secret text, p_hash text) returns boolean
language sql stable
set search_path = public, extensions, pg_temp
as $$
    select p_hash is not null and p_secret is not null and p_hash = crypt(p_secret, p_hash);
$$;

-- Every column of the user's row plus whether a staff PIN is set; null for an unknown user.
create function private.profile(p_user uuid) returns jsonb
language sql stable
set search_path = ''
as $$
    select to_jsonb(u) || jsonb_build_object('has_staff_pin', s.staff_pin_hash is not null)
      from public.users u
      left join private.user_secrets s on s.user_id = u.id
     where u.id = p_user;
$$;

-- Tests a PIN against the account's PIN (and its staff PIN when p_allow_staff) and keeps the
-- lock-out: five wrong PINs in a row lock every PIN check for 15 minutes, a right one resets the
-- count; while locked the PIN is not even tested. Answers {"mode": "owner" | "staff"} or the
-- error to answer. The count is written here, so callers must answer, never raise, after it.
create function private.check_pin(p_user uuid, p_pin text, p_allow_staff boolean) returns jsonb
language plpgsql volatile
set search_path = ''
as $$
declare
    s private.user_secrets%rowtype;
    found_mode text;
    lock_end timestamptz;
begin
    select * into s from private.user_secrets where user_id = p_user for update;
    if not found then
        return private.fn_error('pin_incorrect', 401);
    end if;
    if s.locked_until > now() then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', s.locked_until));
    end if;
    if private.pin_format_ok(p_pin) then
        if private.secret_matches(p_pin, s.pin_hash) then
            found_mode := 'owner';
        elsif p_allow_staff and private.secret_matches(p_pin, s.staff_pin_hash) then
            found_mode := 'staff';
        end if;
    end if;
    if found_mode is not null then
        if s.failed_attempts <> 0 or s.locked_until is not null then
            update private.user_secrets set failed_attempts = 0, locked_until = null, updated_at = now()
             where user_id = p_user;
        end if;
        return jsonb_build_object('mode', found_mode);
    end if;
    if s.failed_attempts + 1 >= 5 then
        update private.user_secrets
           set failed_attempts = 0, locked_until = now() + interval '15 minutes', updated_at = now()
         where user_id = p_user
        returning locked_until into lock_end;
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', lock_end));
    end if;
    update private.user_secrets set failed_attempts = failed_attempts + 1, updated_at = now()
     where user_id = p_user;
    return private.fn_error('pin_incorrect', 401);
end
$$;

-- Six random digits.
create function private.new_email_code() returns text
language sql volatile
set search_path = public, extensions, pg_temp
as $$
    select lpad(((('x' || encode(gen_random_bytes(4), 'hex'))::bit(32)::bigint) % 1000000)::text, 6, '0');
$$;

-- The mail carrying a code, in the account's language.
create function private.code_mail(p_language text, p_purpose text, p_code text, out subject text,
                                  out body text)
language sql immutable
set search_path = ''
as $$
    select case
               when p_language = 'fr' and p_purpose = 'reset'
                   then 'Korvani : réinitialisation de votre code PIN'
               when p_language = 'fr' then 'Korvani : votre code de vérification'
               when p_purpose = 'reset' then 'Korvani: إعادة تعيين الرمز السري'
               else 'Korvani: رمز التحقق'
           end,
           case
               when p_language = 'fr' and p_purpose = 'reset' then
                   'Votre code pour réinitialiser votre code PIN Korvani : ' || p_code
                   || E'.\nIl expire dans 10 minutes. Si vous n''avez rien demandé, ignorez ce message.'
               when p_language = 'fr' then
                   'Votre code de vérification Korvani : ' || p_code
                   || E'.\nIl expire dans 10 minutes. Si vous n''avez rien demandé, ignorez ce message.'
               when p_purpose = 'reset' then
                   'رمز إعادة تعيين الرمز السري في Korvani: ' || p_code
                   || E'.\nينتهي خلال 10 دقائق. إذا لم تطلب ذلك فتجاهل هذه الرسالة.'
               else
                   'رمز التحقق في Korvani: ' || p_code
                   || E'.\nينتهي خلال 10 دقائق. إذا لم تطلب ذلك فتجاهل هذه الرسالة.'
           end;
$$;

-- Issues a new code for the user and purpose to p_email and queues its mail, unless the last
-- unused one was sent less than 60 seconds ago. Answers the function's answer.
create function private.send_email_code(p_user uuid, p_purpose text, p_email text) returns jsonb
language plpgsql volatile
set search_path = ''
as $$
declare
    resend_at timestamptz;
    code text;
    mail record;
begin
    select c.next_resend_at into resend_at
      from private.email_codes c
     where c.user_id = p_user and c.purpose = p_purpose and c.consumed_at is null
       for update;
    if resend_at > now() then
        return private.fn_error('rate_limited', 429, jsonb_build_object(
            'retry_in', greatest(1, ceil(extract(epoch from resend_at - now()))::integer)));
    end if;
    code := private.new_email_code();
    insert into private.email_codes as c (user_id, purpose, code_hash, email)
    values (p_user, p_purpose, private.hash_secret(code), p_email)
    on conflict (user_id, purpose) do update
        set code_hash = excluded.code_hash, email = excluded.email, attempts = 0,
            expires_at = now() + interval '10 minutes', next_resend_at = now() + interval '60 seconds',
            consumed_at = null, created_at = now();
    select * into mail
      from private.code_mail((select u.language from public.users u where u.id = p_user), p_purpose, code);
    insert into private.mail_outbox (user_id, to_address, language, purpose, subject, body)
    select p_user, p_email, u.language, p_purpose, mail.subject, mail.body
      from public.users u where u.id = p_user;
    return jsonb_build_object('next_retry_in', 60);
end
$$;

-- Checks a code against the user's unused code for the purpose; five tries per code, each wrong
-- one counted. Answers {"email": <address the code was sent to>} or the error to answer; the
-- code stays usable until the caller marks it consumed.
create function private.check_email_code(p_user uuid, p_purpose text, p_code text) returns jsonb
language plpgsql volatile
set search_path = ''
as $$
declare
    c private.email_codes%rowtype;
begin
    select * into c
      from private.email_codes x
     where x.user_id = p_user and x.purpose = p_purpose and x.consumed_at is null
       for update;
    if not found then
        return private.fn_error('no_code', 404);
    end if;
    if c.expires_at <= now() then
        return private.fn_error('code_expired', 410);
    end if;
    if c.attempts >= 5 then
        return private.fn_error('too_many_attempts', 403);
    end if;
    if coalesce(p_code ~ '^[0-9]{6}$', false) and private.secret_matches(p_code, c.code_hash) then
        return jsonb_build_object('email', c.email);
    end if;
    update private.email_codes set attempts = attempts + 1 where id = c.id;
    return private.fn_error('wrong_code', 400, jsonb_build_object('attempts_left', 4 - c.attempts));
end
$$;

create function private.consume_email_code(p_user uuid, p_purpose text) returns void
language sql volatile
set search_path = ''
as $$
    update private.email_codes set consumed_at = now()
     where user_id = p_user and purpose = p_purpose and consumed_at is null;
$$;

-- A signed-in caller who may change the account: the error to answer, or null.
create function private.account_write_refusal(p_owner_only boolean) returns jsonb
language sql stable
set search_path = ''
as $$
    select case
               when auth.uid() is null
                    or not exists (select 1 from public.users u where u.id = auth.uid())
                   then private.fn_error('unauthorized', 401)
               when p_owner_only and private.is_staff_session() then private.fn_error('unauthorized', 403)
               when private.caller_banned() then private.fn_error('account_banned', 403)
           end;
$$;

revoke all on private.mail_outbox from public;
revoke execute on all functions in schema private from public;
