-- The cash an order asks for waits for its receipt, first and after every rise.
--
-- An order reaches its shop once a transfer receipt covers its cash part (its total less its
-- credit part): an order payment (`payment_proofs` of type 'order', not rejected) of at least that
-- amount, filed or corrected to it. Before, any receipt released the order, and nothing held back
-- what came after: a customer could file the receipt of a cash order of 60, delete it and raise the
-- order to 2,400, and the shop saw a pending order of 2,400 with no receipt.
--
-- - An edit or a new credit part that raises the cash part of an order the shop sees puts the
--   order back to waiting, unless a receipt already covers the new cash part; the order comes back
--   to the shop with a receipt of the new amount (the app's payment form asks for it, or corrects
--   the pending receipt to it).
-- - `awaiting_proof_since` is when the current wait began (the upkeep ends waits that last).
-- - A customer deletes the receipt of an order only while the order waits (the shop has not seen
--   it); the receipt of an order the shop sees stays.

alter table public.orders add column awaiting_proof_since timestamptz;

create function private.orders_awaiting_since() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if not new.awaiting_proof then
        new.awaiting_proof_since := null;
    elsif tg_op = 'INSERT' or not old.awaiting_proof then
        new.awaiting_proof_since := now();
    end if;
    return new;
end
$$;
create trigger orders_awaiting_since before insert or update on public.orders
    for each row execute function private.orders_awaiting_since();

-- Whether a receipt of the order covers its cash part.
create function private.order_receipt_covers(p_order public.orders) returns boolean
language sql stable
set search_path = ''
as $$
    select exists (select 1 from public.payment_proofs pp
                    where pp.order_id = p_order.id and pp.type = 'order' and pp.status <> 'rejected'
                      and pp.amount >= p_order.total - p_order.credit_amount);
$$;

-- After a change of an order's lines or credit part: a rise of its cash part (from p_cash_before)
-- that no receipt covers takes the order back from its shop; a waiting order that a receipt now
-- covers goes to its shop.
create function private.order_wait_for_receipt(p_order uuid, p_cash_before numeric) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    o public.orders;
begin
    select * into o from public.orders where id = p_order;
    if o.status <> 'pending' then
        return;
    end if;
    if o.awaiting_proof then
        if private.order_receipt_covers(o) then
            update public.orders set awaiting_proof = false where id = o.id;
        end if;
    elsif o.total - o.credit_amount > p_cash_before and not private.order_receipt_covers(o) then
        update public.orders set awaiting_proof = true where id = o.id;
    end if;
end
$$;

-- A receipt filed or corrected releases its waiting order once it covers the cash part.
CREATE OR REPLACE FUNCTION private.payment_proofs_release_order()
 RETURNS trigger
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    o public.orders;
begin
    select * into o from public.orders where id = new.order_id for update;
    if o.awaiting_proof and o.status = 'pending' and new.status <> 'rejected'
       and new.amount >= o.total - o.credit_amount then
        update public.orders set awaiting_proof = false where id = o.id;
    end if;
    return null;
end
$function$;
drop trigger payment_proofs_release_order on public.payment_proofs;
create trigger payment_proofs_release_order after insert or update on public.payment_proofs
    for each row when (new.order_id is not null and new.type = 'order')
    execute function private.payment_proofs_release_order();

drop policy payment_proofs_delete on public.payment_proofs;
create policy payment_proofs_delete on public.payment_proofs for delete to authenticated
    using (customer_id = (select auth.uid()) and status = 'pending'
           and (order_id is null
                or exists (select 1 from public.orders o
                            where o.id = payment_proofs.order_id and o.awaiting_proof)));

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
        if credit <> o.credit_amount then
            insert into public.debts (customer_id, shop_id, amount, description)
            values (auth.uid(), o.shop_id, credit - o.credit_amount, 'credit_purchase');
        end if;
    elsif o.credit_amount > 0 then
        -- Partly on credit: no debt-banned product may join it.
        if private.lines_debt_banned(lines) then
            raise exception 'debt_banned' using errcode = 'KR001';
        end if;
        if o.credit_amount > new_total then
            -- The part is capped at the total; the excess is given back.
            credit := new_total;
            insert into public.debts (customer_id, shop_id, amount, description)
            values (auth.uid(), o.shop_id, credit - o.credit_amount, 'order_cancelled');
        end if;
    end if;
    delete from public.order_items where order_id = o.id;
    perform private.write_order_lines(o.id, lines);
    update public.orders
       set total = new_total, note = nullif(p_note, ''), credit_amount = credit, is_credit = credit > 0
     where id = o.id;
    perform private.order_wait_for_receipt(o.id, o.total - o.credit_amount);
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
    insert into public.debts (customer_id, shop_id, amount, description)
    values (auth.uid(), o.shop_id, part - o.credit_amount,
            case when part > o.credit_amount then 'order_partial' else 'order_cancelled' end);
    update public.orders set credit_amount = part, is_credit = part > 0 where id = o.id;
    perform private.order_wait_for_receipt(o.id, o.total - o.credit_amount);
end
$function$;

revoke execute on function private.orders_awaiting_since(), private.order_receipt_covers(public.orders),
    private.order_wait_for_receipt(uuid, numeric) from public;
