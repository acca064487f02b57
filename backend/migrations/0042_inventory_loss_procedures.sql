-- Stock losses: recorded with the product's name and cost at the time, undone once.

create function public.record_inventory_loss(p_product_id uuid, p_quantity numeric, p_reason text,
                                             p_loss_date date)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    p public.products;
begin
    select * into p from public.products where id = p_product_id for update;
    if not found or p.shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    if p_quantity is null or p_quantity <= 0 then
        raise exception 'invalid_quantity';
    end if;
    insert into public.inventory_losses (shop_id, product_id, product_name, quantity, cost_price, reason,
                                         loss_date)
    values (shop, p.id, p.name_ar, p_quantity, p.capital_cost,
            coalesce(nullif(btrim(p_reason), ''), 'other'), coalesce(p_loss_date, current_date));
    -- Not checked against the stock: the count on the shelf is what the shop reports.
    update public.products set stock = stock - p_quantity where id = p.id;
end
$$;

create function public.undo_inventory_loss(p_id uuid) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    l public.inventory_losses;
begin
    select * into l from public.inventory_losses where id = p_id for update;
    if not found or l.shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    if l.is_deleted then
        raise exception 'already_resolved';
    end if;
    update public.inventory_losses set is_deleted = true where id = l.id;
    update public.products set stock = stock + l.quantity where id = l.product_id;
end
$$;

revoke execute on function public.record_inventory_loss(uuid, numeric, text, date),
    public.undo_inventory_loss(uuid) from public;
grant execute on function public.record_inventory_loss(uuid, numeric, text, date),
    public.undo_inventory_loss(uuid) to authenticated;
