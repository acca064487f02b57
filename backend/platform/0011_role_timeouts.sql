-- The statement limits a hosted project gives its API roles: a caller that is not signed in gets
-- 3 s a statement, a signed-in user 8 s; service_role has none of its own. They are the roles'
-- settings, which SET ROLE does not apply: PostgREST reads them and sets each in the role's
-- transactions, and so does the gateway (a role without one keeps the gateway's own bound).
ALTER ROLE anon SET statement_timeout = '3s';
ALTER ROLE authenticated SET statement_timeout = '8s';
