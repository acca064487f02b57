-- The shop's answers about an app customer's credit book: opening requests, closing the book and
-- manual repayments. Another shop's row or an unknown id is refused alike (unauthorized).

-- The caller's pending opening request, locked; closing requests are answered by a direct write.
create function private.pending_opening_request(p_request_id uuid) returns public.credit_requests
language plpgsql volatile
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    r public.credit_requests;
begin
    select * into r from public.credit_requests where id = p_request_id for update;
    if not found or r.shop_id is distinct from shop or r.kind = 'close' then
        raise exception 'unauthorized';
    end if;
    if r.status <> 'pending' then
        raise exception 'already_resolved';
    end if;
    return r;
end
$$;

-- Opens the book with its limit and expiry. Every pending opening request of the pair is answered,
-- since the shop's list drops them all at once.
create function public.approve_credit_request(p_request_id uuid, p_limit numeric, p_expiry date default null)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    r public.credit_requests := private.pending_opening_request(p_request_id);
    m public.shop_customers;
begin
    if p_limit is null or p_limit <= 0 then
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
       set credit_enabled = true, credit_limit = p_limit, credit_expiry = p_expiry
     where id = m.id;
    -- The history otherwise never shows the opening.
    insert into public.customer_logs (shop_id, customer_id, type)
    values (r.shop_id, r.customer_id, 'credit_enabled');
end
$$;

create function public.reject_credit_request(p_request_id uuid) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    r public.credit_requests := private.pending_opening_request(p_request_id);
begin
    update public.credit_requests set status = 'rejected', resolved_at = now()
     where shop_id = r.shop_id and customer_id = r.customer_id and status = 'pending'
       and kind is distinct from 'close';
end
$$;

-- Closes the book; only a book at 0 closes. p_zero is kept for the call's shape and changes
-- nothing: erasing debt is not the shop's closing.
create function public.disable_credit(p_customer_id uuid, p_zero boolean default false) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    m public.shop_customers;
begin
    select * into m from public.shop_customers
     where shop_id = shop and customer_id = p_customer_id and is_active
       for update;
    if not found then
        raise exception 'not_member';
    end if;
    if (select coalesce(sum(d.amount), 0) from public.debts d
         where d.shop_id = shop and d.customer_id = p_customer_id) > 0 then
        raise exception 'has_debt';
    end if;
    update public.shop_customers set credit_enabled = false where id = m.id;
    insert into public.customer_logs (shop_id, customer_id, type)
    values (shop, p_customer_id, 'credit_disabled');
end
$$;

-- Deducts a repayment the shop received, never more than is owed; answers the amount deducted.
create function public.settle_debt(p_customer_id uuid, p_amount numeric, p_description text default null)
returns numeric
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    m public.shop_customers;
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
    if p_amount is null or p_amount <= 0 then
        raise exception 'invalid_amount';
    end if;
    select coalesce(sum(d.amount), 0) into owed from public.debts d
     where d.shop_id = shop and d.customer_id = p_customer_id;
    deducted := least(p_amount, greatest(owed, 0));
    if deducted > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (p_customer_id, shop, -deducted,
                coalesce(nullif(btrim(p_description), ''), 'manual_payment'));
    end if;
    return deducted;
end
$$;

revoke execute on function private.pending_opening_request(uuid) from public;
revoke execute on function public.approve_credit_request(uuid, numeric, date),
    public.reject_credit_request(uuid), public.disable_credit(uuid, boolean),
    public.settle_debt(uuid, numeric, text) from public;
grant execute on function public.approve_credit_request(uuid, numeric, date),
    public.reject_credit_request(uuid), public.disable_credit(uuid, boolean),
    public.settle_debt(uuid, numeric, text) to authenticated;
