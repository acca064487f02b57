-- A shop's client writes its products within the rules its procedures keep. Before, a staff session
-- could PATCH products.stock to -50 (set_product_stock refuses -5), and write a cost of -1000, a
-- price of 0 and a profit of 99999 that the profit figures then summed.
--
-- - The stock changes only through the procedures that check it (set_product_stock for the product
--   form, restore_stock, the sales, orders and losses): the API role loses the right to update the
--   column. A new product still names its first stock.
-- - The table refuses a negative stock, price or cost and a discount in force above the price; each
--   refusal is a check constraint named after its refusal (invalid_quantity, invalid_amount).
-- - The stored unit profit is the price, less the discount in force, less the cost, whatever a
--   client sends (as the product form works it out).

revoke update (stock) on public.products from authenticated;

-- Rows written before these rules, brought within them.
update public.products set stock = 0 where stock < 0;
update public.products set capital_cost = 0 where capital_cost < 0;
update public.products set discount_value = 0 where discount_value < 0;
update public.products set discount_value = price where discount_active and discount_value > price;

alter table public.products
    drop constraint products_stock_invalid_quantity,
    add constraint products_stock_invalid_quantity
        check (stock >= 0 and stock <> all (array['NaN', 'Infinity', '-Infinity']::numeric[])),
    drop constraint products_price_check,
    drop constraint products_price_invalid_amount,
    add constraint products_price_invalid_amount
        check (price >= 0 and price <> all (array['NaN', 'Infinity', '-Infinity']::numeric[])),
    drop constraint products_capital_cost_invalid_amount,
    add constraint products_capital_cost_invalid_amount
        check (capital_cost >= 0 and capital_cost <> all (array['NaN', 'Infinity', '-Infinity']::numeric[])),
    drop constraint products_discount_value_invalid_amount,
    add constraint products_discount_value_invalid_amount
        check (discount_value >= 0
               and discount_value <> all (array['NaN', 'Infinity', '-Infinity']::numeric[])
               and (not discount_active or discount_value <= price));

create function private.products_profit() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if private.is_api_caller() then
        new.profit := new.price - case when new.discount_active then new.discount_value else 0 end
                      - new.capital_cost;
    end if;
    return new;
end
$$;
-- After a0_round_numbers (triggers of one event run in name order): the parts are rounded already.
create trigger products_profit before insert or update on public.products
    for each row execute function private.products_profit();

revoke execute on function private.products_profit() from public;

-- Profits a client wrote before.
update public.products
   set profit = price - case when discount_active then discount_value else 0 end - capital_cost
 where profit <> price - case when discount_active then discount_value else 0 end - capital_cost;
