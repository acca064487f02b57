-- Numbers a shop, a staff member or a customer sends are finite, and what is stored is exact:
-- money at 2 decimals, quantities and weights at 3 (half away from zero), so stock and balances
-- reach exactly zero. A piece is sold whole, or by halves when the product allows it.

create function private.finite(p numeric) returns boolean
language sql immutable
set search_path = ''
as $$
    select p is not null and p not in ('NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric);
$$;

-- Rounds the row's columns named in the trigger's arguments ("column:places"), whatever wrote
-- them: a direct write, a procedure or a trigger.
create function private.round_numbers() returns trigger
language plpgsql
set search_path = ''
as $$
declare
    row_json jsonb := to_jsonb(new);
    patch jsonb := '{}';
    arg text;
    col text;
    value numeric;
begin
    foreach arg in array tg_argv loop
        col := split_part(arg, ':', 1);
        if row_json ->> col is not null then
            value := (row_json ->> col)::numeric;
            if value not in ('NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric) then
                patch := patch || jsonb_build_object(col, trim_scale(round(value, split_part(arg, ':', 2)::integer)));
            end if;
        end if;
    end loop;
    return jsonb_populate_record(new, patch);
end
$$;

-- Every numeric column refuses NaN and the infinities, with the code the apps already explain in
-- the constraint's name (which never holds another code, such as credit_limit).
-- The rounding trigger is named to run before the tables' other triggers.
do $$
declare
    c record;
    code text;
begin
    for c in select * from (values
            ('shop_customers', 'credit_limit', 2), ('offline_customers', 'credit_limit', 2),
            ('offline_debts', 'amount', 2), ('products', 'price', 2), ('products', 'stock', 3),
            ('products', 'capital_cost', 2), ('products', 'profit', 2), ('products', 'discount_value', 2),
            ('products', 'created_stock', 3), ('orders', 'total', 2), ('orders', 'credit_amount', 2),
            ('order_items', 'quantity', 3), ('order_items', 'unit_price', 2), ('order_items', 'subtotal', 2),
            ('order_items', 'profit', 2), ('payment_proofs', 'amount', 2), ('debts', 'amount', 2),
            ('debt_requests', 'amount', 2), ('credit_requests', 'offer_limit', 2),
            ('shop_expenses', 'amount', 2), ('inventory_losses', 'quantity', 3),
            ('inventory_losses', 'cost_price', 2)) as t(tbl, col, places)
    loop
        code := case when c.places = 3 then 'invalid_quantity' else 'invalid_amount' end;
        execute format('alter table public.%I add constraint %I '
                       'check (%I not in (''NaN''::numeric, ''Infinity''::numeric, ''-Infinity''::numeric))',
                       c.tbl, c.tbl || '_' || replace(c.col, 'credit_', '') || '_' || code, c.col);
    end loop;
    for c in select t.tbl, array_agg(t.col || ':' || t.places) as args from (values
            ('shop_customers', 'credit_limit', 2), ('offline_customers', 'credit_limit', 2),
            ('offline_debts', 'amount', 2), ('products', 'price', 2), ('products', 'stock', 3),
            ('products', 'capital_cost', 2), ('products', 'profit', 2), ('products', 'discount_value', 2),
            ('products', 'created_stock', 3), ('orders', 'total', 2), ('orders', 'credit_amount', 2),
            ('order_items', 'quantity', 3), ('order_items', 'unit_price', 2), ('order_items', 'subtotal', 2),
            ('order_items', 'profit', 2), ('payment_proofs', 'amount', 2), ('debts', 'amount', 2),
            ('debt_requests', 'amount', 2), ('credit_requests', 'offer_limit', 2),
            ('shop_expenses', 'amount', 2), ('inventory_losses', 'quantity', 3),
            ('inventory_losses', 'cost_price', 2)) as t(tbl, col, places)
        group by t.tbl
    loop
        execute format('create trigger a0_round_numbers before insert or update on public.%I '
                       'for each row execute function private.round_numbers(%s)',
                       c.tbl, (select string_agg(quote_literal(a), ', ') from unnest(c.args) a));
    end loop;
end
$$;

-- The lines of p_items as rows, in the order sent; quantities at 3 decimals.
create or replace function private.order_item_rows(p_items jsonb)
returns table (ord bigint, product_id uuid, quantity numeric, sent_price numeric)
language sql immutable
set search_path = ''
as $$
    select t.ord, private.try_uuid(t.e ->> 'product_id'),
           case when jsonb_typeof(t.e -> 'quantity') = 'number' then trim_scale(round((t.e ->> 'quantity')::numeric, 3)) end,
           case when jsonb_typeof(t.e -> 'unit_price') = 'number' then (t.e ->> 'unit_price')::numeric end
      from jsonb_array_elements(p_items) with ordinality as t(e, ord);
$$;

-- The lines priced from p_shop's products: names, unit type, photo, the effective price and the
-- per-unit profit (the product's own, already net of its discount and cost). With p_order, a line
-- re-sent with a product and unit price already on that order keeps the price (and profit) it was
-- ordered at. Refuses a product that is not the shop's (or no longer exists), an expired one, a
-- piece quantity that is not whole (or half, for a product sold by halves), and a quantity above
-- the stock. Subtotals are at 2 decimals.
create or replace function private.priced_lines(p_shop uuid, p_items jsonb, p_order uuid) returns jsonb
language plpgsql stable security definer
set search_path = ''
as $$
declare
    lines jsonb;
begin
    if exists (select 1 from private.order_item_rows(p_items) i
                where not exists (select 1 from public.products p
                                   where p.id = i.product_id and p.shop_id = p_shop)) then
        raise exception 'product_missing';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                 join public.products p on p.id = i.product_id
                where p.expiry_date < current_date) then
        raise exception 'expired';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                 join public.products p on p.id = i.product_id
                where p.unit_type is distinct from 'par_kg'
                  and i.quantity <> trunc(i.quantity)
                  and not (p.sell_by_half and i.quantity * 2 = trunc(i.quantity * 2))) then
        raise exception 'invalid_quantity';
    end if;
    if exists (select 1
                 from (select i.product_id, sum(i.quantity) as qty
                         from private.order_item_rows(p_items) i group by i.product_id) s
                 join public.products p on p.id = s.product_id
                where p.stock < s.qty) then
        raise exception 'out_of_stock';
    end if;
    select coalesce(jsonb_agg(jsonb_build_object(
               'product_id', x.product_id, 'product_name_ar', x.name_ar, 'product_name_fr', x.name_fr,
               'unit_type', x.unit_type, 'photo_url', x.photo_url, 'quantity', x.quantity,
               'unit_price', x.unit_price, 'subtotal', trim_scale(round(x.quantity * x.unit_price, 2)), 'profit', x.profit,
               'debt_banned', x.debt_banned) order by x.ord), '[]'::jsonb)
      into lines
      from (select i.ord, p.id as product_id, p.name_ar, p.name_fr, p.unit_type, p.photo_url, i.quantity,
                   p.debt_banned,
                   coalesce(kept.unit_price, eff.price) as unit_price,
                   coalesce(kept.profit, p.profit) as profit
              from private.order_item_rows(p_items) i
              join public.products p on p.id = i.product_id
             cross join lateral (select case when p.discount_active and p.discount_value > 0
                                             then greatest(p.price - p.discount_value, 0)
                                             else p.price end as price) eff
              left join lateral (select oi.unit_price, oi.profit from public.order_items oi
                                  where p_order is not null and oi.order_id = p_order
                                    and oi.product_id = i.product_id and oi.unit_price = i.sent_price
                                  limit 1) kept on true) x;
    return lines;
end
$$;

-- The payment's debt at 2 decimals, checked against the backend's total: cash owes nothing,
-- debt owes the total, part owes strictly between 0 and the total.
create or replace function private.pos_debt(p_kind text, p_debt numeric, p_total numeric) returns numeric
language plpgsql immutable
set search_path = ''
as $$
declare
    debt numeric := case when private.finite(p_debt) then trim_scale(round(p_debt, 2)) end;
begin
    if p_debt is not null and debt is null then
        raise exception 'invalid_amount';
    end if;
    if p_kind = 'cash' then
        if coalesce(debt, 0) > 0 then
            raise exception 'invalid_amount';
        end if;
        return 0;
    elsif p_kind = 'debt' then
        return p_total;
    elsif p_kind = 'part' then
        if debt is null or debt <= 0 or debt >= p_total then
            raise exception 'invalid_amount';
        end if;
        return debt;
    end if;
    raise exception 'invalid_data';
end
$$;

-- Puts a new lot in stock: the lot's quantity is added and offered as the created stock.
create or replace function public.restore_stock(p_product_id uuid, p_qty numeric, p_expiry date default null)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    p public.products;
    qty numeric := case when private.finite(p_qty) then trim_scale(round(p_qty, 3)) end;
begin
    if qty is null or qty <= 0 then
        raise exception 'invalid_quantity';
    end if;
    if p_expiry < current_date then
        raise exception 'expiry_in_past';
    end if;
    select * into p from public.products where id = p_product_id for update;
    if not found or p.shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    update public.products
       set stock = stock + qty, created_stock = qty, expiry_date = coalesce(p_expiry, expiry_date)
     where id = p.id;
end
$$;

create or replace function public.record_inventory_loss(p_product_id uuid, p_quantity numeric, p_reason text,
                                                        p_loss_date date)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    p public.products;
    qty numeric := case when private.finite(p_quantity) then trim_scale(round(p_quantity, 3)) end;
begin
    select * into p from public.products where id = p_product_id for update;
    if not found or p.shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    if qty is null or qty <= 0 then
        raise exception 'invalid_quantity';
    end if;
    insert into public.inventory_losses (shop_id, product_id, product_name, quantity, cost_price, reason,
                                         loss_date)
    values (shop, p.id, p.name_ar, qty, p.capital_cost,
            coalesce(nullif(btrim(p_reason), ''), 'other'), coalesce(p_loss_date, current_date));
    -- Not checked against the stock: the count on the shelf is what the shop reports.
    update public.products set stock = stock - qty where id = p.id;
end
$$;

-- Opens the book with its limit and expiry. Every pending opening request of the pair is answered,
-- since the shop's list drops them all at once.
create or replace function public.approve_credit_request(p_request_id uuid, p_limit numeric,
                                                         p_expiry date default null)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    r public.credit_requests := private.pending_opening_request(p_request_id);
    m public.shop_customers;
    new_limit numeric := case when private.finite(p_limit) then trim_scale(round(p_limit, 2)) end;
begin
    if new_limit is null or new_limit <= 0 then
        raise exception 'invalid_amount';
    end if;
    if p_expiry < current_date then
        raise exception 'expiry_in_past';
    end if;
    select * into m from public.shop_customers
     where shop_id = r.shop_id and customer_id = r.customer_id and is_active
       for update;
    if not found then
        raise exception 'not_member';
    end if;
    update public.credit_requests set status = 'approved', resolved_at = now()
     where shop_id = r.shop_id and customer_id = r.customer_id and status = 'pending'
       and kind is distinct from 'close';
    update public.shop_customers
       set credit_enabled = true, credit_limit = new_limit, credit_expiry = p_expiry
     where id = m.id;
    -- The history otherwise never shows the opening.
    insert into public.customer_logs (shop_id, customer_id, type)
    values (r.shop_id, r.customer_id, 'credit_enabled');
end
$$;

-- Deducts a repayment the shop received, never more than is owed; answers the amount deducted.
create or replace function public.settle_debt(p_customer_id uuid, p_amount numeric,
                                              p_description text default null)
returns numeric
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    m public.shop_customers;
    paid numeric := case when private.finite(p_amount) then trim_scale(round(p_amount, 2)) end;
    owed numeric;
    deducted numeric;
begin
    -- The membership lock keeps two repayments from deducting the same balance.
    select * into m from public.shop_customers
     where shop_id = shop and customer_id = p_customer_id and is_active
       for update;
    if not found then
        raise exception 'not_member';
    end if;
    if paid is null or paid <= 0 then
        raise exception 'invalid_amount';
    end if;
    select coalesce(sum(d.amount), 0) into owed from public.debts d
     where d.shop_id = shop and d.customer_id = p_customer_id;
    deducted := least(paid, greatest(owed, 0));
    if deducted > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (p_customer_id, shop, -deducted,
                coalesce(nullif(btrim(p_description), ''), 'manual_payment'));
    end if;
    return deducted;
end
$$;

-- Sets the credit part of a pending order to p_amount (at 2 decimals) and writes only the
-- difference, so a repeated call changes nothing.
create or replace function public.record_purchase_debt(p_order_id uuid, p_amount numeric) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    o public.orders;
    part numeric := case when private.finite(p_amount) then trim_scale(round(p_amount, 2)) end;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'pending');
    if part is null or part < 0 or part > o.total then
        raise exception 'invalid_amount';
    end if;
    if part = o.credit_amount then
        return;
    end if;
    if part > o.credit_amount then
        if private.lock_active_membership(o.shop_id) is null then
            raise exception 'credit_not_allowed';
        end if;
        perform private.check_credit(o.shop_id, part - o.credit_amount,
                                     exists (select 1 from public.order_items oi
                                               join public.products p on p.id = oi.product_id
                                              where oi.order_id = o.id and p.debt_banned));
    end if;
    insert into public.debts (customer_id, shop_id, amount, description)
    values (auth.uid(), o.shop_id, part - o.credit_amount,
            case when part > o.credit_amount then 'order_partial' else 'order_cancelled' end);
    update public.orders set credit_amount = part, is_credit = part > 0 where id = o.id;
end
$$;

revoke execute on function private.finite(numeric), private.round_numbers() from public;
