-- Guessing an account's mailed code is bounded per account, whatever number of addresses asks.
--
-- Before: the reset mails (each a fresh code) were budgeted per asking address only (5 an hour, 10
-- a day into one mailbox from one address, an IPv6 caller counted as its /64). Past the account's
-- 20 wrong codes of the day each code is tested once, so every further address bought ten more
-- guesses a day, and ten more mails in the owner's mailbox: 20 + 10 x A guesses a day from A
-- addresses, about even odds of the account in a day from the /64s of one /48. The sign-in past
-- the PIN ceiling asks for the same code, so its guesses grew the same way.
--
-- Now the addresses the account does not know (no sign-in with its right PIN there in 30 days)
-- share one budget of the account: 10 reset mails a day, on top of each address's own budgets.
-- An address the account knows keeps its own budgets, outside that one, so a stranger elsewhere
-- spending it leaves the owner its known addresses (and its open sessions, which need no code).
--
-- What guessing costs now. A code is one of 1,000,000 values and lives 10 minutes. The account's
-- wrong codes a day count to 20, with at most 5 on a code; past them each code is tested once.
-- From addresses the account does not know, however many, at most 10 codes a day: 4 codes take
-- the 20, the other 6 one guess each, 26 guesses a day (and 10 mails in the owner's mailbox).
-- 1,000,000 / 26 is 105 years to try every value, even odds in 53, 1 in 105 in a year. A stranger
-- that shares one of the owner's known addresses (the same network) adds that address's 10 codes
-- a day, one guess each past the ceiling: 36, even odds in 38 years.

alter table private.email_code_sends add column known_caller boolean not null default false;

-- Whether the account knows p_address: a sign-in with its right PIN came from there lately.
create function private.address_known(p_user uuid, p_address text) returns boolean
language sql stable
set search_path = ''
as $$
    select exists (select 1 from private.pin_tries t
                    where t.user_id = p_user and t.address = p_address and t.known_until > now());
$$;

CREATE OR REPLACE FUNCTION private.email_code_refusal(p_user uuid, p_purpose text, p_email text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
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
$function$;

revoke execute on function private.address_known(uuid, text) from public;
