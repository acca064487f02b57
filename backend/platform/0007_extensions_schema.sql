-- Extensions live in their own schema, outside the API: the rpc catalog lists the public
-- schema's functions, and pgcrypto's (gen_random_uuid, digest, crypt...) are no endpoints.
-- Table defaults keep working: gen_random_uuid() is also built into pg_catalog.
CREATE SCHEMA IF NOT EXISTS extensions;
GRANT USAGE ON SCHEMA extensions TO anon, authenticated, service_role;
DO $$
BEGIN
    IF (SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace
         WHERE e.extname = 'pgcrypto') IS DISTINCT FROM 'extensions' THEN
        ALTER EXTENSION pgcrypto SET SCHEMA extensions;
    END IF;
END
$$;

CREATE OR REPLACE FUNCTION auth.create_session(p_user_id uuid, p_claims jsonb DEFAULT '{}')
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = auth, pg_catalog AS $$
DECLARE
    v_session uuid;
    v_token text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM auth.users WHERE id = p_user_id) THEN
        RAISE EXCEPTION 'user_not_found';
    END IF;
    INSERT INTO auth.sessions (user_id, claims) VALUES (p_user_id, coalesce(p_claims, '{}'))
    RETURNING id INTO v_session;
    v_token := encode(extensions.gen_random_bytes(32), 'hex');
    INSERT INTO auth.refresh_tokens (token_hash, session_id)
    VALUES (encode(extensions.digest(v_token, 'sha256'), 'hex'), v_session);
    RETURN v_token;
END
$$;
