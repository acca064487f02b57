-- A purged account writes nothing, and the pictures only its own rows showed go with it.
--
-- An access token outlives the account it names until it expires: after the purge it still passed
-- the storage rules (they looked at the token's id and path alone) and uploaded into the account's
-- folders, and the account's profile photo stayed public. Now:
-- - the storage rules want an existing account, as the procedures do (the hosted storage runs the
--   same rules);
-- - the purge lists the objects that the rows going with its account showed (profile photo, shop
--   photo, its products' and expense receipts' pictures, its conversations',
--   receipts' and feedback notes' pictures) and that the account itself wrote, keeps those a
--   record of someone else still shows (a message, an order line, a feedback note, a receipt that
--   can no longer change), and queues the rest in
--   private.storage_removals; whoever runs the storage takes the queue and removes them (the
--   gateway right after each purge).

create or replace function private.caller_may_write_object(p_bucket text, p_name text) returns boolean
language plpgsql stable security definer
set search_path = ''
as $$
declare
    me constant text := auth.uid()::text;
    seg text[] := string_to_array(p_name, '/');
    n integer := coalesce(array_length(string_to_array(p_name, '/'), 1), 0);
begin
    if me is null or p_name is null or p_name ~ '(^|/)\.\.?(/|$)' or p_name like '%//%'
       or seg[n] is null or seg[n] = '' then
        return false;
    end if;
    -- A token outlives its account: a purged account's token writes nothing.
    if not exists (select 1 from public.users u where u.id = auth.uid()) or private.caller_banned() then
        return false;
    end if;
    case p_bucket
    when 'profile-photos' then
        return n = 3 and seg[1] in ('shops', 'users', 'feedback') and seg[2] = me;
    when 'payment-receipts' then
        return n = 4 and seg[2] = me
           and ((seg[1] = 'customers' and seg[3] = 'receipts') or (seg[1] = 'shops' and seg[3] = 'expenses'));
    when 'product-images' then
        return n = 4 and seg[1] = 'shops' and seg[2] = me and seg[3] = 'products';
    when 'message-images' then
        return n = 3 and me in (seg[1], seg[2]) and exists (
            select 1 from public.shop_customers sc
            where sc.shop_id = private.try_uuid(seg[1]) and sc.customer_id = private.try_uuid(seg[2])
              and sc.is_active);
    else
        return false;
    end case;
end
$$;

-- Objects the purge found no longer shown by anyone, waiting for the storage to remove them.
create table private.storage_removals (
    bucket_id  text not null,
    name       text not null,
    queued_at  timestamptz not null default now(),
    primary key (bucket_id, name)
);
revoke all on private.storage_removals from public;

CREATE OR REPLACE FUNCTION private.purge_deleted_accounts()
 RETURNS integer
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    due uuid[];
    shown text[];
begin
    perform private.forget_request_keys();
    perform private.cancel_lapsed_orders();
    -- Locked, so a debt written meanwhile (which withdraws the schedule) waits for the purge.
    perform 1 from private.account_deletions d where d.delete_after <= now() for update;
    select coalesce(array_agg(d.user_id), '{}') into due
      from private.account_deletions d
     where d.delete_after <= now() and not private.account_has_open_business(d.user_id);
    if cardinality(due) = 0 then
        return 0;
    end if;
    -- The pictures the going rows show, among the objects the going accounts wrote.
    select coalesce(array_agg(o.bucket_id || '/' || o.name), '{}') into shown
      from storage.objects o
     where o.owner = any (due)
       and o.bucket_id || '/' || o.name in (
               select private.addressed_object(u.photo_url) from public.users u where u.id = any (due)
               union all
               select private.addressed_object(s.photo_url) from public.shops s where s.id = any (due)
               union all
               select private.addressed_object(p.photo_url) from public.products p where p.shop_id = any (due)
               union all
               select private.addressed_object(e.receipt_url) from public.shop_expenses e
                where e.shop_id = any (due)
               union all
               select private.addressed_object(m.image_url) from public.messages m
                where m.shop_id = any (due) or m.customer_id = any (due) or m.sender_id = any (due)
               union all
               select private.addressed_object(pp.image_url) from public.payment_proofs pp
                where pp.shop_id = any (due) or pp.customer_id = any (due)
               union all
               select private.addressed_object(f.image_url) from public.user_feedback f
                where f.user_id = any (due));
    delete from private.ratings r
     where (r.kind in ('shop', 'customer') and r.target_id = any (due))
        or (r.kind = 'order'
            and r.target_id in (select o.id from public.orders o where o.shop_id = any (due)));
    delete from auth.users a where a.id = any (due);
    -- What someone else's kept record still shows stays.
    insert into private.storage_removals (bucket_id, name)
    select split_part(x.obj, '/', 1), substr(x.obj, strpos(x.obj, '/') + 1)
      from unnest(shown) as x(obj)
     where not private.object_kept(split_part(x.obj, '/', 1), substr(x.obj, strpos(x.obj, '/') + 1))
    on conflict do nothing;
    return cardinality(due);
end
$function$;

-- Takes up to p_limit queued objects: their rows leave storage.objects here, and the caller removes
-- their bytes. Answers the objects taken.
create function private.take_storage_removals(p_limit integer) returns table (bucket_id text, name text)
language sql volatile security definer
set search_path = ''
as $$
    with taken as (
        delete from private.storage_removals r
         where (r.bucket_id, r.name) in (select q.bucket_id, q.name from private.storage_removals q
                                          order by q.queued_at limit greatest(p_limit, 0)
                                          for update skip locked)
        returning r.bucket_id, r.name
    ), gone as (
        delete from storage.objects o using taken t
         where o.bucket_id = t.bucket_id and o.name = t.name
        returning o.bucket_id, o.name
    )
    select t.bucket_id, t.name from taken t;
$$;

revoke execute on function private.take_storage_removals(integer) from public;
grant execute on function private.take_storage_removals(integer) to service_role;
