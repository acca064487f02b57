-- The clients list, opened again on the clients it holds, reads their sightings before it draws a
-- red dot. Reading every client's last sighting cost as much as reading the clients again (5,000
-- embedded rows), and only a sighting of the last minutes can turn a dot green: the shop asks for
-- its active clients seen since a time, and gets those alone.
create function public.shop_clients_seen_since(p_since timestamptz)
returns table (customer_id uuid, last_seen timestamptz)
language plpgsql stable security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
begin
    if p_since is null then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    return query
        select c.customer_id, u.last_seen
          from public.shop_customers c
          join public.users u on u.id = c.customer_id
         where c.shop_id = shop and c.is_active and u.last_seen >= p_since;
end
$$;

revoke execute on function public.shop_clients_seen_since(timestamptz) from public;
grant execute on function public.shop_clients_seen_since(timestamptz) to authenticated;
