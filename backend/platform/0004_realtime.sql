-- Row changes for realtime subscribers. A trigger stores each change in realtime.changes and
-- notifies the gateway with the change id only, so rows of any size get through NOTIFY.
CREATE SCHEMA IF NOT EXISTS realtime;

CREATE TABLE IF NOT EXISTS realtime.changes (
    id bigserial PRIMARY KEY,
    schema_name text NOT NULL,
    table_name text NOT NULL,
    op text NOT NULL,
    record jsonb,
    old_record jsonb,
    columns jsonb NOT NULL,
    committed_at timestamptz NOT NULL DEFAULT clock_timestamp()
);

CREATE OR REPLACE FUNCTION realtime.publish_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = realtime, pg_catalog AS $$
DECLARE
    v_id bigint;
    v_columns jsonb;
BEGIN
    SELECT coalesce(jsonb_agg(jsonb_build_object('name', a.attname,
                                                 'type', format_type(a.atttypid, a.atttypmod))
                              ORDER BY a.attnum), '[]')
      INTO v_columns
      FROM pg_attribute a
     WHERE a.attrelid = TG_RELID AND a.attnum > 0 AND NOT a.attisdropped;

    INSERT INTO realtime.changes (schema_name, table_name, op, record, old_record, columns)
    VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP,
            CASE WHEN TG_OP IN ('INSERT', 'UPDATE') THEN to_jsonb(NEW) END,
            CASE WHEN TG_OP IN ('UPDATE', 'DELETE') THEN to_jsonb(OLD) END,
            v_columns)
    RETURNING id INTO v_id;
    PERFORM pg_notify('realtime_changes', v_id::text);
    RETURN NULL;
END
$$;
