-- Star ratings, one per rater and rated thing: an order by its customer once completed, a shop by
-- its customers, a customer by the shops he belongs to. Anyone who may see the thing reads its
-- average.

create function private.rating_visible(p_type text, p_id uuid) returns boolean
language sql stable
set search_path = ''
as $$
    select case p_type
               when 'order' then exists (select 1 from public.orders o
                                         where o.id = p_id and auth.uid() in (o.shop_id, o.customer_id))
               when 'shop' then private.caller_sees_shop(p_id)
               when 'customer' then private.caller_related_to(p_id)
               else false
           end;
$$;

create function private.may_rate(p_type text, p_id uuid) returns boolean
language sql stable
set search_path = ''
as $$
    select case p_type
               when 'order' then exists (select 1 from public.orders o
                                         where o.id = p_id and o.customer_id = auth.uid()
                                           and o.status = 'completed')
               when 'shop' then private.caller_member_of(p_id, false)
               when 'customer' then private.caller_has_member(p_id, false)
               else false
           end;
$$;

create function public.get_rating(p_type text, p_id uuid) returns jsonb
language plpgsql stable security definer
set search_path = ''
as $$
begin
    if auth.uid() is null or not private.rating_visible(p_type, p_id) then
        raise exception 'unauthorized';
    end if;
    return (select jsonb_build_object(
                       'avg', coalesce(round(avg(r.stars), 2), 0),
                       'count', count(*),
                       'mine', coalesce(max(r.stars) filter (where r.rater_id = auth.uid()), 0))
              from private.ratings r
             where r.kind = p_type and r.target_id = p_id);
end
$$;

create function public.rate(p_type text, p_id uuid, p_stars integer) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    perform private.require_account_writer(false);
    if p_stars is null or p_stars not between 1 and 5 then
        raise exception 'invalid_input';
    end if;
    if not private.may_rate(p_type, p_id) then
        raise exception 'unauthorized';
    end if;
    insert into private.ratings (rater_id, kind, target_id, stars)
    values (auth.uid(), p_type, p_id, p_stars)
    on conflict (rater_id, kind, target_id) do nothing;
    if not found then
        raise exception 'already_rated';
    end if;
end
$$;

revoke execute on function private.rating_visible(text, uuid), private.may_rate(text, uuid) from public;
revoke execute on function public.get_rating(text, uuid), public.rate(text, uuid, integer) from public;
grant execute on function public.get_rating(text, uuid), public.rate(text, uuid, integer) to authenticated;
