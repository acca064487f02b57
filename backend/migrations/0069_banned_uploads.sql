-- A banned account uploads nothing: the storage rules refuse its writes as they refuse a path
-- outside its own folders.

-- May the caller write the object p_name of bucket p_bucket? Paths by bucket:
--   profile-photos    shops/<me>/<file>, users/<me>/<file>, feedback/<me>/<file>
--   payment-receipts  customers/<me>/receipts/<file>, shops/<me>/expenses/<file>
--   product-images    shops/<me>/products/<file>
--   message-images    <shop>/<customer>/<file>, me one of the two and the pair an active membership
create or replace function private.caller_may_write_object(p_bucket text, p_name text) returns boolean
language plpgsql stable security definer
set search_path = ''
as $$
declare
    me constant text := auth.uid()::text;
    seg text[] := string_to_array(p_name, '/');
    n integer := coalesce(array_length(string_to_array(p_name, '/'), 1), 0);
begin
    if me is null or private.caller_banned() or p_name is null or p_name ~ '(^|/)\.\.?(/|$)' or p_name like '%//%'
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
