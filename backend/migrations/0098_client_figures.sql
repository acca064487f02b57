-- The clients list's figures summed by the database: each customer's order count and credit book
-- (owed, repaid, entries), so the list costs the same whatever the shop's history. Runs with the
-- caller's row rules.

create index if not exists orders_shop_customer_idx on public.orders (shop_id, customer_id);
create index if not exists debts_shop_customer_idx on public.debts (shop_id, customer_id);

create function public.shop_client_figures(p_shop_id uuid)
returns json
language sql stable
set search_path = ''
as $$
    select coalesce(json_agg(json_build_object(
               'customer_id', coalesce(o.customer_id, d.customer_id),
               'orders', coalesce(o.orders, 0), 'owed', coalesce(d.owed, 0),
               'repaid', coalesce(d.repaid, 0), 'entries', coalesce(d.entries, 0))), '[]'::json)
      from (select customer_id, count(*) as orders
              from public.orders where shop_id = p_shop_id group by customer_id) o
      full join (select customer_id,
                        coalesce(sum(amount) filter (where amount > 0), 0) as owed,
                        coalesce(-sum(amount) filter (where amount < 0), 0) as repaid,
                        count(*) as entries
                   from public.debts where shop_id = p_shop_id group by customer_id) d
        on d.customer_id = o.customer_id;
$$;

revoke execute on function public.shop_client_figures(uuid) from public;
grant execute on function public.shop_client_figures(uuid) to authenticated;
