-- A sale made in the shop without an app customer can be taken back while it is not already
-- undone (a completed in-shop sale included). Only the status changes here: orders_reverse
-- gives back the credit part and the stock that the sale took.

create function public.offline_return_order(p_order_id uuid) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    o public.orders;
begin
    perform private.require_account_writer(false);
    select * into o from public.orders where id = p_order_id for update;
    if not found or o.shop_id is distinct from auth.uid() then
        raise exception 'unauthorized';
    end if;
    if o.customer_id is not null or o.status in ('cancelled', 'withdrawn') then
        raise exception 'order_finalized';
    end if;
    update public.orders set status = 'withdrawn' where id = p_order_id;
end
$$;

revoke execute on function public.offline_return_order(uuid) from public;
grant execute on function public.offline_return_order(uuid) to authenticated;
