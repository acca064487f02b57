-- One book for the customer and its shop. Holding the entries of a waiting order from the shop
-- (0150) kept two books: an order the shop had seen, sent back to wait and ended there left the
-- shop's book owing what the customer's did not; a repayment filed against the customer's book
-- was confirmed against the shop's and deducted nothing; and the shop's checks answered has_debt
-- from entries it could not see.
--
-- Now nothing is written to the book while an order waits for its receipt. A change of its credit
-- part is kept with the order (`private.waiting_credit`) and counted by the credit limit, whoever
-- checks it; the changes become the book's entries when the order reaches its shop, and are
-- dropped if the order ends first, when the order's reversal gives back only what the book holds
-- for it (its credit part as the shop last saw it). Every other check, settlement and
-- confirmation reads the book, which both sides see whole.
--
-- Entries held before this: those of an order still waiting become its kept changes; those of an
-- order that ended while waiting are replaced by one entry of their sum, which gives back what
-- the shop had seen of the order (nothing when it never saw it); any other is released as it is.

create table private.waiting_credit (
    id          bigint generated always as identity primary key,
    order_id    uuid not null references public.orders (id) on delete cascade,
    amount      numeric not null,
    description text,
    created_at  timestamptz not null default now()
);
create index waiting_credit_order_idx on private.waiting_credit (order_id);
revoke all on private.waiting_credit from public;

-- Entries written from here on are not held.
drop trigger debts_hold_for_waiting_order on public.debts;
drop function private.debts_hold_for_waiting_order();
drop trigger orders_release_held_debts on public.orders;
drop function private.orders_release_held_debts();

insert into private.waiting_credit (order_id, amount, description, created_at)
select d.order_id, d.amount, d.description, d.created_at
  from public.debts d
  join public.orders o on o.id = d.order_id
 where d.held_from_shop and o.awaiting_proof and o.status = 'pending'
 order by d.created_at, d.id;
delete from public.debts d
 using public.orders o
 where o.id = d.order_id and d.held_from_shop and o.awaiting_proof and o.status = 'pending';

insert into public.debts (customer_id, shop_id, amount, description, order_id, created_at)
select d.customer_id, d.shop_id, sum(d.amount), 'order_' || o.status, o.id, max(d.created_at)
  from public.debts d
  join public.orders o on o.id = d.order_id
 where d.held_from_shop and o.status in ('cancelled', 'withdrawn')
 group by d.customer_id, d.shop_id, o.id, o.status
having sum(d.amount) <> 0;
delete from public.debts d
 using public.orders o
 where o.id = d.order_id and d.held_from_shop and o.status in ('cancelled', 'withdrawn');

update public.debts set held_from_shop = false where held_from_shop;

alter policy debts_select on public.debts
    using (shop_id = (select auth.uid()) or customer_id = (select auth.uid()));

CREATE OR REPLACE FUNCTION private.debts_keep_client_figures()
 RETURNS trigger
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.customer_id = new.customer_id
       and old.amount = new.amount then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.client_figures_add(old.shop_id, old.customer_id, 0, old.amount, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.client_figures_add(new.shop_id, new.customer_id, 0, new.amount, 1);
    end if;
    return null;
end
$function$;

alter table public.debts drop column held_from_shop;
-- Removing an order looks its entries up.
create index debts_order_idx on public.debts (order_id) where order_id is not null;

-- The shop's period figures and export read the whole book again.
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
                 where d.shop_id = shop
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
             where (me.role = 'shop' and x.shop_id = uid)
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

-- A change of an order's credit part: written to the book, or kept with the order while it waits
-- for its receipt. Called once the order's wait is settled.
create function private.book_order_credit(p_order uuid, p_amount numeric, p_description text)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    o public.orders;
begin
    if p_amount is null or p_amount = 0 then
        return;
    end if;
    select * into o from public.orders where id = p_order;
    if o.awaiting_proof and o.status = 'pending' then
        insert into private.waiting_credit (order_id, amount, description)
        values (o.id, p_amount, p_description);
    else
        insert into public.debts (customer_id, shop_id, amount, description, order_id)
        values (o.customer_id, o.shop_id, p_amount, p_description, o.id);
    end if;
end
$$;

-- What the credit limit counts: the book, and the changes the customer's waiting orders carry.
create function private.credit_in_use(p_shop uuid, p_customer uuid) returns numeric
language sql stable
set search_path = ''
as $$
    select private.balance(p_shop, p_customer)
           + coalesce((select sum(w.amount)
                         from private.waiting_credit w
                         join public.orders o on o.id = w.order_id
                        where o.shop_id = p_shop and o.customer_id = p_customer
                          and o.awaiting_proof and o.status = 'pending'), 0);
$$;

-- The order reaches its shop: its kept changes become the book's entries.
create function private.orders_book_waiting_credit() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if new.customer_id is not null then
        insert into public.debts (customer_id, shop_id, amount, description, order_id)
        select new.customer_id, new.shop_id, w.amount, w.description, new.id
          from private.waiting_credit w
         where w.order_id = new.id
         order by w.id;
    end if;
    delete from private.waiting_credit w where w.order_id = new.id;
    return null;
end
$$;
create trigger orders_book_waiting_credit after update of awaiting_proof on public.orders
    for each row when (old.awaiting_proof and not new.awaiting_proof)
    execute function private.orders_book_waiting_credit();

CREATE OR REPLACE FUNCTION private.orders_reverse()
 RETURNS trigger
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    -- What the book holds for the order: changes kept while it waited never reached it.
    booked numeric := new.credit_amount
                      - coalesce((select sum(w.amount) from private.waiting_credit w where w.order_id = new.id), 0);
begin
    delete from private.waiting_credit w where w.order_id = new.id;
    if booked <> 0 then
        if new.customer_id is not null then
            insert into public.debts (customer_id, shop_id, amount, description, order_id)
            values (new.customer_id, new.shop_id, -booked, 'order_' || new.status, new.id);
        elsif new.offline_customer_id is not null then
            insert into public.offline_debts (offline_customer_id, shop_id, amount, description)
            values (new.offline_customer_id, new.shop_id, -booked, 'order_' || new.status);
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
    perform private.book_order_credit(o.id, part - o.credit_amount,
                                      case when part > o.credit_amount then 'order_partial' else 'order_cancelled' end);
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
    perform private.book_order_credit(o.id, credit - o.credit_amount, entry);
end
$function$;

CREATE OR REPLACE FUNCTION private.check_credit(p_shop uuid, p_increase numeric, p_banned boolean)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    m public.shop_customers;
begin
    m := private.lock_membership(p_shop, auth.uid(), 'credit_not_allowed');
    if not m.credit_enabled then
        raise exception 'credit_not_allowed' using errcode = 'KR001';
    end if;
    -- A book expires at the start of its expiry day, as the apps show it.
    if m.credit_expiry is not null and m.credit_expiry::timestamp < localtimestamp then
        raise exception 'credit_expired' using errcode = 'KR001';
    end if;
    if p_banned then
        raise exception 'debt_banned' using errcode = 'KR001';
    end if;
    if p_increase > 0 and p_increase > m.credit_limit - private.credit_in_use(p_shop, auth.uid()) then
        raise exception 'credit_limit' using errcode = 'KR001';
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION public.pos_sale(p_shop_id uuid, p_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid DEFAULT NULL::uuid)
 RETURNS text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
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
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    first := private.request_replay('pos_sale', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'customer', p_customer_id,
                                                       'items', private.request_lines(p_items),
                                                       'kind', p_payment_kind, 'debt', p_debt_amount));
    if first is not null then
        return first #>> '{}';
    end if;
    if p_customer_id is not null then
        m := private.lock_membership(shop, p_customer_id);
    end if;
    perform private.pos_check_items(p_items);
    perform private.pos_lock_products(p_items);
    lines := private.priced_lines(shop, p_items, null);
    total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    debt := private.pos_debt(p_payment_kind, p_debt_amount, total);
    if debt > 0 then
        if p_customer_id is null then
            raise exception 'credit_needs_customer' using errcode = 'KR001';
        end if;
        perform private.pos_check_credit(
            lines, m.credit_enabled, m.credit_limit, m.credit_expiry,
            private.credit_in_use(shop, p_customer_id), debt);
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
$function$;

-- The shop settles and confirms repayments against the book, the one both sides see.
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
    owed := private.balance(shop, p_customer_id);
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
    owed := private.balance(proof.shop_id, proof.customer_id);
    deducted := least(proof.amount, greatest(owed, 0));
    update public.payment_proofs set status = 'confirmed' where id = proof.id;
    if deducted > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (proof.customer_id, proof.shop_id, -deducted, 'repayment');
    end if;
end
$function$;

drop function private.balance_shop_sees(uuid, uuid);

revoke execute on function private.book_order_credit(uuid, numeric, text),
    private.credit_in_use(uuid, uuid), private.orders_book_waiting_credit() from public;
