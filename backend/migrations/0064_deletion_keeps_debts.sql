-- A scheduled deletion never takes a debt with it. New debt on a customer withdraws the
-- customer's scheduled deletion (using credit is using the account, as signing in again is);
-- and the purge checks again what the request checked and skips an account that owes or has an
-- order under way.

create function private.withdraw_deletion_on_debt() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if new.amount > 0 then
        delete from private.account_deletions where user_id = new.customer_id;
    end if;
    return null;
end
$$;
create trigger withdraw_deletion_on_debt after insert on public.debts
    for each row execute function private.withdraw_deletion_on_debt();

-- Whether p_user owes a shop or has an order under way (as customer or as shop).
create function private.account_has_open_business(p_user uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select exists (select 1 from public.debts d where d.customer_id = p_user
                    group by d.shop_id having sum(d.amount) > 0)
        or exists (select 1 from public.orders o
                    where p_user in (o.customer_id, o.shop_id)
                      and o.status in ('pending', 'accepted', 'preparing', 'ready'));
$$;

-- Deletes the accounts whose 30 days are over and that still owe nothing and have nothing under
-- way, with everything they own (the foreign keys cascade from auth.users), and the ratings given
-- to them or to their shop's orders. The others stay scheduled. Answers how many went.
create or replace function private.purge_deleted_accounts() returns integer
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    due uuid[];
begin
    -- Locked, so a debt written meanwhile (which withdraws the schedule) waits for the purge.
    perform 1 from private.account_deletions d where d.delete_after <= now() for update;
    select coalesce(array_agg(d.user_id), '{}') into due
      from private.account_deletions d
     where d.delete_after <= now() and not private.account_has_open_business(d.user_id);
    delete from private.ratings r
     where (r.kind in ('shop', 'customer') and r.target_id = any (due))
        or (r.kind = 'order'
            and r.target_id in (select o.id from public.orders o where o.shop_id = any (due)));
    delete from auth.users a where a.id = any (due);
    return cardinality(due);
end
$$;

revoke execute on function private.withdraw_deletion_on_debt(), private.account_has_open_business(uuid)
    from public;
