-- A mailbox's verify codes are counted per asking account, and a mailbox is one whatever its
-- written form.
--
-- - A mailbox received at most 5 verify codes an hour and 10 a day from all accounts together: a
--   throwaway account asking codes for someone's address that no account had verified yet spent
--   the day, and the owner's own code for it was refused for 23 hours (an account whose address is
--   not verified cannot use the app). The caps now count the codes one account asked for the
--   mailbox: a stranger's requests spend the stranger's budget only. What one client can mail is
--   still held by the account's 10 codes a day and the address's 30 an hour.
-- - "box"@example.org and box@example.org are one mailbox, and each had caps of its own. A new
--   address must now be a plain one (a dot-atom local part, a domain of letters, digits and
--   hyphens), otherwise it is refused as email_invalid; and the mailbox of an address stored before
--   drops the quotes of a quoted local part too, so the caps count it with its plain form.

create function private.email_address_ok(p_address text) returns boolean
language sql immutable
set search_path = ''
as $$
    select coalesce(length(p_address) <= 254 and length(split_part(p_address, '@', 1)) <= 64
                    and p_address ~ ('^[a-z0-9!#$%&''*+/=?^_`{|}~-]+(\.[a-z0-9!#$%&''*+/=?^_`{|}~-]+)*'
                                     '@([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]([a-z0-9-]{0,61}[a-z0-9])$'),
                    false);
$$;

-- The mailbox an address delivers to: without the quotes of a plain quoted local part and without
-- the "+tag", case folded.
CREATE OR REPLACE FUNCTION private.mailbox(p_address text)
 RETURNS text
 LANGUAGE sql
 IMMUTABLE
 SET search_path TO ''
AS $function$
    select lower(regexp_replace(regexp_replace(btrim(p_address), '^"([^"\\]*)"(@[^@]*)$', '\1\2'),
                                '^([^@+]*)\+[^@]*(@[^@]*)$', '\1\2'));
$function$;

update private.email_code_sends set address = private.mailbox(address) where address like '"%';

CREATE OR REPLACE FUNCTION private.email_code_refusal(p_user uuid, p_purpose text, p_email text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    mbox text := private.mailbox(p_email);
    caller_address text := private.client_address();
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
        select coalesce(array_agg(s.created_at), '{}') into times
          from private.email_code_sends s
         where s.address = mbox and s.purpose = 'reset' and s.caller = caller_address;
        wait := greatest(private.email_sends_wait(times, interval '1 hour', 5),
                         private.email_sends_wait(times, interval '1 day', 10));
    end if;
    if wait = 0 then
        wait := private.rate_hit('email_code:address', caller_address, interval '1 hour', 30);
    end if;
    if wait > 0 then
        return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
    end if;
    insert into private.email_code_sends (user_id, address, purpose, caller, mailed)
    values (p_user, mbox, p_purpose, caller_address, not in_use);
    if in_use then
        return private.fn_error('email_in_use', 409);
    end if;
    return null;
end
$function$;

-- The code request: past an address's unknown-names penalty a reset answers every well-formed name
-- alike and mails only an existing account's verified mailbox; new addresses must be plain.
CREATE OR REPLACE FUNCTION functions.send_email_otp(body jsonb) returns jsonb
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
    penalty integer;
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
        uname := private.normal_username(body ->> 'username');
        wait := private.lookup_wait('reset_send', uname);
        if wait > 0 then
            return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', wait));
        end if;
        select * into me from public.users u where u.username = uname;
        known := found;
        penalty := private.unknown_names_wait();
        if penalty > 0 then
            if uname is null then
                return private.fn_error('rate_limited', 429, jsonb_build_object('retry_in', penalty));
            end if;
            -- Every name answers as a sent code: the answer tells nothing. A code goes only to an
            -- account's verified mailbox, within that mailbox's, account's and address's budgets.
            if known and me.email is not null and me.email_verified then
                perform private.send_email_code(me.id, 'reset', me.email);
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
        return private.send_email_code(me.id, 'reset', me.email);
    end if;
    return private.fn_error('invalid_input', 400, '{"field": "mode"}');
end
$$;

revoke execute on function private.email_address_ok(text) from public;
