-- A shop's cost prices and profits are its own. Shops and customers share the authenticated role,
-- so row rules cannot hide a column from one and not the other: the role loses the secret columns
-- of the tables, and a customer's reads, filters, orderings and the live catalogue (whose changes
-- carry only the columns the role may read) can no longer reach them. `select=*` on these tables
-- is refused; reads name their columns. The shop reads the figures back through the views below,
-- which run with their owner's rights and return only the caller's own shop's rows (owner and
-- staff sessions both carry the shop's id). They are security barriers, so a request's own
-- filters (casts included) never see another shop's rows.

revoke select on public.products from authenticated;
grant select (id, shop_id, name_ar, name_fr, price, unit_type, stock, photo_url, barcode,
              discount_active, discount_value, debt_banned, sell_by_half, low_stock_threshold,
              expiry_date, is_available, created_at, created_stock, out_of_stock_at)
    on public.products to authenticated;

revoke select on public.order_items from authenticated;
grant select (id, order_id, product_id, product_name_ar, product_name_fr, unit_type, quantity,
              unit_price, subtotal, photo_url)
    on public.order_items to authenticated;

-- The shop's catalogue, every column: the stock screens, the product form and the losses.
create view public.shop_products with (security_barrier = true) as
    select p.*
      from public.products p
     where p.shop_id = (select auth.uid());

-- The shop's orders with each one's gross profit (its lines' quantity times unit profit), for the
-- period figures.
create view public.shop_order_profits with (security_barrier = true) as
    select o.id, o.shop_id, o.customer_id, o.status, o.created_at, o.total, o.credit_amount,
           (select coalesce(sum(i.quantity * i.profit), 0)
              from public.order_items i
             where i.order_id = o.id) as profit
      from public.orders o
     where o.shop_id = (select auth.uid());

revoke all on public.shop_products, public.shop_order_profits from public, anon, authenticated;
grant select on public.shop_products, public.shop_order_profits to authenticated;
