-- The shop's order figures over periods, kept per day as orders change, so a period's total or
-- count costs the same whatever the history's length: the whole days of a period are read from
-- the day rows, and only the rows of its partial first and last days from the orders. Days are UTC
-- days; a caller's local day is a span of instants that may cut two of them.

create table private.shop_order_days (
    -- No reference to the shop: a shop deleted with its orders leaves rows nobody reads, rather
    -- than a cascade whose order against the orders' own deletion is not fixed.
    shop_id         uuid not null,
    day             date not null,
    -- The sum of the totals of the day's completed orders.
    completed_total numeric not null default 0,
    -- The day's orders that are not archived or are finished (those the dashboard counts).
    counted         integer not null default 0,
    primary key (shop_id, day)
);
revoke all on private.shop_order_days from public;

-- One order's part in its day's figures.
create function private.order_day_add(p_order public.orders, p_sign integer)
returns void
language sql
set search_path = ''
as $$
    insert into private.shop_order_days as d (shop_id, day, completed_total, counted)
    values (p_order.shop_id, (p_order.created_at at time zone 'UTC')::date,
            p_sign * case when p_order.status = 'completed' then p_order.total else 0 end,
            p_sign * case when not p_order.is_archived
                               or p_order.status in ('completed', 'cancelled', 'withdrawn') then 1 else 0 end)
    on conflict (shop_id, day) do update
        set completed_total = d.completed_total + excluded.completed_total,
            counted = d.counted + excluded.counted;
$$;

create function private.orders_keep_day_figures()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.created_at = new.created_at
       and old.status = new.status and old.total = new.total and old.is_archived = new.is_archived then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.order_day_add(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.order_day_add(new, 1);
    end if;
    return null;
end
$$;

create trigger orders_keep_day_figures after insert or update or delete on public.orders
    for each row execute function private.orders_keep_day_figures();

insert into private.shop_order_days (shop_id, day, completed_total, counted)
select shop_id, (created_at at time zone 'UTC')::date,
       coalesce(sum(total) filter (where status = 'completed'), 0),
       count(*) filter (where not is_archived or status in ('completed', 'cancelled', 'withdrawn'))
  from public.orders
 group by 1, 2;

revoke execute on function private.order_day_add(public.orders, integer),
    private.orders_keep_day_figures() from public;

-- The first UTC midnight at or after the instant, and the last at or before it; an absent instant
-- gives the open end.
create function private.day_start_after(p_at timestamptz) returns timestamptz
language sql immutable
set search_path = ''
as $$
    select case when p_at is null then '-infinity'::timestamptz
                when date_trunc('day', p_at at time zone 'UTC') = p_at at time zone 'UTC' then p_at
                else (date_trunc('day', p_at at time zone 'UTC') + interval '1 day') at time zone 'UTC' end;
$$;

create function private.day_start_before(p_at timestamptz) returns timestamptz
language sql immutable
set search_path = ''
as $$
    select case when p_at is null then 'infinity'::timestamptz
                else date_trunc('day', p_at at time zone 'UTC') at time zone 'UTC' end;
$$;

-- The shop's completed total over [p_start, p_end], both included; an absent bound is open.
create function private.completed_total_between(shop uuid, p_start timestamptz, p_end timestamptz)
returns numeric
language plpgsql stable
set search_path = ''
as $$
declare
    first_day timestamptz := private.day_start_after(p_start);
    last_day timestamptz := private.day_start_before(p_end);
    total numeric;
begin
    if first_day >= last_day then
        select coalesce(sum(o.total), 0) into total
          from public.orders o
         where o.shop_id = shop and o.status = 'completed'
           and (p_start is null or o.created_at >= p_start) and (p_end is null or o.created_at <= p_end);
        return total;
    end if;
    select coalesce(sum(d.completed_total), 0) into total
      from private.shop_order_days d
     where d.shop_id = shop
       and (p_start is null or d.day >= (first_day at time zone 'UTC')::date)
       and (p_end is null or d.day < (last_day at time zone 'UTC')::date);
    return total + (select coalesce(sum(o.total), 0)
                      from public.orders o
                     where o.shop_id = shop and o.status = 'completed'
                       and ((o.created_at >= p_start and o.created_at < first_day)
                            or (o.created_at >= last_day and o.created_at <= p_end)));
end
$$;

-- How many of the shop's counted orders were created in [p_start, p_end).
create function private.order_count_between(shop uuid, p_start timestamptz, p_end timestamptz)
returns integer
language plpgsql stable
set search_path = ''
as $$
declare
    first_day timestamptz := private.day_start_after(p_start);
    last_day timestamptz := private.day_start_before(p_end);
    n integer;
begin
    if first_day >= last_day then
        select count(*) into n
          from public.orders o
         where o.shop_id = shop and o.created_at >= p_start and o.created_at < p_end
           and (not o.is_archived or o.status in ('completed', 'cancelled', 'withdrawn'));
        return n;
    end if;
    select coalesce(sum(d.counted), 0) into n
      from private.shop_order_days d
     where d.shop_id = shop and d.day >= (first_day at time zone 'UTC')::date
       and d.day < (last_day at time zone 'UTC')::date;
    return n + (select count(*)
                  from public.orders o
                 where o.shop_id = shop
                   and ((o.created_at >= p_start and o.created_at < first_day)
                        or (o.created_at >= last_day and o.created_at < p_end))
                   and (not o.is_archived or o.status in ('completed', 'cancelled', 'withdrawn')));
end
$$;

revoke execute on function private.day_start_after(timestamptz), private.day_start_before(timestamptz),
    private.completed_total_between(uuid, timestamptz, timestamptz),
    private.order_count_between(uuid, timestamptz, timestamptz) from public;

-- The caller's completed total over [p_start, p_end], both included as the history's period is.
-- Text, so the sum reaches the app exactly.
create function public.shop_completed_orders_total(p_start timestamptz default null,
                                                   p_end timestamptz default null)
returns text
language sql stable security definer
set search_path = ''
as $$
    select private.completed_total_between(private.shop_caller(), p_start, p_end)::text;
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
begin
    if p_starts is null or p_ends is null or cardinality(p_starts) <> cardinality(p_ends)
       or cardinality(p_starts) > 400 or array_position(p_starts, null) is not null
       or array_position(p_ends, null) is not null then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    for i in 1 .. coalesce(cardinality(p_starts), 0) loop
        counts := counts || private.order_count_between(shop, p_starts[i], p_ends[i]);
    end loop;
    return counts;
end
$$;

revoke execute on function public.shop_completed_orders_total(timestamptz, timestamptz),
    public.shop_order_counts(timestamptz[], timestamptz[]) from public;
grant execute on function public.shop_completed_orders_total(timestamptz, timestamptz),
    public.shop_order_counts(timestamptz[], timestamptz[]) to authenticated;
