-- Small predicates the row rules share. They run as their owner so that one rule does not
-- recurse through another table's rules, and each answers only about the caller itself.

grant usage on schema private to anon, authenticated;

-- Staff sessions carry mode "staff" in the token's app_metadata, set by the sign-in function.
create function private.is_staff_session() returns boolean
language sql stable
set search_path = ''
as $$
    select coalesce(auth.jwt() -> 'app_metadata' ->> 'mode', '') = 'staff';
$$;

create function private.caller_banned() returns boolean
language sql stable security definer
set search_path = ''
as $$
    select exists (
        select 1 from public.users u
        where u.id = auth.uid()
          and u.is_banned
          and (u.banned_until is null or u.banned_until > now()));
$$;

create function private.caller_role() returns text
language sql stable security definer
set search_path = ''
as $$
    select u.role from public.users u where u.id = auth.uid();
$$;

-- The caller is a customer of p_shop (active only when asked).
create function private.caller_member_of(p_shop uuid, p_active_only boolean) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select exists (
        select 1 from public.shop_customers sc
        where sc.shop_id = p_shop and sc.customer_id = auth.uid()
          and (sc.is_active or not p_active_only));
$$;

-- p_customer is a customer of the caller's shop (active only when asked).
create function private.caller_has_member(p_customer uuid, p_active_only boolean) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select exists (
        select 1 from public.shop_customers sc
        where sc.shop_id = auth.uid() and sc.customer_id = p_customer
          and (sc.is_active or not p_active_only));
$$;

-- Other accounts the caller may see the public columns of: customers the caller's shop deals
-- with, and the owners of shops the caller is or was a customer of.
create function private.caller_related_to(p_user uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select p_user = auth.uid()
        or exists (select 1 from public.shop_customers sc
                   where (sc.shop_id = auth.uid() and sc.customer_id = p_user)
                      or (sc.customer_id = auth.uid() and sc.shop_id = p_user))
        or exists (select 1 from public.orders o
                   where (o.shop_id = auth.uid() and o.customer_id = p_user)
                      or (o.customer_id = auth.uid() and o.shop_id = p_user))
        or exists (select 1 from public.payment_proofs pp
                   where pp.shop_id = auth.uid() and pp.customer_id = p_user)
        or exists (select 1 from public.messages m
                   where m.shop_id = auth.uid() and m.customer_id = p_user)
        or exists (select 1 from public.credit_requests cr
                   where cr.shop_id = auth.uid() and cr.customer_id = p_user);
$$;

-- A shop the caller owns, is or was a customer of, or has ordered from.
create function private.caller_sees_shop(p_shop uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select p_shop = auth.uid()
        or exists (select 1 from public.shop_customers sc
                   where sc.shop_id = p_shop and sc.customer_id = auth.uid())
        or exists (select 1 from public.orders o
                   where o.shop_id = p_shop and o.customer_id = auth.uid());
$$;

-- Text that may or may not be a uuid (object paths, client data); null when it is not.
create function private.try_uuid(p_text text) returns uuid
language plpgsql immutable
set search_path = ''
as $$
begin
    return p_text::uuid;
exception when invalid_text_representation then
    return null;
end
$$;

grant execute on function
    private.is_staff_session(), private.caller_banned(), private.caller_role(),
    private.caller_member_of(uuid, boolean), private.caller_has_member(uuid, boolean),
    private.caller_related_to(uuid), private.caller_sees_shop(uuid), private.try_uuid(text)
to anon, authenticated;
