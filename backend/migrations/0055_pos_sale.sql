-- Sales recorded at the counter: to an app client, to the walk-in buyer, or to an offline
-- customer. The shop is always the caller (or, for an offline sale, the customer's own shop);
-- prices, totals and the credit checks come from the backend's rows, never from the client.
-- The sale is completed at once and takes its stock, so a return puts the stock back.

-- Shape check with this procedure pair's own code: a non-empty list of objects.
create function private.pos_check_items(p_items jsonb) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
    if jsonb_typeof(p_items) is distinct from 'array' or jsonb_array_length(p_items) = 0
       or exists (select 1 from jsonb_array_elements(p_items) e where jsonb_typeof(e) <> 'object') then
        raise exception 'invalid_data';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i where i.product_id is null) then
        raise exception 'product_missing';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                where i.quantity is null or i.quantity <= 0) then
        raise exception 'invalid_quantity';
    end if;
end
$$;

-- The payment's debt, checked against the backend's total: cash owes nothing, debt owes the
-- total, part owes strictly between 0 and the total.
create function private.pos_debt(p_kind text, p_debt numeric, p_total numeric) returns numeric
language plpgsql immutable
set search_path = ''
as $$
begin
    if p_kind = 'cash' then
        if coalesce(p_debt, 0) > 0 then
            raise exception 'invalid_amount';
        end if;
        return 0;
    elsif p_kind = 'debt' then
        return p_total;
    elsif p_kind = 'part' then
        if p_debt is null or p_debt <= 0 or p_debt >= p_total then
            raise exception 'invalid_amount';
        end if;
        return p_debt;
    end if;
    raise exception 'invalid_data';
end
$$;

-- A credit sale's checks, in order: a banned product, a closed book, an expiry reached, the limit.
create function private.pos_check_credit(p_lines jsonb, p_enabled boolean, p_limit numeric,
                                         p_expiry date, p_balance numeric, p_debt numeric)
returns void
language plpgsql stable
set search_path = ''
as $$
begin
    if private.lines_debt_banned(p_lines) then
        raise exception 'debt_banned';
    end if;
    if not coalesce(p_enabled, false) or coalesce(p_limit, 0) <= 0 then
        raise exception 'credit_not_allowed';
    end if;
    if p_expiry is not null and p_expiry <= current_date then
        raise exception 'credit_expired';
    end if;
    if coalesce(p_balance, 0) + p_debt > p_limit then
        raise exception 'credit_limit';
    end if;
end
$$;

-- Locks the lines' products (in id order, so two sales cannot deadlock), prices the lines and
-- writes the completed order with its lines; the stock is taken and recorded as taken.
create function private.pos_write_order(p_shop uuid, p_customer uuid, p_offline uuid, p_lines jsonb,
                                        p_total numeric, p_debt numeric, p_note text)
returns uuid
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    new_id uuid;
begin
    insert into public.orders (shop_id, customer_id, offline_customer_id, status, total, note, is_paid,
                               is_credit, is_manual, credit_amount)
    values (p_shop, p_customer, p_offline, 'completed', p_total, p_note, p_debt = 0, p_debt > 0, true,
            p_debt)
    returning id into new_id;
    perform private.write_order_lines(new_id, p_lines);
    update public.products p
       set stock = p.stock - l.qty
      from (select (x ->> 'product_id')::uuid as product_id, sum((x ->> 'quantity')::numeric) as qty
              from jsonb_array_elements(p_lines) x group by 1) l
     where p.id = l.product_id;
    insert into private.order_stock (order_id) values (new_id);
    return new_id;
end
$$;

create function private.pos_lock_products(p_items jsonb) returns void
language sql volatile security definer
set search_path = ''
as $$
    select 1 from public.products p
     where p.id in (select i.product_id from private.order_item_rows(p_items) i)
     order by p.id
       for update;
$$;

create function public.pos_sale(p_shop_id uuid, p_customer_id uuid, p_items jsonb, p_payment_kind text,
                                p_debt_amount numeric) returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    m public.shop_customers;
    lines jsonb;
    total numeric;
    debt numeric;
    new_id uuid;
begin
    if p_shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    if p_customer_id is not null then
        select * into m from public.shop_customers sc
         where sc.shop_id = shop and sc.customer_id = p_customer_id and sc.is_active
           for update;
        if m.id is null then
            raise exception 'not_member';
        end if;
    end if;
    perform private.pos_check_items(p_items);
    perform private.pos_lock_products(p_items);
    lines := private.priced_lines(shop, p_items, null);
    total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    debt := private.pos_debt(p_payment_kind, p_debt_amount, total);
    if debt > 0 then
        if p_customer_id is null then
            raise exception 'credit_needs_customer';
        end if;
        perform private.pos_check_credit(
            lines, m.credit_enabled, m.credit_limit, m.credit_expiry,
            (select coalesce(sum(d.amount), 0) from public.debts d
              where d.shop_id = shop and d.customer_id = p_customer_id), debt);
    end if;
    new_id := private.pos_write_order(shop, p_customer_id, null, lines, total, debt,
                                      case when p_customer_id is null then 'POS' end);
    if debt > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (p_customer_id, shop, debt,
                case when p_payment_kind = 'part' then 'pos_partial' else 'pos_credit' end);
    end if;
    if p_customer_id is not null then
        insert into public.customer_logs (shop_id, customer_id, type, description)
        values (shop, p_customer_id, 'pos_sale', round(total)::bigint::text || ' UM');
    end if;
    return new_id::text;
end
$$;

create function public.offline_sale(p_offline_customer_id uuid, p_items jsonb, p_payment_kind text,
                                    p_debt_amount numeric) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    c public.offline_customers;
    lines jsonb;
    total numeric;
    debt numeric;
begin
    select * into c from public.offline_customers oc where oc.id = p_offline_customer_id for update;
    if c.id is null or c.shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    perform private.pos_check_items(p_items);
    perform private.pos_lock_products(p_items);
    lines := private.priced_lines(shop, p_items, null);
    total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    debt := private.pos_debt(p_payment_kind, p_debt_amount, total);
    if debt > 0 then
        perform private.pos_check_credit(
            lines, c.credit_enabled, c.credit_limit, c.credit_expiry,
            (select coalesce(sum(d.amount), 0) from public.offline_debts d
              where d.offline_customer_id = c.id), debt);
    end if;
    perform private.pos_write_order(shop, null, c.id, lines, total, debt, c.name);
    if debt > 0 then
        insert into public.offline_debts (offline_customer_id, shop_id, amount, description)
        values (c.id, shop, debt, case when p_payment_kind = 'part' then 'pos_partial' else 'pos_credit' end);
    end if;
end
$$;

revoke execute on function private.pos_check_items(jsonb) from public;
revoke execute on function private.pos_debt(text, numeric, numeric) from public;
revoke execute on function private.pos_check_credit(jsonb, boolean, numeric, date, numeric, numeric)
    from public;
revoke execute on function private.pos_write_order(uuid, uuid, uuid, jsonb, numeric, numeric, text)
    from public;
revoke execute on function private.pos_lock_products(jsonb) from public;
revoke execute on function public.pos_sale(uuid, uuid, jsonb, text, numeric) from public;
grant execute on function public.pos_sale(uuid, uuid, jsonb, text, numeric) to authenticated;
revoke execute on function public.offline_sale(uuid, jsonb, text, numeric) from public;
grant execute on function public.offline_sale(uuid, jsonb, text, numeric) to authenticated;
