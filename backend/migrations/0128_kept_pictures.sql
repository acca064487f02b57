-- A picture that a record of the other side shows is not replaced.
--
-- Uploads overwrite (upsert, or PUT) under the uploader's own folders, and for chat pictures under
-- either party's: a customer replaced the receipt of an order the shop had accepted (the shop's
-- record then showed the new picture), and either side of a conversation replaced the other's chat
-- picture, becoming its owner. Now, whatever the bucket:
-- - an existing object is replaced only by its owner (the account that wrote it);
-- - an object is written (created or replaced) only while no kept record shows it: a message, an
--   order line, a feedback note, or a receipt that can no longer change (decided, or its order's:
--   once the order no longer waits for it, as the receipt's own row from 0120). A receipt still
--   open may be sent again over its picture, as its row may be edited;
-- - a staff session does not replace the shop's photo or its owner's, which it may not change.
-- New pictures keep their own new names, as the app writes them, and are not concerned.
-- Clients still delete nothing (no delete rule).

-- The object a public address of this storage names, as '<bucket>/<name>', read as the storage
-- service and the clients read it: the path percent-decoded, empty and '.' segments dropped and a
-- '..' taking back the segment before. Null when the address names no object.
create function private.addressed_object(p_url text) returns text
language plpgsql immutable strict parallel safe
set search_path = ''
as $$
declare
    path text := substring(p_url from '^https?://[^/?#[:space:]]+(/[^?#]*)');
    kept text[] := '{}';
    seg text;
begin
    if path is null then
        return null;
    end if;
    if strpos(path, '%') > 0 then
        begin
            path := convert_from(
                (select string_agg(case when t.m[1] ~ '^%[0-9A-Fa-f]{2}$' then decode(substr(t.m[1], 2), 'hex')
                                        else convert_to(t.m[1], 'UTF8') end, ''::bytea order by t.n)
                   from regexp_matches(path, '%[0-9A-Fa-f]{2}|[^%]+|%', 'g') with ordinality as t(m, n)),
                'UTF8');
        exception when others then
            return null; -- not text once decoded: the storage refuses such a name
        end;
    end if;
    foreach seg in array string_to_array(path, '/') loop
        if seg = '..' then
            kept := kept[1:greatest(coalesce(array_length(kept, 1), 0) - 1, 0)];
        elsif seg not in ('', '.') then
            kept := kept || seg;
        end if;
    end loop;
    if coalesce(array_length(kept, 1), 0) < 6
       or kept[1:4] is distinct from array['storage', 'v1', 'object', 'public'] then
        return null;
    end if;
    return array_to_string(kept[5:], '/');
end
$$;

create index messages_image_object_idx on public.messages (private.addressed_object(image_url))
    where image_url is not null;
create index order_items_photo_object_idx on public.order_items (private.addressed_object(photo_url))
    where photo_url is not null;
create index user_feedback_image_object_idx on public.user_feedback (private.addressed_object(image_url))
    where image_url is not null;
create index payment_proofs_image_object_idx on public.payment_proofs (private.addressed_object(image_url));

-- Whether a record the other side relies on shows the object p_name of p_bucket.
create function private.object_kept(p_bucket text, p_name text) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select exists (select 1 from public.messages m
                    where m.image_url is not null
                      and private.addressed_object(m.image_url) = p_bucket || '/' || p_name)
        or exists (select 1 from public.order_items i
                    where i.photo_url is not null
                      and private.addressed_object(i.photo_url) = p_bucket || '/' || p_name)
        or exists (select 1 from public.user_feedback f
                    where f.image_url is not null
                      and private.addressed_object(f.image_url) = p_bucket || '/' || p_name)
        -- A receipt stays open while its row may still be edited (the update rule and 0120).
        or exists (select 1 from public.payment_proofs pp
                    where private.addressed_object(pp.image_url) = p_bucket || '/' || p_name
                      and not (pp.status = 'pending'
                               and (pp.type <> 'order' or pp.order_id is null
                                    or exists (select 1 from public.orders o
                                                where o.id = pp.order_id and o.status = 'pending'
                                                  and o.awaiting_proof))));
$$;

-- May the caller replace the existing object p_name of p_bucket, owned by p_owner?
create function private.caller_may_replace_object(p_bucket text, p_name text, p_owner uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select p_owner is not distinct from auth.uid()
       and private.caller_may_write_object(p_bucket, p_name)
       and not (p_bucket = 'profile-photos' and split_part(p_name, '/', 1) in ('shops', 'users')
                and private.is_staff_session())
       and not private.object_kept(p_bucket, p_name);
$$;

-- The indexes call the address reader for whoever writes those tables; it reads nothing.
grant execute on function private.addressed_object(text) to public;
revoke execute on function private.object_kept(text, text), private.caller_may_replace_object(text, text, uuid)
    from public;
grant execute on function private.object_kept(text, text), private.caller_may_replace_object(text, text, uuid)
    to authenticated;

alter policy korvani_objects_insert on storage.objects
    with check (private.caller_may_write_object(bucket_id, name) and not private.object_kept(bucket_id, name));
alter policy korvani_objects_update on storage.objects
    using (private.caller_may_replace_object(bucket_id, name, owner))
    with check (private.caller_may_write_object(bucket_id, name));
