-- The auth schema: users, the claims helpers row rules call, and revocable sessions.
CREATE SCHEMA IF NOT EXISTS auth;
GRANT USAGE ON SCHEMA auth TO anon, authenticated, service_role;

CREATE TABLE IF NOT EXISTS auth.users (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    email text,
    created_at timestamptz NOT NULL DEFAULT now()
);
GRANT SELECT ON auth.users TO service_role;
GRANT INSERT, UPDATE, DELETE ON auth.users TO service_role;

CREATE OR REPLACE FUNCTION auth.jwt() RETURNS jsonb
LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;

CREATE OR REPLACE FUNCTION auth.uid() RETURNS uuid
LANGUAGE sql STABLE AS $$
    SELECT nullif(auth.jwt() ->> 'sub', '')::uuid
$$;

CREATE OR REPLACE FUNCTION auth.role() RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT nullif(auth.jwt() ->> 'role', '')
$$;

GRANT EXECUTE ON FUNCTION auth.jwt(), auth.uid(), auth.role() TO anon, authenticated, service_role;

-- One row per sign-in. Access tokens carry session_id; refresh tokens are kept only as hashes.
CREATE TABLE IF NOT EXISTS auth.sessions (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
    claims jsonb NOT NULL DEFAULT '{}',
    created_at timestamptz NOT NULL DEFAULT now(),
    revoked_at timestamptz
);
CREATE INDEX IF NOT EXISTS sessions_user_idx ON auth.sessions (user_id);

CREATE TABLE IF NOT EXISTS auth.refresh_tokens (
    token_hash text PRIMARY KEY,
    session_id uuid NOT NULL REFERENCES auth.sessions (id) ON DELETE CASCADE,
    revoked boolean NOT NULL DEFAULT false,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS refresh_tokens_session_idx ON auth.refresh_tokens (session_id);

-- Opens a session for a user and returns its first refresh token (only the hash is stored).
-- Server functions that sign users in call this; the client exchanges the token at /auth/v1/token.
CREATE OR REPLACE FUNCTION auth.create_session(p_user_id uuid, p_claims jsonb DEFAULT '{}')
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = auth, public AS $$
DECLARE
    v_session uuid;
    v_token text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM auth.users WHERE id = p_user_id) THEN
        RAISE EXCEPTION 'user_not_found';
    END IF;
    INSERT INTO auth.sessions (user_id, claims) VALUES (p_user_id, coalesce(p_claims, '{}'))
    RETURNING id INTO v_session;
    v_token := encode(public.gen_random_bytes(32), 'hex');
    INSERT INTO auth.refresh_tokens (token_hash, session_id)
    VALUES (encode(public.digest(v_token, 'sha256'), 'hex'), v_session);
    RETURN v_token;
END
$$;
REVOKE ALL ON FUNCTION auth.create_session(uuid, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.create_session(uuid, jsonb) TO service_role;

-- Ends every session of a user (sign-out everywhere, account changes).
CREATE OR REPLACE FUNCTION auth.revoke_user_sessions(p_user_id uuid)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = auth AS $$
    UPDATE auth.sessions SET revoked_at = now() WHERE user_id = p_user_id AND revoked_at IS NULL;
$$;
REVOKE ALL ON FUNCTION auth.revoke_user_sessions(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.revoke_user_sessions(uuid) TO service_role;

-- Server functions written in SQL live here; the gateway runs them as service_role.
CREATE SCHEMA IF NOT EXISTS functions;
GRANT USAGE ON SCHEMA functions TO service_role;
