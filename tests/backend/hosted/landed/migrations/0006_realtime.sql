-- Change streams: the tables the app follows publish every row change to the gateway, which
-- delivers it only to subscribers whose row rules let them read the row. Full replica identity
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
        execute format('create trigger publish_change after insert or update or delete on public.%I '
                       'for each row execute function realtime.publish_change()', t);
    end loop;
end
$$;
