-- An order waiting for its receipt is not there for its shop, in every read, count, figure and
-- action, not only in `GET /rest/v1/orders` (whose row rule hid it since 0089):
-- - `shop_order_profits` (which runs with its owner's rights) leaves it out;
-- - the day figures behind `shop_order_counts` and `shop_completed_orders_total` count an order only
--   once its shop sees it (and again when it goes back to waiting), and are counted afresh here;
-- - `accept_order`, `reject_order` and `shop_return_order` answer it as they answer an order that
--   is not the shop's (unauthorized), so no stock is taken for an order the shop cannot see;
-- - the shop's data export and the accounts a shop may read through its orders leave it out.
-- Its customer sees and handles it as before.

create or replace view public.shop_order_profits with (security_barrier = true) as
    select o.id, o.shop_id, o.customer_id, o.status, o.created_at, o.total, o.credit_amount,
           (select coalesce(sum(i.quantity * i.profit), 0)
              from public.order_items i
             where i.order_id = o.id) as profit
      from public.orders o
     where o.shop_id = (select auth.uid()) and not o.awaiting_proof;

CREATE OR REPLACE FUNCTION private.order_day_add(p_order public.orders, p_sign integer)
 RETURNS void
 LANGUAGE sql
 SET search_path TO ''
AS $function$
    insert into private.shop_order_days as d (shop_id, day, completed_total, counted)
    values (p_order.shop_id, (p_order.created_at at time zone 'UTC')::date,
            p_sign * case when p_order.status = 'completed' and not p_order.awaiting_proof
                          then p_order.total else 0 end,
            p_sign * case when p_order.awaiting_proof then 0
                          when not p_order.is_archived
                               or p_order.status in ('completed', 'cancelled', 'withdrawn') then 1 else 0 end)
    on conflict (shop_id, day) do update
        set completed_total = d.completed_total + excluded.completed_total,
            counted = d.counted + excluded.counted;
$function$;

CREATE OR REPLACE FUNCTION private.orders_keep_day_figures()
 RETURNS trigger
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.created_at = new.created_at
       and old.status = new.status and old.total = new.total and old.is_archived = new.is_archived
       and old.awaiting_proof = new.awaiting_proof then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.order_day_add(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.order_day_add(new, 1);
    end if;
    return null;
end
$function$;

-- The day rows counted waiting orders until now.
delete from private.shop_order_days;
insert into private.shop_order_days (shop_id, day, completed_total, counted)
select shop_id, (created_at at time zone 'UTC')::date,
       coalesce(sum(total) filter (where status = 'completed' and not awaiting_proof), 0),
       count(*) filter (where not awaiting_proof
                          and (not is_archived or status in ('completed', 'cancelled', 'withdrawn')))
  from public.orders
 group by 1, 2;

CREATE OR REPLACE FUNCTION private.order_count_between(shop uuid, p_start timestamp with time zone,
                                                       p_end timestamp with time zone)
 RETURNS integer
 LANGUAGE plpgsql
 STABLE
 SET search_path TO ''
AS $function$
declare
    first_day timestamptz := private.day_start_after(p_start);
    last_day timestamptz := private.day_start_before(p_end);
    n integer;
begin
    if first_day >= last_day then
        select count(*) into n
          from public.orders o
         where o.shop_id = shop and o.created_at >= p_start and o.created_at < p_end
           and not o.awaiting_proof
           and (not o.is_archived or o.status in ('completed', 'cancelled', 'withdrawn'));
        return n;
    end if;
    select coalesce(sum(d.counted), 0) into n
      from private.shop_order_days d
     where d.shop_id = shop and d.day >= (first_day at time zone 'UTC')::date
       and d.day < (last_day at time zone 'UTC')::date;
    return n + (select count(*)
                  from public.orders o
                 where o.shop_id = shop
                   and ((o.created_at >= p_start and o.created_at < first_day)
                        or (o.created_at >= last_day and o.created_at < p_end))
                   and not o.awaiting_proof
                   and (not o.is_archived or o.status in ('completed', 'cancelled', 'withdrawn')));
end
$function$;

CREATE OR REPLACE FUNCTION private.completed_total_between(shop uuid, p_start timestamp with time zone,
                                                           p_end timestamp with time zone)
 RETURNS numeric
 LANGUAGE plpgsql
 STABLE
 SET search_path TO ''
AS $function$
declare
    first_day timestamptz := private.day_start_after(p_start);
    last_day timestamptz := private.day_start_before(p_end);
    total numeric;
begin
    if first_day >= last_day then
        select coalesce(sum(o.total), 0) into total
          from public.orders o
         where o.shop_id = shop and o.status = 'completed' and not o.awaiting_proof
           and (p_start is null or o.created_at >= p_start) and (p_end is null or o.created_at <= p_end);
        return total;
    end if;
    select coalesce(sum(d.completed_total), 0) into total
      from private.shop_order_days d
     where d.shop_id = shop
       and (p_start is null or d.day >= (first_day at time zone 'UTC')::date)
       and (p_end is null or d.day < (last_day at time zone 'UTC')::date);
    return total + (select coalesce(sum(o.total), 0)
                      from public.orders o
                     where o.shop_id = shop and o.status = 'completed' and not o.awaiting_proof
                       and ((o.created_at >= p_start and o.created_at < first_day)
                            or (o.created_at >= last_day and o.created_at <= p_end)));
end
$function$;

CREATE OR REPLACE FUNCTION private.caller_related_to(p_user uuid)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
    select p_user = auth.uid()
        or exists (select 1 from public.shop_customers sc
                   where (sc.shop_id = auth.uid() and sc.customer_id = p_user)
                      or (sc.customer_id = auth.uid() and sc.shop_id = p_user))
        or exists (select 1 from public.orders o
                   where (o.shop_id = auth.uid() and o.customer_id = p_user and not o.awaiting_proof)
                      or (o.customer_id = auth.uid() and o.shop_id = p_user))
        or exists (select 1 from public.payment_proofs pp
                   where pp.shop_id = auth.uid() and pp.customer_id = p_user)
        or exists (select 1 from public.messages m
                   where m.shop_id = auth.uid() and m.customer_id = p_user)
        or exists (select 1 from public.credit_requests cr
                   where cr.shop_id = auth.uid() and cr.customer_id = p_user);
$function$;

CREATE OR REPLACE FUNCTION public.accept_order(p_order_id uuid, p_prep_minutes integer)
 RETURNS text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    -- An order waiting for its receipt is not there for its shop.
    if not found or o.shop_id is distinct from shop or o.awaiting_proof then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if p_prep_minutes is null or p_prep_minutes < 1 then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    if o.status not in ('pending', 'accepted') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    if not exists (select 1 from private.order_stock s where s.order_id = o.id) then
        -- Lock the products in one order so two acceptances cannot deadlock.
        perform 1 from public.products p
         where p.id in (select oi.product_id from public.order_items oi where oi.order_id = o.id)
         order by p.id
           for update;
        if exists (select 1
                     from (select oi.product_id, sum(oi.quantity) as qty
                             from public.order_items oi
                            where oi.order_id = o.id and oi.product_id is not null
                            group by oi.product_id) l
                     join public.products p on p.id = l.product_id
                    where p.stock < l.qty) then
            raise exception 'out_of_stock' using errcode = 'KR001';
        end if;
        update public.products p
           set stock = p.stock - l.qty
          from (select oi.product_id, sum(oi.quantity) as qty
                  from public.order_items oi
                 where oi.order_id = o.id and oi.product_id is not null
                 group by oi.product_id) l
         where p.id = l.product_id;
        insert into private.order_stock (order_id) values (o.id);
    end if;
    update public.orders
       set status = 'preparing', prep_deadline = now() + make_interval(mins => p_prep_minutes)
     where id = o.id;
    return o.customer_id::text;
end
$function$;

CREATE OR REPLACE FUNCTION public.reject_order(p_order_id uuid, p_reason text)
 RETURNS text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    -- An order waiting for its receipt is not there for its shop.
    if not found or o.shop_id is distinct from shop or o.awaiting_proof then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if o.status not in ('pending', 'accepted') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    update public.orders set status = 'cancelled', cancel_reason = nullif(btrim(p_reason), '')
     where id = o.id;
    return o.customer_id::text;
end
$function$;

CREATE OR REPLACE FUNCTION public.shop_return_order(p_order_id uuid, p_reason text)
 RETURNS text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    -- An order waiting for its receipt is not there for its shop.
    if not found or o.shop_id is distinct from shop or o.awaiting_proof then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if o.status not in ('accepted', 'preparing', 'ready') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    update public.orders set status = 'withdrawn', cancel_reason = nullif(btrim(p_reason), '')
     where id = o.id;
    return o.customer_id::text;
end
$function$;

CREATE OR REPLACE FUNCTION public.export_my_data()
 RETURNS jsonb
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    uid uuid := auth.uid();
    me public.users%rowtype;
    fr boolean;
    orders jsonb;
    debts jsonb;
    payments jsonb;
    messages jsonb;
    answer jsonb;
begin
    select * into me from public.users u where u.id = uid;
    if not found then
        return null;
    end if;
    fr := me.language = 'fr';

    select coalesce(jsonb_agg(jsonb_build_object(
               'date', o.created_at,
               'counterparty', case when me.role = 'shop' then coalesce(cu.name, oc.name, '')
                                    else s.shop_name end,
               'status', o.status, 'total', o.total, 'paid', o.is_paid,
               'items', (select coalesce(jsonb_agg(jsonb_build_object(
                                    'product', case when fr then i.product_name_fr else i.product_name_ar end,
                                    'qty', i.quantity) order by i.id), '[]')
                           from public.order_items i where i.order_id = o.id))
               order by o.created_at desc, o.id), '[]')
      into orders
      from public.orders o
      join public.shops s on s.id = o.shop_id
      left join public.users cu on cu.id = o.customer_id
      left join public.offline_customers oc on oc.id = o.offline_customer_id
     -- An order waiting for its receipt is its customer's alone.
     where (me.role = 'shop' and o.shop_id = uid and not o.awaiting_proof)
        or (me.role = 'customer' and o.customer_id = uid);

    -- A shop's book holds its app customers and its offline customers.
    select coalesce(jsonb_agg(jsonb_build_object('date', d.happened, 'counterparty', d.party,
                                                 'amount', d.amount, 'description', d.description)
                              order by d.happened desc, d.id), '[]')
      into debts
      from (select x.id, x.created_at as happened, x.amount, x.description,
                   case when me.role = 'shop' then cu.name else s.shop_name end as party
              from public.debts x
              join public.shops s on s.id = x.shop_id
              join public.users cu on cu.id = x.customer_id
             where (me.role = 'shop' and x.shop_id = uid) or (me.role = 'customer' and x.customer_id = uid)
            union all
            select x.id, x.created_at, x.amount, x.description, oc.name
              from public.offline_debts x
              join public.offline_customers oc on oc.id = x.offline_customer_id
             where me.role = 'shop' and x.shop_id = uid) d;

    select coalesce(jsonb_agg(jsonb_build_object('date', p.created_at, 'type', p.type, 'bank', p.bank,
                                                 'amount', p.amount, 'status', p.status)
                              order by p.created_at desc, p.id), '[]')
      into payments
      from public.payment_proofs p
     where (me.role = 'shop' and p.shop_id = uid) or (me.role = 'customer' and p.customer_id = uid);

    select coalesce(jsonb_agg(jsonb_build_object('date', m.created_at, 'from_me', m.sender_id = uid,
                                                 'content', coalesce(m.content, ''),
                                                 'has_image', coalesce(m.image_url, '') <> '')
                              order by m.created_at desc, m.id), '[]')
      into messages
      from public.messages m
     where (me.role = 'shop' and m.shop_id = uid) or (me.role = 'customer' and m.customer_id = uid);

    answer := jsonb_build_object(
        'profile', jsonb_build_object('name', me.name, 'phone', me.phone, 'role', me.role,
                                      'language', me.language, 'created_at', me.created_at),
        'orders', orders, 'debts', debts, 'payments', payments, 'messages', messages,
        'summary', jsonb_build_object(
            'orders_total', jsonb_array_length(orders),
            'debts_count', jsonb_array_length(debts),
            'debts_sum', (select coalesce(sum((d ->> 'amount')::numeric), 0)
                            from jsonb_array_elements(debts) d),
            'messages_total', jsonb_array_length(messages)));
    if me.role = 'shop' then
        answer := answer || jsonb_build_object('products', (
            select coalesce(jsonb_agg(jsonb_build_object('name_ar', p.name_ar, 'price', p.price,
                                                         'stock', p.stock, 'available', p.is_available)
                                      order by p.created_at desc, p.id), '[]')
              from public.products p where p.shop_id = uid));
    else
        answer := answer || jsonb_build_object('memberships', (
            select coalesce(jsonb_agg(jsonb_build_object('shop', s.shop_name, 'joined_at', sc.joined_at,
                                                         'credit_enabled', sc.credit_enabled,
                                                         'credit_limit', sc.credit_limit)
                                      order by sc.joined_at desc, sc.id), '[]')
              from public.shop_customers sc
              join public.shops s on s.id = sc.shop_id
             where sc.customer_id = uid));
    end if;
    return answer;
end
$function$;

