-- A stored picture address names this backend's own storage.
--
-- The address rules checked the path alone: a receipt or a chat picture could name any host with a
-- path that looks like this storage's, and its owner could then serve another picture at it (and
-- see who looked). The kept-picture rules, which compare addresses without their host, believed
-- they protected an object that was not in this storage. Now:
-- - private.storage_bases holds the public bases this storage is reached by (scheme, host and
--   port: "https://<ref>.supabase.co" on a hosted project, "http://127.0.0.1:54321" locally; whoever
--   deploys sets them). A picture address written by a client, directly or through a procedure it
--   calls, must start with one of them followed by /storage/v1/object/public/<bucket>/; anything
--   else is refused with invalid_url. With no base set, every such address is refused.
-- - Only an address of this storage shows a kept object.
-- Rows stored before keep their text: one naming another host is no longer taken for an object of
-- this storage, and a change to its address must name this storage.

create table private.storage_bases (
    base text primary key check (base ~ '^https?://[^/?#@[:space:]]+$')
);
revoke all on private.storage_bases from public;

-- Whether p_url is the public address of an object of this storage.
create function private.is_own_storage_address(p_url text) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select p_url ~ ('^https?://[^/?#[:space:]]+/storage/v1/object/public/'
                    '(profile-photos|payment-receipts|message-images|product-images)/[^?#[:space:]]+$')
       and exists (select 1 from private.storage_bases b
                    where lower(left(p_url, length(b.base) + 1)) = lower(b.base) || '/');
$$;

-- Picture addresses a client writes (the columns are the trigger's arguments), whether through the
-- API or a procedure it called. The platform's, the service role's and the seed's own writes pass.
create function private.check_picture_addresses() returns trigger
language plpgsql
set search_path = ''
as $$
declare
    row_json jsonb := to_jsonb(new);
    old_json jsonb := case when tg_op = 'UPDATE' then to_jsonb(old) else '{}'::jsonb end;
    col text;
begin
    if not (private.is_api_caller() or auth.uid() is not null) then
        return new;
    end if;
    -- Only what this write changes is judged, so older rows stay editable.
    foreach col in array tg_argv loop
        if row_json -> col is distinct from old_json -> col
           and coalesce(row_json ->> col, '') <> ''
           and not private.is_own_storage_address(row_json ->> col) then
            raise exception 'invalid_url' using errcode = 'KR001';
        end if;
    end loop;
    return new;
end
$$;

create trigger check_picture_addresses before insert or update on public.users
    for each row execute function private.check_picture_addresses('photo_url');
create trigger check_picture_addresses before insert or update on public.shops
    for each row execute function private.check_picture_addresses('photo_url');
create trigger check_picture_addresses before insert or update on public.products
    for each row execute function private.check_picture_addresses('photo_url');
create trigger check_picture_addresses before insert or update on public.messages
    for each row execute function private.check_picture_addresses('image_url');
create trigger check_picture_addresses before insert or update on public.payment_proofs
    for each row execute function private.check_picture_addresses('image_url');
create trigger check_picture_addresses before insert or update on public.shop_expenses
    for each row execute function private.check_picture_addresses('receipt_url');
create trigger check_picture_addresses before insert or update on public.user_feedback
    for each row execute function private.check_picture_addresses('image_url');

-- Whether a record the other side relies on shows the object p_name of p_bucket of this storage.
create or replace function private.object_kept(p_bucket text, p_name text) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select exists (select 1 from public.messages m
                    where m.image_url is not null
                      and private.addressed_object(m.image_url) = p_bucket || '/' || p_name
                      and private.is_own_storage_address(m.image_url))
        or exists (select 1 from public.order_items i
                    where i.photo_url is not null
                      and private.addressed_object(i.photo_url) = p_bucket || '/' || p_name
                      and private.is_own_storage_address(i.photo_url))
        or exists (select 1 from public.user_feedback f
                    where f.image_url is not null
                      and private.addressed_object(f.image_url) = p_bucket || '/' || p_name
                      and private.is_own_storage_address(f.image_url))
        -- A receipt stays open while its row may still be edited (its update rule).
        or exists (select 1 from public.payment_proofs pp
                    where private.addressed_object(pp.image_url) = p_bucket || '/' || p_name
                      and private.is_own_storage_address(pp.image_url)
                      and not (pp.status = 'pending'
                               and (pp.type <> 'order' or pp.order_id is null
                                    or exists (select 1 from public.orders o
                                                where o.id = pp.order_id and o.status = 'pending'
                                                  and o.awaiting_proof))));
$$;

revoke execute on function private.is_own_storage_address(text), private.check_picture_addresses()
    from public;
grant execute on function private.is_own_storage_address(text) to authenticated;
