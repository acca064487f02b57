-- The best sellers from figures kept per product and day, as the order figures are: a month of a
-- busy shop read its order lines one order at a time and counted the orders of each product
-- afresh (about 30 ms for 2,000 orders); the whole UTC days of a period now come from one row per
-- product sold that day, and only the lines of the partial first and last days from the orders.
-- A ranked order is a completed one, waiting for its receipt or not, as the rankings always read.

create table private.shop_product_days (
    -- No reference to the shop, as for the order day rows.
    shop_id      uuid not null,
    day          date not null,
    -- Whether the orders had a credit part: the rankings filter cash and credit sales.
    on_credit    boolean not null,
    -- The product, or for the lines of a removed product none and the name they were sold under.
    product_id   uuid,
    sold_name_ar text,
    quantity     numeric not null default 0,
    amount       numeric not null default 0,
    -- The orders with at least one such line.
    orders       integer not null default 0,
    -- The greatest French name of a removed product's lines and the greatest line picture, as
    -- the ranking shows them.
    sold_name_fr text,
    photo_url    text
);
create unique index shop_product_days_key on private.shop_product_days
    (shop_id, day, on_credit, product_id, sold_name_ar) nulls not distinct;
revoke all on private.shop_product_days from public;

-- A change to one row: differences to add, the names of what is added, and whether a name or
-- picture taken away may have been the row's greatest.
create type private.product_day_change as (
    shop_id      uuid,
    day          date,
    on_credit    boolean,
    product_id   uuid,
    sold_name_ar text,
    quantity     numeric,
    amount       numeric,
    orders       integer,
    sold_name_fr text,
    photo_url    text,
    recount      boolean
);

-- Adds the changes under the rows' locks, drops the rows no order is left in, and reads again the
-- greatest names of the rows that may have lost theirs, leaving out `p_leaving` (an order on its
-- way out that is still stored). Not stable: the recount must see what was committed while it
-- waited for the rows.
create function private.product_days_apply(p_changes private.product_day_change[], p_leaving uuid)
returns void
language plpgsql
set search_path = ''
as $$
begin
    if coalesce(cardinality(p_changes), 0) = 0 then
        return;
    end if;
    insert into private.shop_product_days as d (shop_id, day, on_credit, product_id, sold_name_ar, quantity,
                                                amount, orders, sold_name_fr, photo_url)
    select c.shop_id, c.day, c.on_credit, c.product_id, c.sold_name_ar, sum(c.quantity), sum(c.amount),
           sum(c.orders), max(c.sold_name_fr), max(c.photo_url)
      from unnest(p_changes) c
     group by c.shop_id, c.day, c.on_credit, c.product_id, c.sold_name_ar
    on conflict (shop_id, day, on_credit, product_id, sold_name_ar) do update
        set quantity = d.quantity + excluded.quantity,
            amount = d.amount + excluded.amount,
            orders = d.orders + excluded.orders,
            sold_name_fr = greatest(d.sold_name_fr, excluded.sold_name_fr),
            photo_url = greatest(d.photo_url, excluded.photo_url);
    delete from private.shop_product_days d
     using (select distinct c.shop_id, c.day, c.on_credit, c.product_id, c.sold_name_ar from unnest(p_changes) c) c
     where d.shop_id = c.shop_id and d.day = c.day and d.on_credit = c.on_credit
       and d.product_id is not distinct from c.product_id and d.sold_name_ar is not distinct from c.sold_name_ar
       and d.orders <= 0;
    update private.shop_product_days d
       set sold_name_fr = r.sold_name_fr, photo_url = r.photo_url
      from (select distinct c.shop_id, c.day, c.on_credit, c.product_id, c.sold_name_ar
              from unnest(p_changes) c where c.recount) k
     cross join lateral (
           select max(i.product_name_fr) filter (where i.product_id is null) as sold_name_fr,
                  max(i.photo_url) as photo_url
             from public.orders o
             join public.order_items i on i.order_id = o.id
            where o.shop_id = k.shop_id and o.status = 'completed'
              and o.created_at >= k.day::timestamp at time zone 'UTC'
              and o.created_at < (k.day + 1)::timestamp at time zone 'UTC'
              and (o.credit_amount > 0) = k.on_credit and o.id is distinct from p_leaving
              and i.product_id is not distinct from k.product_id
              and (k.product_id is not null or i.product_name_ar = k.sold_name_ar)) r
     where d.shop_id = k.shop_id and d.day = k.day and d.on_credit = k.on_credit
       and d.product_id is not distinct from k.product_id and d.sold_name_ar is not distinct from k.sold_name_ar;
end
$$;

-- A completed order's lines entering (1) or leaving (-1) its day's rows, with the order as given.
create function private.product_days_order(p_order public.orders, p_sign integer)
returns void
language sql
set search_path = ''
as $$
    select private.product_days_apply(array(
        select row(p_order.shop_id, (p_order.created_at at time zone 'UTC')::date, p_order.credit_amount > 0,
                   i.product_id, case when i.product_id is null then i.product_name_ar end,
                   p_sign * sum(i.quantity), p_sign * sum(i.subtotal), p_sign,
                   case when p_sign > 0 then max(i.product_name_fr) filter (where i.product_id is null) end,
                   case when p_sign > 0 then max(i.photo_url) end,
                   p_sign < 0 and (bool_or(i.product_id is null) or max(i.photo_url) is not null)
               )::private.product_day_change
          from public.order_items i
         where i.order_id = p_order.id
         group by i.product_id, case when i.product_id is null then i.product_name_ar end),
        case when p_sign < 0 then p_order.id end);
$$;

create function private.orders_keep_product_days()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'UPDATE' and (old.status = 'completed') = (new.status = 'completed')
       and (old.status <> 'completed'
            or (old.shop_id = new.shop_id and old.created_at = new.created_at
                and (old.credit_amount > 0) = (new.credit_amount > 0))) then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') and old.status = 'completed' then
        perform private.product_days_order(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') and new.status = 'completed' then
        perform private.product_days_order(new, 1);
    end if;
    return case when tg_op = 'DELETE' then old end;
end
$$;

-- Before a removal, as for the day figures: the lines go with the order before any trigger after it.
create trigger orders_keep_product_days after insert or update on public.orders
    for each row execute function private.orders_keep_product_days();
create trigger orders_keep_product_days_removed before delete on public.orders
    for each row execute function private.orders_keep_product_days();

-- The lines one statement changed, before (`p_old`) and after (`p_new`). A completed order's part
-- is taken as it was and as it is per product: an order counts once for a product whatever its
-- lines of it, which lines changing one at a time (a removed product's lines all renamed at once)
-- would miscount.
create function private.product_days_lines_changed(p_old public.order_items[], p_new public.order_items[])
returns void
language sql
set search_path = ''
as $$
    with sold as (
        select o.id, o.shop_id, (o.created_at at time zone 'UTC')::date as day, o.credit_amount > 0 as on_credit
          from public.orders o
         where o.status = 'completed'
           and o.id in (select l.order_id from unnest(p_old) l union select l.order_id from unnest(p_new) l)
    ), now_lines as (
        select i.* from public.order_items i where i.order_id in (select s.id from sold s)
    ), then_lines as (
        select l.* from now_lines l where l.id not in (select n.id from unnest(p_new) n)
        union all
        select l.* from unnest(p_old) l where l.order_id in (select s.id from sold s)
    ), parts as (
        select 1 as side, l.order_id, l.product_id,
               case when l.product_id is null then l.product_name_ar end as sold_name_ar,
               sum(l.quantity) as quantity, sum(l.subtotal) as amount,
               max(l.product_name_fr) filter (where l.product_id is null) as sold_name_fr,
               max(l.photo_url) as photo_url
          from now_lines l group by 2, 3, 4
        union all
        select -1, l.order_id, l.product_id, case when l.product_id is null then l.product_name_ar end,
               sum(l.quantity), sum(l.subtotal), max(l.product_name_fr) filter (where l.product_id is null),
               max(l.photo_url)
          from then_lines l group by 2, 3, 4
    )
    select private.product_days_apply(array(
        select row(s.shop_id, s.day, s.on_credit, coalesce(a.product_id, b.product_id),
                   coalesce(a.sold_name_ar, b.sold_name_ar),
                   coalesce(a.quantity, 0) - coalesce(b.quantity, 0), coalesce(a.amount, 0) - coalesce(b.amount, 0),
                   (a.side is not null)::integer - (b.side is not null)::integer, a.sold_name_fr, a.photo_url,
                   (b.sold_name_fr is not null and (a.sold_name_fr is null or a.sold_name_fr < b.sold_name_fr))
                   or (b.photo_url is not null and (a.photo_url is null or a.photo_url < b.photo_url))
               )::private.product_day_change
          from (select * from parts where side = 1) a
          full join (select * from parts where side = -1) b
            on b.order_id = a.order_id and b.product_id is not distinct from a.product_id
           and b.sold_name_ar is not distinct from a.sold_name_ar
          join sold s on s.id = coalesce(a.order_id, b.order_id)
         where a.side is null or b.side is null
            or (a.quantity, a.amount) <> (b.quantity, b.amount)
            or (a.sold_name_fr, a.photo_url) is distinct from (b.sold_name_fr, b.photo_url)), null);
$$;

create function private.order_items_keep_product_days()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'INSERT' then
        perform private.product_days_lines_changed('{}', array(select n::public.order_items from new_lines n));
    elsif tg_op = 'UPDATE' then
        perform private.product_days_lines_changed(array(select o::public.order_items from old_lines o),
                                                   array(select n::public.order_items from new_lines n));
    else
        perform private.product_days_lines_changed(array(select o::public.order_items from old_lines o), '{}');
    end if;
    return null;
end
$$;

-- A statement's lines at once (transition tables take one event per trigger).
create trigger order_items_keep_product_days_added after insert on public.order_items
    referencing new table as new_lines
    for each statement execute function private.order_items_keep_product_days();
create trigger order_items_keep_product_days_changed after update on public.order_items
    referencing old table as old_lines new table as new_lines
    for each statement execute function private.order_items_keep_product_days();
create trigger order_items_keep_product_days_removed after delete on public.order_items
    referencing old table as old_lines
    for each statement execute function private.order_items_keep_product_days();

-- Each day's sales per product counted afresh from the lines, for one shop or, without one, all:
-- what the triggers keep, for filling the rows where they did not run.
create function private.product_days_counted(p_shop uuid)
returns setof private.shop_product_days
language sql stable
set search_path = ''
as $$
    select o.shop_id, (o.created_at at time zone 'UTC')::date, o.credit_amount > 0, i.product_id,
           case when i.product_id is null then i.product_name_ar end, sum(i.quantity), sum(i.subtotal),
           count(distinct o.id)::integer, max(i.product_name_fr) filter (where i.product_id is null),
           max(i.photo_url)
      from public.orders o
      join public.order_items i on i.order_id = o.id
     where o.status = 'completed' and (p_shop is null or o.shop_id = p_shop)
     group by 1, 2, 3, 4, 5;
$$;

insert into private.shop_product_days select * from private.product_days_counted(null);

revoke execute on function private.product_days_apply(private.product_day_change[], uuid),
    private.product_days_order(public.orders, integer), private.orders_keep_product_days(),
    private.product_days_lines_changed(public.order_items[], public.order_items[]),
    private.order_items_keep_product_days(), private.product_days_counted(uuid) from public;

-- The whole UTC days of [p_start, p_end) from the day rows, the rest from the orders' lines.
create or replace function public.top_products_by_sales(p_start timestamptz, p_end timestamptz,
                                                        p_payment text default 'all', p_limit integer default 50)
returns json
language plpgsql stable security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    first_day timestamptz := private.day_start_after(p_start);
    last_day timestamptz := private.day_start_before(p_end);
    result json;
begin
    perform private.ranking_payment_checked(p_payment);
    if first_day >= last_day then
        -- No whole day: every order from its lines.
        first_day := coalesce(p_end, 'infinity');
        last_day := first_day;
    end if;
    with kept as (
        select d.product_id, d.sold_name_ar, d.sold_name_fr, d.photo_url, d.quantity, d.amount, d.orders
          from private.shop_product_days d
         where d.shop_id = shop
           and d.day >= (first_day at time zone 'UTC')::date and d.day < (last_day at time zone 'UTC')::date
           and (p_payment = 'all' or d.on_credit = (p_payment = 'credit'))
        union all
        -- Lines of a removed product are grouped by the name they were sold under.
        select i.product_id, case when i.product_id is null then i.product_name_ar end,
               max(i.product_name_fr) filter (where i.product_id is null), max(i.photo_url),
               sum(i.quantity), sum(i.subtotal), count(distinct i.order_id)
          from public.order_items i
         where i.order_id = any (array(
                   select o.id from private.ranking_orders_between(shop, p_start, first_day, p_payment) o
                   union all
                   select o.id from private.ranking_orders_between(shop, last_day, p_end, p_payment) o))
         group by i.product_id, case when i.product_id is null then i.product_name_ar end
    ), sums as (
        select k.product_id, k.sold_name_ar, max(k.sold_name_fr) as sold_name_fr,
               max(k.photo_url) as sold_photo_url, sum(k.quantity) as total_qty, sum(k.amount) as total_amount,
               sum(k.orders) as orders_count
          from kept k
         group by k.product_id, k.sold_name_ar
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
