/*
 * Sends one SQL script through the backend fixture that lays down the gw_ tables, their rows,
 * grants and functions in the public schema. The order inside the script matters: gw_shops comes
 * first because gw_items and gw_orders reference it, both as tables and as rows, and the closing
 * grant on all functions reaches only those that exist by then. The tables need the roles,
 * auth.uid() and realtime.publish_change() to be in the database already.
 */
#include "test_schema.h"

#include "backend_fixture.h"

// The CREATE statements have no IF NOT EXISTS, so a second call without a reset in between fails.
// Tests count on these exact rows, such as three shops and two orders.
void createTestSchema()
{
    auto &b = testsupport::Backend::instance();
    // gw_orders points at gw_shops twice, so an embed has to say which key it follows, as in
    // gw_shops!seller. The nulls are there on purpose: gw_cheap(7.5) gives items 2, 3 and 5, while
    // item 4 has no price and drops out of the comparison.
    b.sql(QStringLiteral(R"(
        CREATE TABLE public.gw_shops (id int PRIMARY KEY, name text NOT NULL, owner uuid);
        CREATE TABLE public.gw_items (
            id int PRIMARY KEY, shop_id int REFERENCES public.gw_shops (id), name text,
            price numeric, rank int, tags text[], meta jsonb);
        CREATE TABLE public.gw_orders (
            id int PRIMARY KEY,
            seller int CONSTRAINT gw_orders_seller_fkey REFERENCES public.gw_shops (id),
            courier int CONSTRAINT gw_orders_courier_fkey REFERENCES public.gw_shops (id),
            note text);
        CREATE TABLE public.gw_notes (
            id serial PRIMARY KEY, owner uuid NOT NULL DEFAULT auth.uid(), body text NOT NULL);
        ALTER TABLE public.gw_notes ENABLE ROW LEVEL SECURITY;
        CREATE POLICY gw_notes_own ON public.gw_notes FOR ALL TO authenticated
            USING (owner = auth.uid()) WITH CHECK (owner = auth.uid());
        GRANT SELECT ON public.gw_shops, public.gw_items, public.gw_orders TO anon, authenticated;
        GRANT INSERT, UPDATE, DELETE ON public.gw_items TO authenticated;
        GRANT SELECT, INSERT, UPDATE, DELETE ON public.gw_notes TO authenticated;
        GRANT USAGE ON SEQUENCE public.gw_notes_id_seq TO authenticated;
        CREATE TRIGGER gw_notes_changes AFTER INSERT OR UPDATE OR DELETE ON public.gw_notes
            FOR EACH ROW EXECUTE FUNCTION realtime.publish_change();

        INSERT INTO public.gw_shops VALUES (1, 'Alpha', NULL), (2, 'Beta', NULL), (3, 'Gamma', NULL);
        INSERT INTO public.gw_items VALUES
            (1, 1, 'tea', 10, 2, '{hot,drink}', '{"k": 1}'),
            (2, 1, 'a,b', 5, NULL, '{cold}', '{"k": 2}'),
            (3, 2, 'say "hi"', 7.5, 1, '{}', NULL),
            (4, 2, 'x(y)', NULL, 3, NULL, NULL),
            (5, NULL, 'it''s; DROP TABLE gw_items; --', 1, NULL, NULL, NULL);
        INSERT INTO public.gw_orders VALUES (1, 1, 2, 'first'), (2, 2, NULL, 'second');

        CREATE FUNCTION public.gw_add(a int, b int) RETURNS int LANGUAGE sql AS 'SELECT a + b';
        CREATE FUNCTION public.gw_shop(p_id int) RETURNS public.gw_shops LANGUAGE sql STABLE
            AS 'SELECT * FROM public.gw_shops WHERE id = p_id';
        CREATE FUNCTION public.gw_cheap(max_price numeric) RETURNS SETOF public.gw_items LANGUAGE sql STABLE
            AS 'SELECT * FROM public.gw_items WHERE price <= max_price';
        CREATE FUNCTION public.gw_touch() RETURNS void LANGUAGE sql AS 'SELECT 1';
        CREATE FUNCTION public.gw_refuse() RETURNS void LANGUAGE plpgsql AS
            $$ BEGIN RAISE EXCEPTION 'out_of_stock'; END $$;
        CREATE FUNCTION public.gw_tags(p_tags text[]) RETURNS int LANGUAGE sql AS 'SELECT cardinality(p_tags)';
        GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO anon, authenticated;
    )"));
}
