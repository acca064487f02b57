-- The bcrypt cost of new PIN and code hashes may be lowered per database with the setting
-- korvani.secret_cost (never under bcrypt's minimum of 4): the test databases sign in thousands of
-- times, and at cost 10 a third of their database time went to hashing. Unset, hashes keep the
-- cost they were asked for (10 by default). A check reads the cost from the stored hash, so
-- hashes of either cost verify.
create or replace function private.hash_secret(p_secret text, p_cost integer default 10) returns text
language sql volatile
set search_path = public, extensions, pg_temp
as $$
    select crypt(p_secret, gen_salt('bf', greatest(4, least(p_cost,
        coalesce(nullif(current_setting('korvani.secret_cost', true), '')::integer, p_cost)))));
$$;
