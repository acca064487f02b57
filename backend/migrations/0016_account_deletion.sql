-- Account deletion: the owner schedules it with the PIN, signing in again within 30 days
-- withdraws it, and the gateway purges the accounts whose 30 days are over.

-- Answers "ok" once scheduled, or the refusal as text: "wrong_pin" (counted), "account_locked",
-- "has_debt" (a customer who owes a shop), "has_pending_orders" (as customer or as shop).
create function public.request_account_deletion(p_pin text) returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    uid uuid := auth.uid();
    pin text := btrim(p_pin);
    checked jsonb;
begin
    perform private.require_account_writer(true);
    if not private.pin_format_ok(pin) then
        return 'wrong_pin';
    end if;
    checked := private.check_pin(uid, pin, false);
    if checked ? 'error' then
        return case when checked ->> 'error' = 'account_locked' then 'account_locked' else 'wrong_pin' end;
    end if;
    if private.caller_role() = 'customer'
       and exists (select 1 from public.debts d where d.customer_id = uid
                   group by d.shop_id having sum(d.amount) > 0) then
        return 'has_debt';
    end if;
    if exists (select 1 from public.orders o
               where uid in (o.customer_id, o.shop_id)
                 and o.status in ('pending', 'accepted', 'preparing', 'ready')) then
        return 'has_pending_orders';
    end if;
    insert into private.account_deletions (user_id, requested_at, delete_after)
    values (uid, now(), now() + interval '30 days')
    on conflict (user_id) do update set requested_at = excluded.requested_at,
                                        delete_after = excluded.delete_after;
    return 'ok';
end
$$;

-- true when a scheduled deletion of the caller's account was withdrawn. Any session of the
-- account counts as signing in again.
create function public.cancel_account_deletion() returns boolean
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    if auth.uid() is null then
        raise exception 'unauthorized';
    end if;
    delete from private.account_deletions where user_id = auth.uid();
    return found;
end
$$;

-- Deletes the accounts whose 30 days are over, with everything they own (the foreign keys
-- cascade from auth.users), and the ratings given to them or to their shop's orders. Answers
-- how many went.
create function private.purge_deleted_accounts() returns integer
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    due uuid[];
begin
    select coalesce(array_agg(d.user_id), '{}') into due
      from private.account_deletions d
     where d.delete_after <= now();
    delete from private.ratings r
     where (r.kind in ('shop', 'customer') and r.target_id = any (due))
        or (r.kind = 'order'
            and r.target_id in (select o.id from public.orders o where o.shop_id = any (due)));
    delete from auth.users a where a.id = any (due);
    return cardinality(due);
end
$$;

revoke execute on function public.request_account_deletion(text), public.cancel_account_deletion(),
    private.purge_deleted_accounts() from public;
grant execute on function public.request_account_deletion(text), public.cancel_account_deletion()
    to authenticated;
-- The gateway's platform connection runs the purge.
grant usage on schema private to service_role;
grant execute on function private.purge_deleted_accounts() to service_role;
