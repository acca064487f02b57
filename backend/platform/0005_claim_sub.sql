-- auth.uid() is called for every row a row rule looks at. The gateway also sets the caller's id
-- alone in request.jwt.claim.sub, so most calls read one setting instead of parsing all claims;
-- whoever sets only request.jwt.claims still gets the id from there.
CREATE OR REPLACE FUNCTION auth.uid() RETURNS uuid
LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('request.jwt.claim.sub', true), ''),
                    nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub')::uuid
$$;
