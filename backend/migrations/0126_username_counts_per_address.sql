-- The counts of one username no longer let a stranger keep its owner out for nothing.
--
-- check-username and the reset code requests each counted the calls naming one username, from
-- anywhere: 30 checks of a name in ten minutes and its owner could not get past the app's username
-- screen; 10 reset requests and the owner could not ask a code for the hour. Both counts are now
-- kept per username and client address: asking one name again tells nothing new, and the codes a
-- mailbox receives have their own caps (0125). The counts that bound guessing stay per name:
-- sign-in's (the right PIN passes it, 0124) and the reset code checks' (30 tries an hour).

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
        wait_name := private.rate_hit(p_action || ':username',
                                      case when p_action in ('check_username', 'reset_send')
                                           then p_username || ' ' || address
                                           else p_username end,
                                      win, per_name);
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
