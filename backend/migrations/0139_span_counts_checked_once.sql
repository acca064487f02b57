-- The per-span counts (orders, clients joined) check the spans they are given in one place.

-- As many ends as starts, none missing, at most 400 spans; else invalid_data.
create function private.check_spans(p_starts timestamptz[], p_ends timestamptz[])
returns void
language plpgsql immutable
set search_path = ''
as $$
begin
    if p_starts is null or p_ends is null or cardinality(p_starts) <> cardinality(p_ends)
       or cardinality(p_starts) > 400 or array_position(p_starts, null) is not null
       or array_position(p_ends, null) is not null then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
end
$$;
revoke execute on function private.check_spans(timestamptz[], timestamptz[]) from public;

create or replace function public.shop_order_counts(p_starts timestamptz[], p_ends timestamptz[])
returns integer[]
language plpgsql stable security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    counts integer[] := '{}';
begin
    perform private.check_spans(p_starts, p_ends);
    for i in 1 .. coalesce(cardinality(p_starts), 0) loop
        counts := counts || private.order_count_between(shop, p_starts[i], p_ends[i]);
    end loop;
    return counts;
end
$$;

create or replace function public.shop_joined_counts(p_starts timestamptz[], p_ends timestamptz[])
returns integer[]
language plpgsql stable security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    counts integer[] := '{}';
begin
    perform private.check_spans(p_starts, p_ends);
    for i in 1 .. coalesce(cardinality(p_starts), 0) loop
        counts := counts || (select count(*)::integer from public.shop_customers c
                              where c.shop_id = shop and c.is_active
                                and c.joined_at >= p_starts[i] and c.joined_at < p_ends[i]);
    end loop;
    return counts;
end
$$;
