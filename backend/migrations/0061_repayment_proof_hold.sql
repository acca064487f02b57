-- Repayment proofs never deduct more than is owed: the pending ones together stay within the
-- balance when filed or corrected, a confirmation deducts at most the balance of that moment,
-- and the shop confirms the amount it saw.

-- Locks the caller's membership row of p_shop (the lock every debt change of the pair takes) and
-- answers whether p_amount more of pending repayments, beside the caller's other pending ones,
-- stays within what the caller owes. The row rules decide who may file; this only counts.
create function private.repayment_fits(p_shop uuid, p_proof uuid, p_amount numeric)
returns boolean
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    perform 1 from public.shop_customers sc
     where sc.shop_id = p_shop and sc.customer_id = auth.uid()
       for update;
    return coalesce(p_amount, 0)
           + (select coalesce(sum(pp.amount), 0) from public.payment_proofs pp
               where pp.shop_id = p_shop and pp.customer_id = auth.uid() and pp.type = 'debt'
                 and pp.status = 'pending' and pp.id is distinct from p_proof)
           <= (select coalesce(sum(d.amount), 0) from public.debts d
                where d.shop_id = p_shop and d.customer_id = auth.uid());
end
$$;

create or replace function private.payment_proofs_guard() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    -- Rows the row rules refuse anyway (another customer's, a shop the caller is not an active
    -- member of) are left to them, so the refusal names the real reason.
    if not private.is_api_caller() or new.customer_id is distinct from auth.uid()
       or not private.caller_member_of(new.shop_id, true) then
        return new;
    end if;
    if new.type = 'debt' then
        if new.order_id is not null
           or (new.status = 'pending'
               and not private.repayment_fits(new.shop_id, new.id, new.amount)) then
            raise exception 'balance_negative';
        end if;
    elsif new.order_id is null then
        raise exception 'invalid_data';
    end if;
    return new;
end
$$;

-- The amount the shop saw, when sent, must still be the proof's: a customer's correction in
-- between is refused with amount_changed, and the shop reloads its list.
drop function public.confirm_payment_proof(uuid);
create function public.confirm_payment_proof(p_proof_id uuid, p_amount numeric default null) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    proof public.payment_proofs := private.pending_repayment_proof(p_proof_id);
    owed numeric;
    deducted numeric;
begin
    if p_amount is not null and round(p_amount, 2) is distinct from proof.amount then
        raise exception 'amount_changed';
    end if;
    -- The membership lock keeps two confirmations from deducting the same balance.
    perform 1 from public.shop_customers sc
     where sc.shop_id = proof.shop_id and sc.customer_id = proof.customer_id
       for update;
    select coalesce(sum(d.amount), 0) into owed from public.debts d
     where d.shop_id = proof.shop_id and d.customer_id = proof.customer_id;
    deducted := least(proof.amount, greatest(owed, 0));
    update public.payment_proofs set status = 'confirmed' where id = proof.id;
    if deducted > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (proof.customer_id, proof.shop_id, -deducted, 'repayment');
    end if;
end
$$;

revoke execute on function private.repayment_fits(uuid, uuid, numeric) from public;
grant execute on function private.repayment_fits(uuid, uuid, numeric) to authenticated;
revoke execute on function public.confirm_payment_proof(uuid, numeric) from public;
grant execute on function public.confirm_payment_proof(uuid, numeric) to authenticated;
