-- Change streams: the tables the app follows join the platform's realtime publication, whose
-- changes reach only subscribers whose row rules let them read the row. Full replica identity
-- keeps every column of the old row, so filters on shop_id or customer_id also match deletes.

do $$
declare
    t text;
begin
    foreach t in array array['app_settings', 'users', 'notifications', 'conversation_blocks',
                             'orders', 'products', 'shops', 'payment_proofs', 'messages',
                             'credit_requests', 'shop_customers', 'offline_customers', 'debts',
                             'debt_requests'] loop
        execute format('alter table public.%I replica identity full', t);
        if not exists (select 1 from pg_publication_tables
                        where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = t) then
            execute format('alter publication supabase_realtime add table public.%I', t);
        end if;
    end loop;
end
$$;
