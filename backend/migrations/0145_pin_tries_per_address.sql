-- A stranger's wrong PINs no longer lock the owner out. Five wrong sign-ins from anywhere locked
-- every PIN check of the account for 15 minutes, the owner's right PIN and the unlock of its open
-- session (verify_pin) included, and anyone knowing the username could repeat it for ever.
--
-- Now the wrong PINs are counted where they come from:
-- - A sign-in counts per account and client address (private.pin_tries): five wrong PINs in a row
--   lock the sign-ins of that account from that address only, 15 minutes, the staff PIN's too.
--   The owner's right PIN there sets the count back (the staff's does not, or the staff could
--   try four owner PINs between its sign-ins for ever); either makes the address known to the
--   account for 30 days. The staff PIN's count of its own goes: at one address it could never
--   lock before the owner's.
-- - A check inside one of the account's own sessions (verify_pin, PIN and username changes, the
--   owner operations) counts as before in the account's row (user_secrets): only someone already
--   signed in to the account reaches it, so its lock still stops every PIN check of the account.
--   No sign-in, from any address, ever touches it.
-- - Every wrong PIN also counts toward a ceiling of 20 a UTC day per account. Past it, sign-ins
--   from an address the account does not know are refused untested until the day ends, and a
--   lock of a known address or of the sessions lasts until the day ends instead of 15 minutes.
--
-- What guessing costs now: at most 20 wrong PINs a day from everywhere else, plus at most 5 more
-- a day from each address where the owner or the staff signed in lately and from the account's
-- sessions (that is, only by sharing the owner's address or holding a session). Someone at two
-- such addresses, with a staff session, tries at most 20 + 3 x 5 = 35 PINs a day: the 1,000,000
-- six-digit PINs take 1,000,000 / 35 = 28,572 days, 78 years, and even odds take 39 years.
-- The owner keeps its open sessions, its known addresses, and the e-mail reset everywhere.

create table private.pin_tries (
    user_id      uuid not null references public.users (id) on delete cascade,
    address      text not null,
    failed       integer not null default 0 check (failed >= 0),
    locked_until timestamptz,
    -- A right PIN came from here: the address is known to the account until then.
    known_until  timestamptz,
    updated_at   timestamptz not null default now(),
    primary key (user_id, address)
);

-- The staff PIN's own count goes; the account's count is its sessions' from now on, so the sign-ins
-- counted in it so far (a stranger's among them) are forgotten, and their locks lifted.
alter table private.user_secrets drop column staff_failed_attempts, drop column staff_locked_until;
update private.user_secrets set failed_attempts = 0, locked_until = null
 where failed_attempts <> 0 or locked_until is not null;

-- The account's wrong PINs today: the ceiling's count.
create function private.pin_ceiling_reached(p_user uuid) returns boolean
language sql stable
set search_path = ''
as $$
    select coalesce((select c.hits >= 20 from private.rate_counters c
                      where c.bucket = 'pin_wrong:account' and c.subject = p_user::text
                        and c.window_start = to_timestamp(floor(extract(epoch from now()) / 86400) * 86400)),
                    false);
$$;

-- How long a lock reached now lasts: 15 minutes, or to the end of the UTC day past the ceiling.
create function private.pin_lock_end(p_user uuid) returns timestamptz
language sql stable
set search_path = ''
as $$
    select case when private.pin_ceiling_reached(p_user)
                then greatest(now() + interval '15 minutes',
                              to_timestamp(floor(extract(epoch from now()) / 86400) * 86400) + interval '1 day')
                else now() + interval '15 minutes' end;
$$;

CREATE OR REPLACE FUNCTION private.check_pin(p_user uuid, p_pin text, p_allow_staff boolean)
 RETURNS jsonb
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    s private.user_secrets%rowtype;
    t private.pin_tries%rowtype;
    here text;
    is_owner boolean := false;
    is_staff boolean := false;
    owner_lock timestamptz;
begin
    -- Serialises every check of the account, so the counts and the ceiling see each other.
    select * into s from private.user_secrets where user_id = p_user for update;
    if not found then
        return private.fn_error('pin_incorrect', 401);
    end if;
    if s.locked_until > now() then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', s.locked_until));
    end if;

    -- A sign-in (the one check that takes the staff PIN) counts at its address even when its client
    -- still holds a session of the account.
    if auth.uid() is not distinct from p_user and not p_allow_staff then
        -- One of the account's own sessions: the account's count, never the ceiling's refusal.
        if private.pin_format_ok(p_pin) and private.secret_matches(p_pin, s.pin_hash) then
            if s.failed_attempts <> 0 or s.locked_until is not null then
                update private.user_secrets set failed_attempts = 0, locked_until = null, updated_at = now()
                 where user_id = p_user;
            end if;
            return jsonb_build_object('mode', 'owner');
        end if;
        perform private.rate_hit('pin_wrong:account', p_user::text, interval '1 day', 20);
        if s.failed_attempts + 1 >= 5 then
            owner_lock := private.pin_lock_end(p_user);
        end if;
        update private.user_secrets
           set failed_attempts = case when owner_lock is null then failed_attempts + 1 else 0 end,
               locked_until = coalesce(owner_lock, locked_until), updated_at = now()
         where user_id = p_user;
        if owner_lock is not null then
            return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', owner_lock));
        end if;
        return private.fn_error('pin_incorrect', 401);
    end if;

    -- A sign-in: the counts of the account at this address.
    here := private.client_address();
    select * into t from private.pin_tries where user_id = p_user and address = here;
    if t.locked_until > now() then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', t.locked_until));
    end if;
    -- Past the day's ceiling only an address the account knows is still tried.
    if not coalesce(t.known_until > now(), false) and private.pin_ceiling_reached(p_user) then
        return private.fn_error('account_locked', 423, jsonb_build_object(
            'locked_until', to_timestamp(floor(extract(epoch from now()) / 86400) * 86400) + interval '1 day'));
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
        update private.pin_tries
           set failed = case when is_owner then 0 else failed end,
               locked_until = case when is_owner then null else locked_until end,
               known_until = now() + interval '30 days', updated_at = now()
         where user_id = p_user and address = here;
        if is_owner and (s.failed_attempts <> 0 or s.locked_until is not null) then
            update private.user_secrets set failed_attempts = 0, locked_until = null, updated_at = now()
             where user_id = p_user;
        end if;
        return jsonb_build_object('mode', case when is_owner then 'owner' else 'staff' end);
    end if;

    perform private.rate_hit('pin_wrong:account', p_user::text, interval '1 day', 20);
    if t.failed + 1 >= 5 then
        owner_lock := private.pin_lock_end(p_user);
    end if;
    update private.pin_tries
       set failed = case when owner_lock is null then failed + 1 else 0 end,
           locked_until = coalesce(owner_lock, locked_until), updated_at = now()
     where user_id = p_user and address = here;
    if owner_lock is not null then
        return private.fn_error('account_locked', 423, jsonb_build_object('locked_until', owner_lock));
    end if;
    return private.fn_error('pin_incorrect', 401);
end
$function$;

-- A new PIN starts with no wrong tries anywhere (the guesses were at the old one); the addresses
-- stay known.
create function private.pin_changed() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if new.pin_hash is distinct from old.pin_hash then
        update private.pin_tries set failed = 0, locked_until = null, updated_at = now()
         where user_id = new.user_id and (failed <> 0 or locked_until is not null);
        delete from private.rate_counters c
         where c.bucket = 'pin_wrong:account' and c.subject = new.user_id::text;
    end if;
    return new;
end
$$;

create trigger user_secrets_pin_changed
    after update of pin_hash on private.user_secrets
    for each row execute function private.pin_changed();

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
       set staff_pin_hash = private.hash_secret(p_staff_pin), updated_at = now()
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
    update private.user_secrets set staff_pin_hash = null, updated_at = now() where user_id = auth.uid();
    perform private.end_staff_sessions(auth.uid());
    return null;
end
$function$;

revoke execute on function private.pin_ceiling_reached(uuid), private.pin_lock_end(uuid),
    private.pin_changed() from public;
