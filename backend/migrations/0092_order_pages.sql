-- The shop's orders read by what is live and by pages of history, so a shop with years of orders
-- reads as much as a new one. The live read takes the orders in progress and those created since
-- the start of the shop's day; the history is read newest created first in pages keyed by
-- (created_at, id), each page an index range scan that starts where the last one ended. The
-- figures over whole periods are summed here instead of over rows sent to the app.

create index orders_shop_history_idx on public.orders (shop_id, created_at desc, id desc)
    include (total)
    where status in ('completed', 'cancelled', 'withdrawn');

create index orders_shop_live_idx on public.orders (shop_id, created_at desc, id desc)
    where not is_archived and status in ('pending', 'accepted', 'preparing', 'ready');

-- The total of the caller's completed orders created in [p_start, p_end], both included as the
-- history's period is; an absent bound leaves that side open. Text, so the sum reaches the app exactly.
create function public.shop_completed_orders_total(p_start timestamptz default null,
                                                   p_end timestamptz default null)
returns text
language sql stable security definer
set search_path = ''
as $$
    select coalesce(sum(o.total), 0)::text
      from public.orders o
     where o.shop_id = private.shop_caller()
       and o.status = 'completed'
       and (p_start is null or o.created_at >= p_start)
       and (p_end is null or o.created_at <= p_end);
$$;

-- How many of the caller's orders (not archived, or finished) were created in each span
-- [p_starts[i], p_ends[i]), in the spans' order.
create function public.shop_order_counts(p_starts timestamptz[], p_ends timestamptz[])
returns integer[]
language plpgsql stable security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    counts integer[] := '{}';
    n integer;
begin
    if p_starts is null or p_ends is null or cardinality(p_starts) <> cardinality(p_ends)
       or cardinality(p_starts) > 400 then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    for i in 1 .. cardinality(p_starts) loop
        select count(*) into n
          from public.orders o
         where o.shop_id = shop
           and o.created_at >= p_starts[i] and o.created_at < p_ends[i]
           and (not o.is_archived or o.status in ('completed', 'cancelled', 'withdrawn'));
        counts := counts || n;
    end loop;
    return counts;
end
$$;

revoke execute on function public.shop_completed_orders_total(timestamptz, timestamptz),
    public.shop_order_counts(timestamptz[], timestamptz[]) from public;
grant execute on function public.shop_completed_orders_total(timestamptz, timestamptz),
    public.shop_order_counts(timestamptz[], timestamptz[]) to authenticated;
