-- The gateway logs in as authenticator, which can do nothing but switch to the three API roles
-- (as PostgREST's login role). Platform work that is nobody's request (sessions, the change
-- log, bucket settings) runs as service_role, which gets the rights it needs here.
ALTER ROLE authenticator WITH LOGIN NOINHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;

DO $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT g.rolname
               FROM pg_auth_members m
               JOIN pg_roles g ON g.oid = m.roleid
               JOIN pg_roles u ON u.oid = m.member
              WHERE u.rolname = 'authenticator'
                AND g.rolname NOT IN ('anon', 'authenticated', 'service_role') LOOP
        EXECUTE format('REVOKE %I FROM authenticator', r.rolname);
    END LOOP;
END
$$;
GRANT anon, authenticated, service_role TO authenticator;

GRANT SELECT, INSERT, UPDATE ON auth.sessions, auth.refresh_tokens TO service_role;

GRANT USAGE ON SCHEMA realtime TO service_role;
GRANT SELECT, DELETE ON realtime.changes TO service_role;
