-- Order lines priced from what the order already holds, and quantities judged as they were sent.
--
-- An edit keeps the price an order was placed at, but only for the quantity already on the order:
-- a re-sent line at a price the order holds keeps that price (and its unit profit) for at most the
-- quantity the order holds at it; what the edit adds is priced as a new order would be (today's
-- price, less a discount in force, and today's unit profit). A line that is kept in part is written
-- as two lines of the same product, one per price. Before, the kept price covered any new quantity:
-- 1 oil at 105 became 10 at 105 although the oil now cost 200.
--
-- A product sold by the piece takes whole quantities (halves when sold by halves), judged on the
-- quantity as sent. Before, the quantity was first rounded to three places, so 0.9996 and 1.0004
-- pieces passed as 1.

CREATE OR REPLACE FUNCTION private.priced_lines(p_shop uuid, p_items jsonb, p_order uuid)
 RETURNS jsonb
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    lines jsonb;
begin
    if exists (select 1 from private.order_item_rows(p_items) i
                where not exists (select 1 from public.products p
                                   where p.id = i.product_id and p.shop_id = p_shop)) then
        raise exception 'product_missing' using errcode = 'KR001';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                 join public.products p on p.id = i.product_id
                where p.expiry_date < current_date) then
        raise exception 'expired' using errcode = 'KR001';
    end if;
    -- The quantity as sent, not as rounded for storage.
    if exists (select 1
                 from jsonb_array_elements(p_items) e
                 join public.products p on p.id = private.try_uuid(e ->> 'product_id')
                 cross join lateral (select (e ->> 'quantity')::numeric as q) sent
                where jsonb_typeof(e -> 'quantity') = 'number'
                  and p.unit_type is distinct from 'par_kg'
                  and sent.q <> trunc(sent.q)
                  and not (p.sell_by_half and sent.q * 2 = trunc(sent.q * 2))) then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    if exists (select 1
                 from (select i.product_id, sum(i.quantity) as qty
                         from private.order_item_rows(p_items) i group by i.product_id) s
                 join public.products p on p.id = s.product_id
                where p.stock < s.qty) then
        raise exception 'out_of_stock' using errcode = 'KR001';
    end if;
    with sent as (
        -- Each line's place among the lines of its product sent at the same price.
        select i.ord, i.product_id, i.quantity, i.sent_price,
               sum(i.quantity) over (partition by i.product_id, i.sent_price order by i.ord) as upto
          from private.order_item_rows(p_items) i
    ),
    held as (
        -- What the order holds at each price (and unit profit), one after the other.
        select h.product_id, h.unit_price, h.profit, h.quantity,
               sum(h.quantity) over (partition by h.product_id, h.unit_price order by h.profit) as upto
          from (select oi.product_id, oi.unit_price, oi.profit, sum(oi.quantity) as quantity
                  from public.order_items oi
                 where p_order is not null and oi.order_id = p_order and oi.product_id is not null
                 group by oi.product_id, oi.unit_price, oi.profit) h
    ),
    kept as (
        -- The overlap of a sent line with what the order holds at the price it was sent at.
        select s.ord, h.unit_price, h.profit,
               least(s.upto, h.upto) - greatest(s.upto - s.quantity, h.upto - h.quantity) as quantity
          from sent s
          join held h on h.product_id = s.product_id and h.unit_price = s.sent_price
    ),
    parts as (
        select k.ord, k.unit_price, k.profit, k.quantity, 0 as fresh
          from kept k
         where k.quantity > 0
        union all
        -- The rest of each line at today's price.
        select s.ord, eff.price, p.profit,
               s.quantity - coalesce((select sum(k.quantity) from kept k
                                       where k.ord = s.ord and k.quantity > 0), 0),
               1
          from sent s
          join public.products p on p.id = s.product_id
         cross join lateral (select case when p.discount_active and p.discount_value > 0
                                         then greatest(p.price - p.discount_value, 0)
                                         else p.price end as price) eff
    ),
    priced as (
        select x.ord, x.unit_price, x.profit, sum(x.quantity) as quantity, min(x.fresh) as fresh
          from parts x
         group by x.ord, x.unit_price, x.profit
        having sum(x.quantity) > 0
    )
    select coalesce(jsonb_agg(jsonb_build_object(
               'product_id', p.id, 'product_name_ar', p.name_ar, 'product_name_fr', p.name_fr,
               'unit_type', p.unit_type, 'photo_url', p.photo_url, 'quantity', x.quantity,
               'unit_price', x.unit_price, 'subtotal', trim_scale(round(x.quantity * x.unit_price, 2)),
               'profit', x.profit, 'debt_banned', p.debt_banned)
               order by x.ord, x.fresh, x.unit_price, x.profit), '[]'::jsonb)
      into lines
      from priced x
      join sent s on s.ord = x.ord
      join public.products p on p.id = s.product_id;
    return lines;
end
$function$;
