-- Payment proofs as the customer files or corrects them: a repayment never exceeds what is owed
-- and belongs to no order; an order's payment names its order.
create function private.payment_proofs_guard() returns trigger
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
           or new.amount > (select coalesce(sum(d.amount), 0) from public.debts d
                             where d.shop_id = new.shop_id and d.customer_id = new.customer_id) then
            raise exception 'balance_negative';
        end if;
    elsif new.order_id is null then
        raise exception 'invalid_data';
    end if;
    return new;
end
$$;
create trigger payment_proofs_guard before insert or update on public.payment_proofs
    for each row execute function private.payment_proofs_guard();

revoke execute on function private.payment_proofs_guard() from public;
