-- The rankings over the caller's own days. A day is a span of instants that only the caller's
-- zone fixes, so the app sends its first and last instants with their UTC offset: p_start is
-- included, p_end excluded. The date forms stay for callers that send days; they read them as
-- days of the database's zone, as before, through the same bounds.

create function private.ranking_orders_between(shop uuid, p_start timestamptz, p_end timestamptz,
                                               p_payment text)
returns setof public.orders
language plpgsql stable
set search_path = ''
as $$
begin
    if p_payment is null or p_payment not in ('all', 'cash', 'credit') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    return query
        select * from public.orders o
         where o.shop_id = shop and o.status = 'completed'
           and (p_start is null or o.created_at >= p_start)
           and (p_end is null or o.created_at < p_end)
           and (p_payment = 'all'
                or (p_payment = 'cash' and o.credit_amount = 0)
                or (p_payment = 'credit' and o.credit_amount > 0));
end
$$;

create function public.top_customers_by_purchases(p_start timestamptz, p_end timestamptz,
                                                  p_payment text default 'all', p_kind text default 'all',
                                                  p_limit integer default 50)
returns json
language plpgsql stable security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    result json;
begin
    if p_kind is null or p_kind not in ('all', 'online', 'offline') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    with sales as (
        select * from private.ranking_orders_between(shop, p_start, p_end, p_payment) o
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
create function public.top_products_by_sales(p_start timestamptz, p_end timestamptz,
                                             p_payment text default 'all', p_limit integer default 50)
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
          from private.ranking_orders_between(shop, p_start, p_end, p_payment) o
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

-- A day of the database's zone runs from its midnight to the next one.
create or replace function private.ranking_orders(shop uuid, p_from date, p_to date, p_payment text)
returns setof public.orders
language sql stable
set search_path = ''
as $$
    select * from private.ranking_orders_between(shop, p_from::timestamptz, (p_to + 1)::timestamptz,
                                                 p_payment);
$$;

revoke execute on function private.ranking_orders_between(uuid, timestamptz, timestamptz, text) from public;
revoke execute on function public.top_customers_by_purchases(timestamptz, timestamptz, text, text, integer),
    public.top_products_by_sales(timestamptz, timestamptz, text, integer) from public;
grant execute on function public.top_customers_by_purchases(timestamptz, timestamptz, text, text, integer),
    public.top_products_by_sales(timestamptz, timestamptz, text, integer) to authenticated;
