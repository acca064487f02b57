-- Whether a username exists can no longer be asked in bulk from one place.
--
-- check-username answered 120 names per ten minutes per client address (17,280 a day), login,
-- registration and the PIN reset each as many again in their own counts (an unknown name is
-- user_not_found there), and a client on IPv6 has a whole /64 of addresses, each with counts of
-- its own.
--
-- - An IPv6 client is counted by its /64 (what one subscriber line holds); an IPv4 address, or an
--   IPv6 one that carries an IPv4 address, as it is.
-- - The functions that tell whether a name exists (check-username, login, register and the two
--   reset steps) count, per client address and day, the names asked for that no account has. Past
--   300 such names in a day every one of them answers rate_limited until the day's window ends,
--   known names too, so the refusal tells nothing about the name. People typing, even many behind
--   one shared address, ask few unknown names: their own names exist, and each registration asks
--   one or two.

CREATE OR REPLACE FUNCTION private.client_address()
 RETURNS text
 LANGUAGE plpgsql
 STABLE
 SET search_path TO ''
AS $function$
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
$function$;

CREATE OR REPLACE FUNCTION private.throttle(p_action text, p_username text)
 RETURNS integer
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    win interval;
    per_name integer;
    per_address integer;
    wait_name integer := 0;
    wait integer;
    day_start timestamptz := to_timestamp(floor(extract(epoch from now()) / 86400) * 86400);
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
        wait_name := private.rate_hit(p_action || ':username', p_username, win, per_name);
    end if;
    wait := greatest(wait_name, private.rate_hit(p_action || ':address', address, win, per_address));
    if p_action = 'support' then
        return wait;
    end if;
    -- The day's unknown names from this address; counted only for calls that go on to answer.
    if (select c.hits from private.rate_counters c
         where c.bucket = 'unknown_username:address' and c.subject = address
           and c.window_start = day_start) >= 300 then
        return greatest(wait, 1, ceil(extract(epoch from day_start + interval '1 day' - now()))::integer);
    end if;
    if wait = 0 and p_username is not null
       and not exists (select 1 from public.users u where u.username = p_username) then
        perform private.rate_hit('unknown_username:address', address, interval '1 day', 300);
    end if;
    return wait;
end
$function$;
