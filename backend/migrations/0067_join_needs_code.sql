-- Joining a shop, by its code or by scanning it, needs the shop's current invitation code: the
-- shop's id alone no longer lets a removed customer back in. A wrong or missing code is refused
-- as the preview refuses one (invalid_code).
drop function public.join_or_rejoin_shop(uuid, text);

-- Makes or reactivates the caller's membership. The pair's unique index settles concurrent
-- joins into one row; an active membership is left as it is.
create function public.join_or_rejoin_shop(p_shop_id uuid, p_via text, p_code text default null) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    perform private.require_customer();
    if p_via is null or p_via not in ('qr', 'code') then
        raise exception 'invalid_data';
    end if;
    if not exists (select 1 from public.shops s where s.id = p_shop_id) then
        raise exception 'shop_unavailable';
    end if;
    if not exists (select 1 from public.shops s
                    where s.id = p_shop_id and s.invite_code = upper(btrim(coalesce(p_code, '')))) then
        raise exception 'invalid_code';
    end if;
    insert into public.shop_customers as sc (shop_id, customer_id, joined_via)
    values (p_shop_id, auth.uid(), p_via)
    on conflict (shop_id, customer_id) do update
        set is_active = true, joined_via = excluded.joined_via, joined_at = now()
        where not sc.is_active;
end
$$;

revoke execute on function public.join_or_rejoin_shop(uuid, text, text) from public;
grant execute on function public.join_or_rejoin_shop(uuid, text, text) to authenticated;
