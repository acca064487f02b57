-- Every new debt of an app customer is checked under the membership row's lock, so concurrent
-- orders, edits and answers run one after the other and each sees the balance the previous one
-- left. The book's state and the debt-banned products are checked on every credit edit.

-- Whether the caller may add p_increase to what it owes p_shop: a credit book that is on and
-- not past its expiry, no debt-banned product, and room under the limit (equal passes). Locks
-- the membership first; the balance is read after the lock is held.
create or replace function private.check_credit(p_shop uuid, p_increase numeric, p_banned boolean)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    m public.shop_customers;
begin
    select * into m from public.shop_customers sc
     where sc.shop_id = p_shop and sc.customer_id = auth.uid() and sc.is_active
       for update;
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
    if p_increase > 0 and p_increase > m.credit_limit - private.caller_balance_at(p_shop) then
        raise exception 'credit_limit';
    end if;
end
$$;

create or replace function public.edit_order(p_order_id uuid, p_items jsonb, p_note text) returns void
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
            raise exception 'debt_banned';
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
end
$$;

-- Answers the shop that asked. A lapsed request can no longer be answered. Accepting is new
-- debt: the book must be on and not past its expiry. The limit is not applied: the customer
-- agrees to this very amount, which is how a shop records debt above the limit.
create or replace function public.respond_debt_request(p_request_id uuid, p_approve boolean) returns uuid
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    request public.debt_requests;
    m public.shop_customers;
begin
    perform private.require_customer();
    select * into request from public.debt_requests dr
     where dr.id = p_request_id and dr.customer_id = auth.uid() and dr.status = 'pending'
       and dr.expires_at > now()
       for update;
    if request.id is null then
        raise exception 'already_resolved';
    end if;
    if coalesce(p_approve, false) then
        select * into m from public.shop_customers sc
         where sc.shop_id = request.shop_id and sc.customer_id = auth.uid() and sc.is_active
           for update;
        if m.id is null then
            raise exception 'not_member';
        end if;
        if not m.credit_enabled then
            raise exception 'credit_not_allowed';
        end if;
        if m.credit_expiry is not null and m.credit_expiry::timestamp < localtimestamp then
            raise exception 'credit_expired';
        end if;
        insert into public.debts (customer_id, shop_id, amount, description)
        values (auth.uid(), request.shop_id, request.amount,
                coalesce(nullif(request.description, ''), 'manual_debt'));
    end if;
    update public.debt_requests
       set status = case when coalesce(p_approve, false) then 'approved' else 'rejected' end
     where id = request.id;
    return request.shop_id;
end
$$;
