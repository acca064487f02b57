-- The customer's order procedures: placing an order on credit or in cash, editing a pending order,
-- putting part of it on credit and confirming its delivery. Prices, totals and credit come from
-- the backend's own rows: the unit_price and subtotal a client sends are never trusted.

-- The lines of p_items as rows, in the order sent.
create function private.order_item_rows(p_items jsonb)
returns table (ord bigint, product_id uuid, quantity numeric, sent_price numeric)
language sql immutable
set search_path = ''
as $$
    select t.ord, private.try_uuid(t.e ->> 'product_id'),
           case when jsonb_typeof(t.e -> 'quantity') = 'number' then (t.e ->> 'quantity')::numeric end,
           case when jsonb_typeof(t.e -> 'unit_price') = 'number' then (t.e ->> 'unit_price')::numeric end
      from jsonb_array_elements(p_items) with ordinality as t(e, ord);
$$;

-- A non-empty list of lines, each with a product id and a quantity above 0.
create function private.check_item_shape(p_items jsonb) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
    if jsonb_typeof(p_items) is distinct from 'array' or jsonb_array_length(p_items) = 0 then
        raise exception 'invalid_quantity';
    end if;
    if exists (select 1 from jsonb_array_elements(p_items) e where jsonb_typeof(e) <> 'object') then
        raise exception 'invalid_quantity';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                where i.product_id is null or i.quantity is null or i.quantity <= 0) then
        raise exception 'invalid_quantity';
    end if;
end
$$;

-- The lines priced from p_shop's products: names, unit type, photo, the effective price and the
-- per-unit profit (the product's own, already net of its discount and cost). With p_order, a line
-- re-sent with a product and unit price already on that order keeps the price (and profit) it was
-- ordered at. Refuses a product that is not the shop's (or no longer exists), an expired one, and a
-- quantity above the stock.
create function private.priced_lines(p_shop uuid, p_items jsonb, p_order uuid) returns jsonb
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
               'unit_price', x.unit_price, 'subtotal', x.quantity * x.unit_price, 'profit', x.profit,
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

create function private.write_order_lines(p_order uuid, p_lines jsonb) returns numeric
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                    quantity, unit_price, subtotal, photo_url, profit)
    select p_order, l.product_id, l.product_name_ar, l.product_name_fr, l.unit_type, l.quantity,
           l.unit_price, l.subtotal, l.photo_url, l.profit
      from jsonb_to_recordset(p_lines) as l(product_id uuid, product_name_ar text, product_name_fr text,
                                             unit_type text, quantity numeric, unit_price numeric,
                                             subtotal numeric, photo_url text, profit numeric);
    return (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(p_lines) l);
end
$$;

create function private.lines_debt_banned(p_lines jsonb) returns boolean
language sql immutable
set search_path = ''
as $$
    select coalesce(bool_or((l ->> 'debt_banned')::boolean), false) from jsonb_array_elements(p_lines) l;
$$;

-- Whether the caller may add p_increase to what it owes p_shop: a credit book that is on and
-- not past its expiry, no debt-banned product, and room under the limit (equal passes).
create function private.check_credit(p_shop uuid, p_increase numeric, p_banned boolean) returns void
language plpgsql stable security definer
set search_path = ''
as $$
declare
    m public.shop_customers;
begin
    select * into m from public.shop_customers sc
     where sc.shop_id = p_shop and sc.customer_id = auth.uid() and sc.is_active;
    if m.id is null or not m.credit_enabled then
        raise exception 'credit_not_allowed';
    end if;
    -- A book expires at the start of its expiry day, as the apps show it.
    if m.credit_expiry is not null and m.credit_expiry::timestamp < localtimestamp then
        raise exception 'credit_expired';
    end if;
    if p_banned then
        raise exception 'debt_banned';
    end if;
    if p_increase > m.credit_limit - private.caller_balance_at(p_shop) then
        raise exception 'credit_limit';
    end if;
end
$$;

-- The caller's own order, locked; refused alike when it is another customer's or in another
-- status than p_status.
create function private.lock_own_order(p_order uuid, p_status text) returns public.orders
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    o public.orders;
begin
    select * into o from public.orders where id = p_order and customer_id = auth.uid() for update;
    if o.id is null or o.status <> p_status then
        raise exception 'order_finalized';
    end if;
    return o;
end
$$;

create function public.place_order(p_shop_id uuid, p_items jsonb, p_note text, p_payment_kind text)
returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    lines jsonb;
    total numeric;
    on_credit boolean := p_payment_kind = 'debt';
    new_id uuid;
begin
    perform private.require_customer();
    if private.lock_active_membership(p_shop_id) is null then
        raise exception 'not_member';
    end if;
    perform private.check_item_shape(p_items);
    if not exists (select 1 from public.shops s where s.id = p_shop_id and s.is_open) then
        raise exception 'shop_closed';
    end if;
    lines := private.priced_lines(p_shop_id, p_items, null);
    total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    if on_credit then
        perform private.check_credit(p_shop_id, total, private.lines_debt_banned(lines));
    elsif p_payment_kind is distinct from 'cash' then
        raise exception 'invalid_data';
    end if;
    insert into public.orders (shop_id, customer_id, status, total, note, is_credit, credit_amount)
    values (p_shop_id, auth.uid(), 'pending', total, nullif(p_note, ''), on_credit and total > 0,
            case when on_credit then total else 0 end)
    returning id into new_id;
    perform private.write_order_lines(new_id, lines);
    if on_credit and total > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (auth.uid(), p_shop_id, total, 'credit_purchase');
    end if;
    return new_id::text;
end
$$;

create function public.edit_order(p_order_id uuid, p_items jsonb, p_note text) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    o public.orders;
    lines jsonb;
    new_total numeric;
    credit numeric;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'pending');
    perform private.check_item_shape(p_items);
    lines := private.priced_lines(o.shop_id, p_items, o.id);
    new_total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    credit := o.credit_amount;
    if o.credit_amount > 0 and o.credit_amount = o.total then
        -- Fully on credit: the credit follows the new total.
        if new_total > o.credit_amount then
            perform private.check_credit(o.shop_id, new_total - o.credit_amount,
                                         private.lines_debt_banned(lines));
        end if;
        credit := new_total;
        if credit <> o.credit_amount then
            insert into public.debts (customer_id, shop_id, amount, description)
            values (auth.uid(), o.shop_id, credit - o.credit_amount, 'credit_purchase');
        end if;
    elsif o.credit_amount > new_total then
        -- A partly paid order keeps its part, capped at the total; the excess is given back.
        credit := new_total;
        insert into public.debts (customer_id, shop_id, amount, description)
        values (auth.uid(), o.shop_id, credit - o.credit_amount, 'order_cancelled');
    end if;
    delete from public.order_items where order_id = o.id;
    perform private.write_order_lines(o.id, lines);
    update public.orders
       set total = new_total, note = nullif(p_note, ''), credit_amount = credit, is_credit = credit > 0
     where id = o.id;
end
$$;

-- Sets the credit part of a pending order to p_amount and writes only the difference, so a
-- repeated call changes nothing.
create function public.record_purchase_debt(p_order_id uuid, p_amount numeric) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    o public.orders;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'pending');
    if p_amount is null or p_amount < 0 or p_amount > o.total then
        raise exception 'invalid_amount';
    end if;
    if p_amount = o.credit_amount then
        return;
    end if;
    if p_amount > o.credit_amount then
        if private.lock_active_membership(o.shop_id) is null then
            raise exception 'credit_not_allowed';
        end if;
        perform private.check_credit(o.shop_id, p_amount - o.credit_amount,
                                     exists (select 1 from public.order_items oi
                                               join public.products p on p.id = oi.product_id
                                              where oi.order_id = o.id and p.debt_banned));
    end if;
    insert into public.debts (customer_id, shop_id, amount, description)
    values (auth.uid(), o.shop_id, p_amount - o.credit_amount,
            case when p_amount > o.credit_amount then 'order_partial' else 'order_cancelled' end);
    update public.orders set credit_amount = p_amount, is_credit = p_amount > 0 where id = o.id;
end
$$;

create function public.confirm_delivery(p_order_id uuid) returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    o public.orders;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'ready');
    update public.orders set status = 'completed' where id = o.id;
    return o.shop_id::text;
end
$$;

revoke execute on function private.order_item_rows(jsonb), private.check_item_shape(jsonb),
    private.priced_lines(uuid, jsonb, uuid), private.write_order_lines(uuid, jsonb),
    private.lines_debt_banned(jsonb), private.check_credit(uuid, numeric, boolean),
    private.lock_own_order(uuid, text) from public;
revoke execute on function public.place_order(uuid, jsonb, text, text), public.edit_order(uuid, jsonb, text),
    public.record_purchase_debt(uuid, numeric), public.confirm_delivery(uuid) from public;
grant execute on function public.place_order(uuid, jsonb, text, text), public.edit_order(uuid, jsonb, text),
    public.record_purchase_debt(uuid, numeric), public.confirm_delivery(uuid) to authenticated;
