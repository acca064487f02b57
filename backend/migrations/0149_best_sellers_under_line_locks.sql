-- An order completed (or taken back from completed) while its lines change elsewhere, its product
-- deleted for one: each side's trigger read the other's work as not yet there, so the order's
-- lines entered the day's row under the deleted product's id while a recount files them under
-- the name they were sold as. The orders' side now reads the order's lines under a share lock:
-- a change of them still open is waited for and then read as committed, and a change that comes
-- later waits until the order's part is written, and then finds the order completed.

create or replace function private.orders_keep_product_days()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'UPDATE' and (old.status = 'completed') = (new.status = 'completed')
       and (old.status <> 'completed'
            or (old.shop_id = new.shop_id and old.created_at = new.created_at
                and (old.credit_amount > 0) = (new.credit_amount > 0))) then
        return null;
    end if;
    if (tg_op in ('UPDATE', 'DELETE') and old.status = 'completed')
       or (tg_op in ('UPDATE', 'INSERT') and new.status = 'completed') then
        -- Its own statement: the lines are read afresh once the lock is held.
        perform 1 from public.order_items i
         where i.order_id = case when tg_op = 'INSERT' then new.id else old.id end
         order by i.id
           for share;
    end if;
    if tg_op in ('UPDATE', 'DELETE') and old.status = 'completed' then
        perform private.product_days_order(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') and new.status = 'completed' then
        perform private.product_days_order(new, 1);
    end if;
    return case when tg_op = 'DELETE' then old end;
end
$$;
