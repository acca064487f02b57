-- A counter that every committed schema change moves. The gateway compares it when a request
-- names something its catalog lacks, and reloads the catalog only when the schema changed,
-- not for every unknown name a client sends.
CREATE SCHEMA IF NOT EXISTS platform;
GRANT USAGE ON SCHEMA platform TO PUBLIC;

CREATE TABLE IF NOT EXISTS platform.schema_version (
    only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),
    version bigint NOT NULL DEFAULT 0
);
INSERT INTO platform.schema_version (only_row, version) VALUES (true, 0) ON CONFLICT DO NOTHING;
REVOKE ALL ON platform.schema_version FROM PUBLIC;
GRANT SELECT ON platform.schema_version TO PUBLIC;

-- Temporary objects are no one else's business: they do not move the counter (and so do not
-- make concurrent transactions wait on its row).
CREATE OR REPLACE FUNCTION platform.note_schema_change() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    IF tg_tag LIKE 'DROP%' OR EXISTS (
        SELECT 1 FROM pg_event_trigger_ddl_commands() c
         WHERE c.schema_name IS NULL OR c.schema_name NOT LIKE 'pg\_temp%') THEN
        UPDATE platform.schema_version SET version = version + 1;
    END IF;
END
$$;
REVOKE ALL ON FUNCTION platform.note_schema_change() FROM PUBLIC;

DROP EVENT TRIGGER IF EXISTS platform_schema_changed;
CREATE EVENT TRIGGER platform_schema_changed ON ddl_command_end
    EXECUTE FUNCTION platform.note_schema_change();
