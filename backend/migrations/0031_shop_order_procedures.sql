-- The shop's moves on its customers' orders. Each locks the order, refuses another shop's order or
-- an unknown id alike (unauthorized) and refuses a move from a status it does not leave
-- (order_finalized). Only the status changes here: orders_reverse gives back credit and stock.

-- Starts preparing a pending or accepted order and takes its stock, once per order.
create function public.accept_order(p_order_id uuid, p_prep_minutes integer) returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    if not found or o.shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    if p_prep_minutes is null or p_prep_minutes < 1 then
        raise exception 'invalid_amount';
    end if;
    if o.status not in ('pending', 'accepted') then
        raise exception 'order_finalized';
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
            raise exception 'out_of_stock';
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
$$;

-- Refuses an order the shop has not started preparing.
create function public.reject_order(p_order_id uuid, p_reason text) returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    if not found or o.shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    if o.status not in ('pending', 'accepted') then
        raise exception 'order_finalized';
    end if;
    update public.orders set status = 'cancelled', cancel_reason = nullif(btrim(p_reason), '')
     where id = o.id;
    return o.customer_id::text;
end
$$;

-- Takes back an order the shop had accepted, up to ready.
create function public.shop_return_order(p_order_id uuid, p_reason text) returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    if not found or o.shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    if o.status not in ('accepted', 'preparing', 'ready') then
        raise exception 'order_finalized';
    end if;
    update public.orders set status = 'withdrawn', cancel_reason = nullif(btrim(p_reason), '')
     where id = o.id;
    return o.customer_id::text;
end
$$;

revoke execute on function public.accept_order(uuid, integer), public.reject_order(uuid, text),
    public.shop_return_order(uuid, text) from public;
grant execute on function public.accept_order(uuid, integer), public.reject_order(uuid, text),
    public.shop_return_order(uuid, text) to authenticated;
