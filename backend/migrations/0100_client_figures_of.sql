-- The figures of some clients only: what a change to one credit book needs, without summing every
-- client of the shop again. Runs with the caller's row rules.

create function public.shop_client_figures_of(p_shop_id uuid, p_customer_ids uuid[])
returns json
language sql stable
set search_path = ''
as $$
    select coalesce(json_agg(json_build_object(
               'customer_id', coalesce(o.customer_id, d.customer_id),
               'orders', coalesce(o.orders, 0), 'owed', coalesce(d.owed, 0),
               'repaid', coalesce(d.repaid, 0), 'entries', coalesce(d.entries, 0))), '[]'::json)
      from (select customer_id, count(*) as orders
              from public.orders
             where shop_id = p_shop_id and customer_id = any(p_customer_ids)
             group by customer_id) o
      full join (select customer_id,
                        coalesce(sum(amount) filter (where amount > 0), 0) as owed,
                        coalesce(-sum(amount) filter (where amount < 0), 0) as repaid,
                        count(*) as entries
                   from public.debts
                  where shop_id = p_shop_id and customer_id = any(p_customer_ids)
                  group by customer_id) d
        on d.customer_id = o.customer_id;
$$;

revoke execute on function public.shop_client_figures_of(uuid, uuid[]) from public;
grant execute on function public.shop_client_figures_of(uuid, uuid[]) to authenticated;
