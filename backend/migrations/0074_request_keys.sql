-- Request keys. A procedure that creates something a person would not want twice (a sale, an order,
-- a payment proof, a repayment, an expense, a loss) takes an optional key, made once per user
-- action. When the answer is lost and the action is sent again with its key, the first result is
-- answered and nothing is done twice. Without a key a call acts as before.

-- One row per key and caller: what the key was used for and the first result (null only while
-- the first call is under way; it commits or rolls back with the action).
create table private.request_keys (
    caller     uuid not null references auth.users (id) on delete cascade,
    key        uuid not null,
    procedure  text not null,
    args       jsonb not null,
    result     jsonb,
    created_at timestamptz not null default now(),
    primary key (caller, key)
);
create index request_keys_created_idx on private.request_keys (created_at);

-- What makes two lists of lines the same action: each line's product and quantity, in order. The
-- prices a client sends are ignored by the procedures, and a reload between two attempts may
-- change them.
create function private.request_lines(p_items jsonb) returns jsonb
language sql immutable
set search_path = ''
as $$
    select case when jsonb_typeof(p_items) = 'array' then
                (select coalesce(jsonb_agg(case when jsonb_typeof(t.e) = 'object'
                                                then jsonb_build_array(t.e -> 'product_id', t.e -> 'quantity')
                                                else t.e end order by t.ord), '[]')
                   from jsonb_array_elements(p_items) with ordinality as t(e, ord))
           else p_items end;
$$;

-- Called first (after the caller check) by every keyed procedure. Answers null when the action is
-- to run (no key, or a key the caller has not used yet, which is now claimed); otherwise answers
-- the first result. A key already used with another procedure or other arguments is refused,
-- so it can never answer a different action's result. Keys belong to their caller: another
-- caller's key is simply a new key.
create function private.request_replay(p_procedure text, p_key uuid, p_args jsonb) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    who uuid := auth.uid();
    k private.request_keys;
begin
    if p_key is null then
        return null;
    end if;
    if who is null then
        raise exception 'unauthorized';
    end if;
    -- A first call still under way with the same key holds the row: this waits for its end.
    insert into private.request_keys (caller, key, procedure, args)
    values (who, p_key, p_procedure, coalesce(p_args, 'null'))
    on conflict do nothing;
    if found then
        return null;
    end if;
    select * into k from private.request_keys r where r.caller = who and r.key = p_key;
    if k.procedure is distinct from p_procedure or k.args is distinct from coalesce(p_args, 'null')
       or k.result is null then
        raise exception 'request_key_reused';
    end if;
    return k.result;
end
$$;

-- Called by every keyed procedure with what it answers, for the repeats.
create function private.request_result(p_key uuid, p_result jsonb) returns void
language sql volatile security definer
set search_path = ''
as $$
    update private.request_keys set result = coalesce(p_result, 'null')
     where caller = auth.uid() and key = p_key and result is null;
$$;

-- A repeat comes within minutes; two days covers a device that was off overnight.
create function private.forget_request_keys() returns void
language sql volatile security definer
set search_path = ''
as $$
    delete from private.request_keys where created_at < now() - interval '2 days';
$$;

-- The backend's hourly upkeep: the account purge also forgets old request keys.
create or replace function private.purge_deleted_accounts() returns integer
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    due uuid[];
begin
    perform private.forget_request_keys();
    -- Locked, so a debt written meanwhile (which withdraws the schedule) waits for the purge.
    perform 1 from private.account_deletions d where d.delete_after <= now() for update;
    select coalesce(array_agg(d.user_id), '{}') into due
      from private.account_deletions d
     where d.delete_after <= now() and not private.account_has_open_business(d.user_id);
    delete from private.ratings r
     where (r.kind in ('shop', 'customer') and r.target_id = any (due))
        or (r.kind = 'order'
            and r.target_id in (select o.id from public.orders o where o.shop_id = any (due)));
    delete from auth.users a where a.id = any (due);
    return cardinality(due);
end
$$;

-- The procedures below keep their bodies; the key is checked after the caller and stored with the
-- result.

drop function public.pos_sale(uuid, uuid, jsonb, text, numeric);
create function public.pos_sale(p_shop_id uuid, p_customer_id uuid, p_items jsonb, p_payment_kind text,
                                p_debt_amount numeric, p_request_key uuid default null) returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    first jsonb;
    m public.shop_customers;
    lines jsonb;
    total numeric;
    debt numeric;
    new_id uuid;
begin
    if p_shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    first := private.request_replay('pos_sale', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'customer', p_customer_id,
                                                       'items', private.request_lines(p_items),
                                                       'kind', p_payment_kind, 'debt', p_debt_amount));
    if first is not null then
        return first #>> '{}';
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
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$$;

drop function public.offline_sale(uuid, jsonb, text, numeric);
create function public.offline_sale(p_offline_customer_id uuid, p_items jsonb, p_payment_kind text,
                                    p_debt_amount numeric, p_request_key uuid default null) returns void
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
    if private.request_replay('offline_sale', p_request_key,
                              jsonb_build_object('customer', p_offline_customer_id,
                                                 'items', private.request_lines(p_items),
                                                 'kind', p_payment_kind, 'debt', p_debt_amount)) is not null then
        return;
    end if;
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
    perform private.request_result(p_request_key, null);
end
$$;

drop function public.place_order(uuid, jsonb, text, text);
create function public.place_order(p_shop_id uuid, p_items jsonb, p_note text, p_payment_kind text,
                                   p_request_key uuid default null)
returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    first jsonb;
    lines jsonb;
    total numeric;
    on_credit boolean := p_payment_kind = 'debt';
    new_id uuid;
begin
    perform private.require_customer();
    first := private.request_replay('place_order', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'items', private.request_lines(p_items),
                                                       'note', p_note, 'kind', p_payment_kind));
    if first is not null then
        return first #>> '{}';
    end if;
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
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$$;

drop function public.settle_debt(uuid, numeric, text);
-- Deducts a repayment the shop received, never more than is owed; answers the amount deducted.
create function public.settle_debt(p_customer_id uuid, p_amount numeric, p_description text default null,
                                   p_request_key uuid default null)
returns numeric
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    first jsonb;
    m public.shop_customers;
    paid numeric := case when private.finite(p_amount) then trim_scale(round(p_amount, 2)) end;
    owed numeric;
    deducted numeric;
begin
    first := private.request_replay('settle_debt', p_request_key,
                                    jsonb_build_object('customer', p_customer_id, 'amount', p_amount,
                                                       'description', p_description));
    if first is not null then
        return (first #>> '{}')::numeric;
    end if;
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
    perform private.request_result(p_request_key, to_jsonb(deducted));
    return deducted;
end
$$;

drop function public.record_inventory_loss(uuid, numeric, text, date);
create function public.record_inventory_loss(p_product_id uuid, p_quantity numeric, p_reason text,
                                             p_loss_date date, p_request_key uuid default null)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    p public.products;
    qty numeric := case when private.finite(p_quantity) then trim_scale(round(p_quantity, 3)) end;
begin
    if private.request_replay('record_inventory_loss', p_request_key,
                              jsonb_build_object('product', p_product_id, 'quantity', p_quantity,
                                                 'reason', p_reason, 'date', p_loss_date)) is not null then
        return;
    end if;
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
    perform private.request_result(p_request_key, null);
end
$$;

-- Payment proofs and expenses were plain inserts; these procedures are the same insert with a key.
-- They run as the caller, so the row rules and the guards decide exactly as for the insert; only
-- the key helpers run as their owner. The uploaded picture is not part of the action: a retry
-- uploads it again.

create function public.submit_payment_proof(p_shop_id uuid, p_order_id uuid, p_type text, p_bank text,
                                            p_bank_phone text, p_image_url text, p_amount numeric,
                                            p_request_key uuid default null)
returns text
language plpgsql volatile security invoker
set search_path = ''
as $$
declare
    first jsonb;
    new_id uuid;
begin
    if auth.uid() is null then
        raise exception 'unauthorized';
    end if;
    first := private.request_replay('submit_payment_proof', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'order', p_order_id, 'type', p_type,
                                                       'bank', p_bank, 'bank_phone', p_bank_phone,
                                                       'amount', p_amount));
    if first is not null then
        return first #>> '{}';
    end if;
    insert into public.payment_proofs (shop_id, customer_id, order_id, type, bank, bank_phone, image_url, amount)
    values (p_shop_id, auth.uid(), p_order_id, p_type, p_bank, p_bank_phone, p_image_url, p_amount)
    returning id into new_id;
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$$;

create function public.add_expense(p_shop_id uuid, p_name text, p_amount numeric, p_expense_date date,
                                   p_description text default null, p_category text default null,
                                   p_receipt_url text default null, p_request_key uuid default null)
returns text
language plpgsql volatile security invoker
set search_path = ''
as $$
declare
    first jsonb;
    new_id uuid;
begin
    if auth.uid() is null then
        raise exception 'unauthorized';
    end if;
    first := private.request_replay('add_expense', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'name', p_name, 'amount', p_amount,
                                                       'date', p_expense_date, 'description', p_description,
                                                       'category', p_category));
    if first is not null then
        return first #>> '{}';
    end if;
    insert into public.shop_expenses (shop_id, name, amount, expense_date, description, category, receipt_url)
    values (p_shop_id, p_name, p_amount, p_expense_date, p_description, p_category, p_receipt_url)
    returning id into new_id;
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$$;

revoke all on private.request_keys from public;
revoke execute on function private.request_lines(jsonb) from public;
revoke execute on function private.forget_request_keys() from public;
-- The two insert procedures run as the caller and reach the key store through these.
revoke execute on function private.request_replay(text, uuid, jsonb) from public;
grant execute on function private.request_replay(text, uuid, jsonb) to authenticated;
revoke execute on function private.request_result(uuid, jsonb) from public;
grant execute on function private.request_result(uuid, jsonb) to authenticated;
revoke execute on function public.pos_sale(uuid, uuid, jsonb, text, numeric, uuid) from public;
grant execute on function public.pos_sale(uuid, uuid, jsonb, text, numeric, uuid) to authenticated;
revoke execute on function public.offline_sale(uuid, jsonb, text, numeric, uuid) from public;
grant execute on function public.offline_sale(uuid, jsonb, text, numeric, uuid) to authenticated;
revoke execute on function public.place_order(uuid, jsonb, text, text, uuid) from public;
grant execute on function public.place_order(uuid, jsonb, text, text, uuid) to authenticated;
revoke execute on function public.settle_debt(uuid, numeric, text, uuid) from public;
grant execute on function public.settle_debt(uuid, numeric, text, uuid) to authenticated;
revoke execute on function public.record_inventory_loss(uuid, numeric, text, date, uuid) from public;
grant execute on function public.record_inventory_loss(uuid, numeric, text, date, uuid) to authenticated;
revoke execute on function public.submit_payment_proof(uuid, uuid, text, text, text, text, numeric, uuid)
    from public;
grant execute on function public.submit_payment_proof(uuid, uuid, text, text, text, text, numeric, uuid)
    to authenticated;
revoke execute on function public.add_expense(uuid, text, numeric, date, text, text, text, uuid) from public;
grant execute on function public.add_expense(uuid, text, numeric, date, text, text, text, uuid)
    to authenticated;
