-- While an order waits for its receipt it is its customer's alone (0107, 0129), but the credit
-- entries written for it were not: a customer who moved part of a waiting order onto credit (or
-- back) wrote a debt entry its shop read, with the amount, in its book, its clients' figures, its
-- period figures and its export, for an order it could not see.
--
-- An entry written for an order now names it (`order_id`), and is held from the shop
-- (`held_from_shop`) when the order waits for its receipt once the call that wrote it is done.
-- Held entries are the customer's alone: the book's row rule (and so its live changes), the kept
-- client figures, the period figures, the export and the balance a shop settles or confirms a
-- repayment against leave them out. The credit limit still counts them, whoever checks it (a
-- sale on credit at the counter too): the customer owes them until the order is cancelled. When
-- the order reaches its shop they are released, and the shop sees them from then on, live as
-- well. An entry the shop has seen stays in its book if the order later waits again. The
-- customer's own book counts every entry. Entries stored before this name no order and stay as
-- they were.

alter table public.debts
    add column order_id uuid references public.orders (id) on delete set null,
    add column held_from_shop boolean not null default false;
create index debts_held_order_idx on public.debts (order_id) where held_from_shop;

-- Held when written for an order that waits.
create function private.debts_hold_for_waiting_order() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    new.held_from_shop := new.order_id is not null and private.order_waits_for_receipt(new.order_id);
    return new;
end
$$;
create trigger debts_hold_for_waiting_order before insert on public.debts
    for each row execute function private.debts_hold_for_waiting_order();

-- Released when the order reaches its shop.
create function private.orders_release_held_debts() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    update public.debts set held_from_shop = false where order_id = new.id and held_from_shop;
    return null;
end
$$;
create trigger orders_release_held_debts after update of awaiting_proof on public.orders
    for each row when (old.awaiting_proof and not new.awaiting_proof)
    execute function private.orders_release_held_debts();

alter policy debts_select on public.debts
    using ((shop_id = (select auth.uid()) and not held_from_shop) or customer_id = (select auth.uid()));

CREATE OR REPLACE FUNCTION public.record_purchase_debt(p_order_id uuid, p_amount numeric)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    o public.orders;
    part numeric := case when private.finite(p_amount) then trim_scale(round(p_amount, 2)) end;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'pending');
    if part is null or part < 0 or part > o.total then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    if part = o.credit_amount then
        return;
    end if;
    if part > o.credit_amount then
        if private.lock_active_membership(o.shop_id) is null then
            raise exception 'credit_not_allowed' using errcode = 'KR001';
        end if;
        perform private.check_credit(o.shop_id, part - o.credit_amount,
                                     exists (select 1 from public.order_items oi
                                               join public.products p on p.id = oi.product_id
                                              where oi.order_id = o.id and p.debt_banned));
    end if;
    update public.orders set credit_amount = part, is_credit = part > 0 where id = o.id;
    perform private.order_wait_for_receipt(o.id, o.total - o.credit_amount);
    -- Written once the order's wait is settled: held from the shop while it waits.
    insert into public.debts (customer_id, shop_id, amount, description, order_id)
    values (auth.uid(), o.shop_id, part - o.credit_amount,
            case when part > o.credit_amount then 'order_partial' else 'order_cancelled' end, o.id);
end
$function$;

CREATE OR REPLACE FUNCTION public.edit_order(p_order_id uuid, p_items jsonb, p_note text)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    o public.orders;
    lines jsonb;
    new_total numeric;
    credit numeric;
    entry text;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'pending');
    perform private.check_item_shape(p_items);
    lines := private.priced_lines(o.shop_id, p_items, o.id);
    new_total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    credit := o.credit_amount;
    if o.credit_amount > 0 and o.credit_amount = o.total then
        -- Fully on credit: the credit follows the new total. The book and the banned products
        -- are checked whether the total rises or not.
        perform private.check_credit(o.shop_id, new_total - o.credit_amount,
                                     private.lines_debt_banned(lines));
        credit := new_total;
        entry := 'credit_purchase';
    elsif o.credit_amount > 0 then
        -- Partly on credit: no debt-banned product may join it.
        if private.lines_debt_banned(lines) then
            raise exception 'debt_banned' using errcode = 'KR001';
        end if;
        if o.credit_amount > new_total then
            -- The part is capped at the total; the excess is given back.
            credit := new_total;
            entry := 'order_cancelled';
        end if;
    end if;
    delete from public.order_items where order_id = o.id;
    perform private.write_order_lines(o.id, lines);
    update public.orders
       set total = new_total, note = nullif(p_note, ''), credit_amount = credit, is_credit = credit > 0
     where id = o.id;
    perform private.order_wait_for_receipt(o.id, o.total - o.credit_amount);
    -- Written once the order's wait is settled: held from the shop while it waits.
    if credit <> o.credit_amount then
        insert into public.debts (customer_id, shop_id, amount, description, order_id)
        values (auth.uid(), o.shop_id, credit - o.credit_amount, entry, o.id);
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION private.orders_reverse()
 RETURNS trigger
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    if new.credit_amount > 0 then
        if new.customer_id is not null then
            insert into public.debts (customer_id, shop_id, amount, description, order_id)
            values (new.customer_id, new.shop_id, -new.credit_amount, 'order_' || new.status, new.id);
        elsif new.offline_customer_id is not null then
            insert into public.offline_debts (offline_customer_id, shop_id, amount, description)
            values (new.offline_customer_id, new.shop_id, -new.credit_amount, 'order_' || new.status);
        end if;
    end if;
    if exists (select 1 from private.order_stock s where s.order_id = new.id) then
        update public.products p
           set stock = p.stock + l.qty
          from (select oi.product_id, sum(oi.quantity) as qty
                  from public.order_items oi
                 where oi.order_id = new.id and oi.product_id is not null
                 group by oi.product_id) l
         where p.id = l.product_id;
        delete from private.order_stock s where s.order_id = new.id;
    end if;
    return null;
end
$function$;

CREATE OR REPLACE FUNCTION private.debts_keep_client_figures()
 RETURNS trigger
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.customer_id = new.customer_id
       and old.amount = new.amount and old.held_from_shop = new.held_from_shop then
        return null;
    end if;
    -- The figures are the shop's: an entry held from it is not in them yet.
    if tg_op in ('UPDATE', 'DELETE') and not old.held_from_shop then
        perform private.client_figures_add(old.shop_id, old.customer_id, 0, old.amount, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') and not new.held_from_shop then
        perform private.client_figures_add(new.shop_id, new.customer_id, 0, new.amount, 1);
    end if;
    return null;
end
$function$;

-- The shop's period figures leave held entries out.
CREATE OR REPLACE FUNCTION public.shop_finance_summaries(p_shop_id uuid, p_periods json)
 RETURNS json
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    -- Another shop's figures are all zero: no row matches a null shop.
    shop uuid := case when p_shop_id = private.shop_caller() then p_shop_id end;
    period json;
    answer json[] := '{}';
    p_from timestamptz;
    p_before timestamptz;
    first_day date;
    last_day date;
    sales record;
    expenses numeric;
    losses numeric;
    added numeric;
    settled numeric;
begin
    if json_typeof(p_periods) is distinct from 'array' then
        raise exception 'invalid_period' using errcode = '22023';
    end if;
    if json_array_length(p_periods) > 400 then
        raise exception 'input_too_long' using errcode = 'KR001';
    end if;
    for period in select * from json_array_elements(p_periods) loop
        p_from := (period ->> 'from')::timestamptz;
        p_before := (period ->> 'before')::timestamptz;
        first_day := (period ->> 'first_day')::date;
        last_day := (period ->> 'last_day')::date;
        select * into sales from private.sales_between(shop, p_from, p_before);
        select coalesce(sum(d.total), 0) into expenses
          from private.shop_expense_days d
         where d.shop_id = shop and (first_day is null or d.day >= first_day)
           and (last_day is null or d.day <= last_day);
        select coalesce(sum(d.total), 0) into losses
          from private.shop_loss_days d
         where d.shop_id = shop and (first_day is null or d.day >= first_day)
           and (last_day is null or d.day <= last_day);
        select coalesce(sum(x.amount) filter (where x.amount >= 0), 0),
               coalesce(-sum(x.amount) filter (where x.amount < 0
                                                 and coalesce(x.description, '') not like 'order\_%'), 0)
          into added, settled
          from (select d.amount, d.description from public.debts d
                 where d.shop_id = shop and not d.held_from_shop
                   and (p_from is null or d.created_at >= p_from)
                   and (p_before is null or d.created_at < p_before)
                union all
                select d.amount, d.description from public.offline_debts d
                 where d.shop_id = shop and (p_from is null or d.created_at >= p_from)
                   and (p_before is null or d.created_at < p_before)) x;
        answer := answer || json_build_object(
            'revenue', sales.revenue, 'completed_orders', sales.completed, 'credit', sales.credit,
            'gross_profit', sales.profit, 'expenses', expenses, 'inventory_loss', losses,
            'debt_added', added, 'debt_settled', settled);
    end loop;
    return array_to_json(answer);
end
$function$;

CREATE OR REPLACE FUNCTION public.export_my_data()
 RETURNS jsonb
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    uid uuid := auth.uid();
    me public.users%rowtype;
    fr boolean;
    orders jsonb;
    debts jsonb;
    payments jsonb;
    messages jsonb;
    answer jsonb;
begin
    select * into me from public.users u where u.id = uid;
    if not found then
        return null;
    end if;
    fr := me.language = 'fr';

    select coalesce(jsonb_agg(jsonb_build_object(
               'date', o.created_at,
               'counterparty', case when me.role = 'shop' then coalesce(cu.name, oc.name, '')
                                    else s.shop_name end,
               'status', o.status, 'total', o.total, 'paid', o.is_paid,
               'items', (select coalesce(jsonb_agg(jsonb_build_object(
                                    'product', case when fr then i.product_name_fr else i.product_name_ar end,
                                    'qty', i.quantity) order by i.id), '[]')
                           from public.order_items i where i.order_id = o.id))
               order by o.created_at desc, o.id), '[]')
      into orders
      from public.orders o
      join public.shops s on s.id = o.shop_id
      left join public.users cu on cu.id = o.customer_id
      left join public.offline_customers oc on oc.id = o.offline_customer_id
     -- An order waiting for its receipt is its customer's alone.
     where (me.role = 'shop' and o.shop_id = uid and not o.awaiting_proof)
        or (me.role = 'customer' and o.customer_id = uid);

    -- A shop's book holds its app customers and its offline customers.
    select coalesce(jsonb_agg(jsonb_build_object('date', d.happened, 'counterparty', d.party,
                                                 'amount', d.amount, 'description', d.description)
                              order by d.happened desc, d.id), '[]')
      into debts
      from (select x.id, x.created_at as happened, x.amount, x.description,
                   case when me.role = 'shop' then cu.name else s.shop_name end as party
              from public.debts x
              join public.shops s on s.id = x.shop_id
              join public.users cu on cu.id = x.customer_id
             where (me.role = 'shop' and x.shop_id = uid and not x.held_from_shop)
                or (me.role = 'customer' and x.customer_id = uid)
            union all
            select x.id, x.created_at, x.amount, x.description, oc.name
              from public.offline_debts x
              join public.offline_customers oc on oc.id = x.offline_customer_id
             where me.role = 'shop' and x.shop_id = uid) d;

    select coalesce(jsonb_agg(jsonb_build_object('date', p.created_at, 'type', p.type, 'bank', p.bank,
                                                 'amount', p.amount, 'status', p.status)
                              order by p.created_at desc, p.id), '[]')
      into payments
      from public.payment_proofs p
     -- So are the receipts of that order.
     where (me.role = 'shop' and p.shop_id = uid
            and (p.order_id is null or not private.order_waits_for_receipt(p.order_id)))
        or (me.role = 'customer' and p.customer_id = uid);

    select coalesce(jsonb_agg(jsonb_build_object('date', m.created_at, 'from_me', m.sender_id = uid,
                                                 'content', coalesce(m.content, ''),
                                                 'has_image', coalesce(m.image_url, '') <> '')
                              order by m.created_at desc, m.id), '[]')
      into messages
      from public.messages m
     where (me.role = 'shop' and m.shop_id = uid) or (me.role = 'customer' and m.customer_id = uid);

    answer := jsonb_build_object(
        'profile', jsonb_build_object('name', me.name, 'phone', me.phone, 'role', me.role,
                                      'language', me.language, 'created_at', me.created_at),
        'orders', orders, 'debts', debts, 'payments', payments, 'messages', messages,
        'summary', jsonb_build_object(
            'orders_total', jsonb_array_length(orders),
            'debts_count', jsonb_array_length(debts),
            'debts_sum', (select coalesce(sum((d ->> 'amount')::numeric), 0)
                            from jsonb_array_elements(debts) d),
            'messages_total', jsonb_array_length(messages)));
    if me.role = 'shop' then
        answer := answer || jsonb_build_object('products', (
            select coalesce(jsonb_agg(jsonb_build_object('name_ar', p.name_ar, 'price', p.price,
                                                         'stock', p.stock, 'available', p.is_available)
                                      order by p.created_at desc, p.id), '[]')
              from public.products p where p.shop_id = uid));
    else
        answer := answer || jsonb_build_object('memberships', (
            select coalesce(jsonb_agg(jsonb_build_object('shop', s.shop_name, 'joined_at', sc.joined_at,
                                                         'credit_enabled', sc.credit_enabled,
                                                         'credit_limit', sc.credit_limit)
                                      order by sc.joined_at desc, sc.id), '[]')
              from public.shop_customers sc
              join public.shops s on s.id = sc.shop_id
             where sc.customer_id = uid));
    end if;
    return answer;
end
$function$;

-- What a customer owes as its shop's book shows it: the shop settles and confirms repayments of
-- that, never of an entry held from it.
create function private.balance_shop_sees(p_shop uuid, p_customer uuid) returns numeric
language sql stable
set search_path = ''
as $$
    select coalesce(sum(d.amount), 0) from public.debts d
     where d.shop_id = p_shop and d.customer_id = p_customer and not d.held_from_shop;
$$;

CREATE OR REPLACE FUNCTION public.settle_debt(p_customer_id uuid, p_amount numeric, p_description text DEFAULT NULL::text, p_request_key uuid DEFAULT NULL::uuid)
 RETURNS numeric
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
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
    m := private.lock_membership(shop, p_customer_id);
    if paid is null or paid <= 0 then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    owed := private.balance_shop_sees(shop, p_customer_id);
    deducted := least(paid, greatest(owed, 0));
    if deducted > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (p_customer_id, shop, -deducted,
                coalesce(nullif(btrim(p_description), ''), 'manual_payment'));
    end if;
    perform private.request_result(p_request_key, to_jsonb(deducted));
    return deducted;
end
$function$;

CREATE OR REPLACE FUNCTION public.confirm_payment_proof(p_proof_id uuid, p_amount numeric DEFAULT NULL::numeric)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    proof public.payment_proofs := private.pending_repayment_proof(p_proof_id);
    owed numeric;
    deducted numeric;
begin
    if p_amount is not null and round(p_amount, 2) is distinct from proof.amount then
        raise exception 'amount_changed' using errcode = 'KR001';
    end if;
    -- The membership lock keeps two confirmations from deducting the same balance.
    perform 1 from public.shop_customers sc
     where sc.shop_id = proof.shop_id and sc.customer_id = proof.customer_id
       for update;
    owed := private.balance_shop_sees(proof.shop_id, proof.customer_id);
    deducted := least(proof.amount, greatest(owed, 0));
    update public.payment_proofs set status = 'confirmed' where id = proof.id;
    if deducted > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (proof.customer_id, proof.shop_id, -deducted, 'repayment');
    end if;
end
$function$;

revoke execute on function private.debts_hold_for_waiting_order(), private.orders_release_held_debts(),
    private.balance_shop_sees(uuid, uuid) from public;
