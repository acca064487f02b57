-- The platform streams the tables of its `supabase_realtime` publication. Here a trigger on each
-- of them fills realtime.changes for the gateway: it is added when a table joins the publication
-- and removed when it leaves.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_publication WHERE pubname = 'supabase_realtime') THEN
        -- Logical decoding is not what reads it here: no warning about the server's wal_level.
        SET LOCAL client_min_messages = error;
        CREATE PUBLICATION supabase_realtime;
    END IF;
END
$$;

-- A database whose tables got their triggers before the publication existed: they join it.
DO $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT t.tgrelid::regclass AS tbl
               FROM pg_trigger t
              WHERE t.tgname = 'publish_change'
                AND t.tgfoid = 'realtime.publish_change()'::regprocedure
                AND NOT EXISTS (SELECT 1 FROM pg_publication_rel pr
                                  JOIN pg_publication p ON p.oid = pr.prpubid
                                 WHERE p.pubname = 'supabase_realtime' AND pr.prrelid = t.tgrelid) LOOP
        EXECUTE format('ALTER PUBLICATION supabase_realtime ADD TABLE %s', r.tbl);
    END LOOP;
END
$$;

CREATE OR REPLACE FUNCTION realtime.follow_publication() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT c.oid::regclass AS tbl
               FROM pg_publication_rel pr
               JOIN pg_publication p ON p.oid = pr.prpubid AND p.pubname = 'supabase_realtime'
               JOIN pg_class c ON c.oid = pr.prrelid
              WHERE NOT EXISTS (SELECT 1 FROM pg_trigger t
                                 WHERE t.tgrelid = c.oid AND t.tgname = 'publish_change') LOOP
        EXECUTE format('CREATE TRIGGER publish_change AFTER INSERT OR UPDATE OR DELETE ON %s '
                       'FOR EACH ROW EXECUTE FUNCTION realtime.publish_change()', r.tbl);
    END LOOP;
    FOR r IN SELECT t.tgrelid::regclass AS tbl
               FROM pg_trigger t
              WHERE t.tgname = 'publish_change'
                AND t.tgfoid = 'realtime.publish_change()'::regprocedure
                AND NOT EXISTS (SELECT 1 FROM pg_publication_rel pr
                                  JOIN pg_publication p ON p.oid = pr.prpubid
                                 WHERE p.pubname = 'supabase_realtime' AND pr.prrelid = t.tgrelid) LOOP
        EXECUTE format('DROP TRIGGER publish_change ON %s', r.tbl);
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION realtime.follow_publication() FROM PUBLIC;

DROP EVENT TRIGGER IF EXISTS realtime_follow_publication;
CREATE EVENT TRIGGER realtime_follow_publication ON ddl_command_end
    WHEN TAG IN ('CREATE PUBLICATION', 'ALTER PUBLICATION')
    EXECUTE FUNCTION realtime.follow_publication();
