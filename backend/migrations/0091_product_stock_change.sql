-- The product form changes a product's stock apart from its other columns. Sales, accepted orders,
-- returns and losses move the stock while the form is open, so the form names the stock it
-- showed: a stock that has moved since is refused (stock_changed) rather than written over, and
-- the shop decides again with the current figure in front of it.
create function public.set_product_stock(p_product_id uuid, p_expected numeric, p_stock numeric)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    p public.products;
    seen numeric := case when private.finite(p_expected) then trim_scale(round(p_expected, 3)) end;
    wanted numeric := case when private.finite(p_stock) then trim_scale(round(p_stock, 3)) end;
begin
    if seen is null or wanted is null or wanted < 0 then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    -- Locked first: a sale waits for this change or this change sees the sale.
    select * into p from public.products where id = p_product_id for update;
    if not found or p.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if p.stock <> seen then
        raise exception 'stock_changed' using errcode = 'KR001';
    end if;
    update public.products set stock = wanted where id = p.id;
end
$$;

revoke execute on function public.set_product_stock(uuid, numeric, numeric) from public;
grant execute on function public.set_product_stock(uuid, numeric, numeric) to authenticated;
