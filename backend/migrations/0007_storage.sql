-- Storage: four public buckets of images up to 5 MiB. Everyone reads through public addresses;
-- uploads (with overwrite) are allowed only under the uploader's own path prefix. Clients never
-- delete objects.

insert into storage.buckets (id, name, public, file_size_limit, allowed_mime_types)
values ('profile-photos', 'profile-photos', true, 5242880, array['image/jpeg', 'image/png', 'image/webp']),
       ('payment-receipts', 'payment-receipts', true, 5242880, array['image/jpeg', 'image/png', 'image/webp']),
       ('message-images', 'message-images', true, 5242880, array['image/jpeg', 'image/png', 'image/webp']),
       ('product-images', 'product-images', true, 5242880, array['image/jpeg', 'image/png', 'image/webp'])
on conflict (id) do update
    set public = excluded.public,
        file_size_limit = excluded.file_size_limit,
        allowed_mime_types = excluded.allowed_mime_types;

-- May the caller write the object p_name of bucket p_bucket? Paths by bucket:
--   profile-photos    shops/<me>/<file>, users/<me>/<file>, feedback/<me>/<file>
--   payment-receipts  customers/<me>/receipts/<file>, shops/<me>/expenses/<file>
--   product-images    shops/<me>/products/<file>
--   message-images    <shop>/<customer>/<file>, me one of the two and the pair an active membership
create function private.caller_may_write_object(p_bucket text, p_name text) returns boolean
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
grant execute on function private.caller_may_write_object(text, text) to authenticated;

grant select, insert, update on storage.objects to authenticated;

create policy korvani_objects_select on storage.objects for select to authenticated
    using (private.caller_may_write_object(bucket_id, name));
create policy korvani_objects_insert on storage.objects for insert to authenticated
    with check (private.caller_may_write_object(bucket_id, name));
create policy korvani_objects_update on storage.objects for update to authenticated
    using (private.caller_may_write_object(bucket_id, name))
    with check (private.caller_may_write_object(bucket_id, name));
