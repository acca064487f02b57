-- The shop's best customers and best products over a period of days (the database's dates), from
-- completed orders only. "cash" sales have no credit part, "credit" sales have one.

create function private.ranking_orders(shop uuid, p_from date, p_to date, p_payment text)
returns setof public.orders
language plpgsql stable
set search_path = ''
as $$
begin
    if p_payment is null or p_payment not in ('all', 'cash', 'credit') then
        raise exception 'invalid_data';
    end if;
    return query
        select * from public.orders o
         where o.shop_id = shop and o.status = 'completed'
           and (p_from is null or o.created_at::date >= p_from)
           and (p_to is null or o.created_at::date <= p_to)
           and (p_payment = 'all'
                or (p_payment = 'cash' and o.credit_amount = 0)
                or (p_payment = 'credit' and o.credit_amount > 0));
end
$$;

create function public.top_customers_by_purchases(p_from date, p_to date, p_payment text default 'all',
                                                  p_kind text default 'all', p_limit integer default 50)
returns json
language plpgsql stable security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    result json;
begin
    if p_kind is null or p_kind not in ('all', 'online', 'offline') then
        raise exception 'invalid_data';
    end if;
    with sales as (
        select * from private.ranking_orders(shop, p_from, p_to, p_payment) o
         where (o.customer_id is not null and p_kind in ('all', 'online'))
            or (o.offline_customer_id is not null and p_kind in ('all', 'offline'))
    ), ranked as (
        select s.customer_id, s.offline_customer_id,
               coalesce(max(u.name), max(oc.name), '') as customer_name,
               max(u.photo_url) as photo_url,
               s.customer_id is null as is_offline,
               sum(s.total) as total_purchases,
               count(*) as orders_count
          from sales s
          left join public.users u on u.id = s.customer_id
          left join public.offline_customers oc on oc.id = s.offline_customer_id
         group by s.customer_id, s.offline_customer_id
         order by total_purchases desc, orders_count desc, customer_name
         limit least(greatest(coalesce(p_limit, 50), 1), 200)
    )
    select coalesce(json_agg(json_build_object(
               'customer_id', r.customer_id, 'offline_customer_id', r.offline_customer_id,
               'customer_name', r.customer_name, 'photo_url', r.photo_url, 'is_offline', r.is_offline,
               'total_purchases', r.total_purchases, 'orders_count', r.orders_count)
               order by r.total_purchases desc, r.orders_count desc, r.customer_name), '[]'::json)
      into result from ranked r;
    return result;
end
$$;

-- Lines group by product; a deleted product's lines group by their name.
create function public.top_products_by_sales(p_from date, p_to date, p_payment text default 'all',
                                             p_limit integer default 50)
returns json
language plpgsql stable security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    result json;
begin
    with lines as (
        select i.*, coalesce(i.product_id::text, 'name:' || i.product_name_ar) as product_key
          from private.ranking_orders(shop, p_from, p_to, p_payment) o
          join public.order_items i on i.order_id = o.id
    ), ranked as (
        select max(l.product_id::text)::uuid as product_id,
               coalesce(max(p.name_ar), max(l.product_name_ar), '') as name_ar,
               coalesce(max(p.name_fr), max(l.product_name_fr), '') as name_fr,
               coalesce(max(p.photo_url), max(l.photo_url)) as photo_url,
               sum(l.quantity) as total_qty,
               sum(l.subtotal) as total_amount,
               count(distinct l.order_id) as orders_count
          from lines l
          left join public.products p on p.id = l.product_id
         group by l.product_key
         order by total_amount desc, orders_count desc, name_ar, name_fr
         limit least(greatest(coalesce(p_limit, 50), 1), 200)
    )
    select coalesce(json_agg(json_build_object(
               'product_id', r.product_id, 'name_ar', r.name_ar, 'name_fr', r.name_fr,
               'photo_url', r.photo_url, 'total_qty', r.total_qty, 'total_amount', r.total_amount,
               'orders_count', r.orders_count)
               order by r.total_amount desc, r.orders_count desc, r.name_ar, r.name_fr), '[]'::json)
      into result from ranked r;
    return result;
end
$$;

revoke execute on function private.ranking_orders(uuid, date, date, text) from public;
revoke execute on function public.top_customers_by_purchases(date, date, text, text, integer),
    public.top_products_by_sales(date, date, text, integer) from public;
grant execute on function public.top_customers_by_purchases(date, date, text, text, integer),
    public.top_products_by_sales(date, date, text, integer) to authenticated;
