-- The rankings read the period's completed orders through a PL/pgSQL set, which the planner sees
-- as 1,000 rows of unknown cost: it sorted every order line of the platform to join them, and
-- named every order before summing. The orders are now a plain SQL set the planner inlines, their
-- lines are read through the order index whatever the planner guesses of the period (a shop with a
-- long history otherwise has every order line of the platform read), the sums come first and only
-- the rows that can make the list are named.

-- No search_path setting and no security definer, or the planner could not inline it; every name
-- is qualified. The callers check the payment filter.
create or replace function private.ranking_orders_between(shop uuid, p_start timestamptz, p_end timestamptz,
                                                          p_payment text)
returns setof public.orders
language sql stable
as $$
    select * from public.orders o
     where o.shop_id = shop and o.status = 'completed'
       and o.created_at >= coalesce(p_start, '-infinity'::timestamptz)
       and o.created_at < coalesce(p_end, 'infinity'::timestamptz)
       and (p_payment = 'all'
            or (p_payment = 'cash' and o.credit_amount = 0)
            or (p_payment = 'credit' and o.credit_amount > 0));
$$;
revoke execute on function private.ranking_orders_between(uuid, timestamptz, timestamptz, text) from public;

create or replace function private.ranking_payment_checked(p_payment text) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
    if p_payment is null or p_payment not in ('all', 'cash', 'credit') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
end
$$;
revoke execute on function private.ranking_payment_checked(text) from public;

create or replace function public.top_customers_by_purchases(p_start timestamptz, p_end timestamptz,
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
    perform private.ranking_payment_checked(p_payment);
    if p_kind is null or p_kind not in ('all', 'online', 'offline') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    with sums as (
        select o.customer_id, o.offline_customer_id,
               sum(o.total) as total_purchases, count(*) as orders_count
          from private.ranking_orders_between(shop, p_start, p_end, p_payment) o
         where (o.customer_id is not null and p_kind in ('all', 'online'))
            or (o.offline_customer_id is not null and p_kind in ('all', 'offline'))
         group by o.customer_id, o.offline_customer_id
    ), placed as (
        -- Names only break ties: a row of the list has fewer than p_limit rows ahead of it.
        select s.*, rank() over (order by s.total_purchases desc, s.orders_count desc) as place
          from sums s
    ), ranked as (
        select s.customer_id, s.offline_customer_id,
               coalesce(u.name, oc.name, '') as customer_name, u.photo_url,
               s.customer_id is null as is_offline, s.total_purchases, s.orders_count
          from placed s
          left join public.users u on u.id = s.customer_id
          left join public.offline_customers oc on oc.id = s.offline_customer_id
         where s.place <= least(greatest(coalesce(p_limit, 50), 1), 200)
         order by s.total_purchases desc, s.orders_count desc, customer_name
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

create or replace function public.top_products_by_sales(p_start timestamptz, p_end timestamptz,
                                                        p_payment text default 'all', p_limit integer default 50)
returns json
language plpgsql stable security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    result json;
begin
    perform private.ranking_payment_checked(p_payment);
    with sums as (
        -- Lines of a deleted product are grouped by the name they were sold under.
        select i.product_id, case when i.product_id is null then i.product_name_ar end as sold_name_ar,
               max(i.product_name_fr) filter (where i.product_id is null) as sold_name_fr,
               max(i.photo_url) as sold_photo_url,
               sum(i.quantity) as total_qty, sum(i.subtotal) as total_amount,
               count(distinct i.order_id) as orders_count
          from public.order_items i
         where i.order_id = any (array(
                   select o.id from private.ranking_orders_between(shop, p_start, p_end, p_payment) o))
         group by i.product_id, case when i.product_id is null then i.product_name_ar end
    ), placed as (
        select s.*, rank() over (order by s.total_amount desc, s.orders_count desc) as place
          from sums s
    ), ranked as (
        select s.product_id,
               coalesce(p.name_ar, s.sold_name_ar, '') as name_ar,
               coalesce(p.name_fr, s.sold_name_fr, '') as name_fr,
               coalesce(p.photo_url, s.sold_photo_url) as photo_url,
               s.total_qty, s.total_amount, s.orders_count
          from placed s
          left join public.products p on p.id = s.product_id
         where s.place <= least(greatest(coalesce(p_limit, 50), 1), 200)
         order by s.total_amount desc, s.orders_count desc, name_ar, name_fr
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
