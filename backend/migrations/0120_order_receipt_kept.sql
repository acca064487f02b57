-- An order's receipt is the record of the money sent once the shop sees its order.
--
-- An order's receipt was never confirmed, so it stayed "pending" for ever, and the update rule,
-- which asks only for a pending proof, let its customer rewrite it at any time: a receipt of 100
-- brought a cash order of 100 to its shop, was then PATCHed to 1, and the shop accepted an order
-- whose receipt no longer covered it; after the acceptance it could still be rewritten again.
--
-- - The receipt of an order (type 'order') may change only while its order waits for it (pending
--   and awaiting its receipt: the shop does not see it). Once the shop sees the order, a change is
--   refused with already_resolved; a correction is a new receipt, which the shop sees as such.
--   (Deleting was already held to the same wait.)
-- - An order that has order receipts is accepted only when one of them covers its cash part;
--   otherwise the shop is told the amount changed (amount_changed).
-- - Pending orders with their shop whose receipts were lowered below their cash part before this
--   rule go back to waiting, as an edit raising the cash part would take them.

-- Whether the receipts of order p_order may still change: the order waits for them. Locks the
-- order, so a receipt that releases it and a change of another receipt do not cross.
create function private.order_receipt_open(p_order uuid) returns boolean
language sql volatile security definer
set search_path = ''
as $$
    select coalesce((select o.status = 'pending' and o.awaiting_proof
                       from public.orders o where o.id = p_order for update), false);
$$;

create function private.payment_proofs_order_kept() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    -- Only API callers reach the helper (its right to run is checked when the statement starts).
    if not private.is_api_caller() or old.type <> 'order' or old.order_id is null then
        return new;
    end if;
    if not private.order_receipt_open(old.order_id) then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    return new;
end
$$;
create trigger payment_proofs_order_kept before update on public.payment_proofs
    for each row execute function private.payment_proofs_order_kept();

-- Whether the order's receipts leave its cash part uncovered: there are some, and none covers it.
create function private.order_receipts_short(p_order public.orders) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select exists (select 1 from public.payment_proofs pp
                    where pp.order_id = p_order.id and pp.type = 'order' and pp.status <> 'rejected')
           and not private.order_receipt_covers(p_order);
$$;

-- Whoever moves the order (the shop's procedure, the service key), the check runs as the owner.
create function private.orders_accept_covered() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if private.order_receipts_short(new) then
        raise exception 'amount_changed' using errcode = 'KR001';
    end if;
    return new;
end
$$;
-- Named to run after orders_guard, which refuses every client move out of 'pending' but the cancel.
create trigger orders_receipt_covers_accept before update of status on public.orders
    for each row when (old.status = 'pending' and new.status in ('accepted', 'preparing'))
    execute function private.orders_accept_covered();

update public.orders o set awaiting_proof = true
 where o.status = 'pending' and not o.awaiting_proof and o.customer_id is not null and not o.is_manual
   and o.total - o.credit_amount > 0 and private.order_receipts_short(o);

revoke execute on function private.order_receipt_open(uuid), private.payment_proofs_order_kept(),
    private.order_receipts_short(public.orders), private.orders_accept_covered() from public;
grant execute on function private.order_receipt_open(uuid), private.payment_proofs_order_kept()
    to authenticated;
