-- Restocking, ending a client's membership and deciding repayment proofs. Another shop's row or
-- an unknown id is refused alike (unauthorized); rows are locked before they are tested.

-- Puts a new lot in stock: the lot's quantity is added and offered as the created stock.
create function public.restore_stock(p_product_id uuid, p_qty numeric, p_expiry date default null)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    p public.products;
begin
    if p_qty is null or p_qty <= 0 then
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
       set stock = stock + p_qty, created_stock = p_qty, expiry_date = coalesce(p_expiry, expiry_date)
     where id = p.id;
end
$$;

-- Ends an active membership once nothing is owed or under way; the row stays, inactive, so
-- history embeds and new-product notices still reach the former client.
create function public.remove_customer(p_customer_id uuid) returns void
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
    if exists (select 1 from public.orders o
                where o.shop_id = shop and o.customer_id = p_customer_id
                  and o.status in ('pending', 'accepted', 'preparing', 'ready')) then
        raise exception 'has_pending_orders';
    end if;
    -- Order proofs count under their orders above.
    if exists (select 1 from public.payment_proofs pp
                where pp.shop_id = shop and pp.customer_id = p_customer_id
                  and pp.status = 'pending' and pp.type <> 'order') then
        raise exception 'has_pending_payments';
    end if;
    update public.shop_customers set is_active = false, credit_enabled = false where id = m.id;
end
$$;

-- The pending repayment proof of the caller's shop, locked; order proofs are decided by no shop
-- screen and are refused.
create function private.pending_repayment_proof(p_proof_id uuid) returns public.payment_proofs
language plpgsql volatile
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    proof public.payment_proofs;
begin
    select * into proof from public.payment_proofs where id = p_proof_id for update;
    if not found or proof.shop_id is distinct from shop or proof.type = 'order' then
        raise exception 'unauthorized';
    end if;
    if proof.status <> 'pending' then
        raise exception 'already_resolved';
    end if;
    return proof;
end
$$;

-- Confirms a repayment and deducts it from the customer's book once.
create function public.confirm_payment_proof(p_proof_id uuid) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    proof public.payment_proofs := private.pending_repayment_proof(p_proof_id);
begin
    update public.payment_proofs set status = 'confirmed' where id = proof.id;
    insert into public.debts (customer_id, shop_id, amount, description)
    values (proof.customer_id, proof.shop_id, -proof.amount, 'repayment');
end
$$;

-- Refuses a repayment; nothing is deducted.
create function public.reject_payment_proof(p_proof_id uuid, p_reason text) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    proof public.payment_proofs := private.pending_repayment_proof(p_proof_id);
begin
    update public.payment_proofs set status = 'rejected', reject_reason = p_reason where id = proof.id;
end
$$;

revoke execute on function private.pending_repayment_proof(uuid) from public;
revoke execute on function public.restore_stock(uuid, numeric, date), public.remove_customer(uuid),
    public.confirm_payment_proof(uuid), public.reject_payment_proof(uuid, text) from public;
grant execute on function public.restore_stock(uuid, numeric, date), public.remove_customer(uuid),
    public.confirm_payment_proof(uuid), public.reject_payment_proof(uuid, text) to authenticated;
