-- What the shop's bottom bar and dashboard count, read from the database instead of from the live
-- lists, so that signing in reads none of those lists (a shop of thousands of clients, products and
-- orders in progress held them all from the first frame on).

-- The caller's own counts:
-- - its active clients, those whose credit book owes, those whose book is settled, and what they owe
--   (from the kept per-client figures);
-- - repayment proofs waiting for a decision, and those of them sent after p_debts_seen;
-- - orders waiting for acceptance sent after p_orders_seen (none seen: every one);
-- - the stock's value at cost, and the products in stock whose expiry falls in
--   [p_today, p_today + 7 days] (p_today is the shop's own day).
create function public.shop_live_counters(p_today date, p_orders_seen timestamptz,
                                          p_debts_seen timestamptz)
returns json
language plpgsql stable security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    clients json;
    proofs json;
    stock json;
begin
    if p_today is null then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    select json_build_object(
               'clients', count(*),
               'in_debt', count(*) filter (where f.entries > 0 and f.owed - f.repaid > 0),
               'settled', count(*) filter (where f.entries > 0 and f.owed - f.repaid <= 0),
               'owed', coalesce(sum(greatest(f.owed - f.repaid, 0)) filter (where f.entries > 0), 0))
      into clients
      from public.shop_customers c
      left join private.shop_client_figures f on f.shop_id = c.shop_id and f.customer_id = c.customer_id
     where c.shop_id = shop and c.is_active;

    select json_build_object(
               'repayments', count(*),
               'new_repayments', count(*) filter (where p.created_at > coalesce(p_debts_seen, '-infinity')))
      into proofs
      from public.payment_proofs p
     where p.shop_id = shop and p.status = 'pending' and p.type <> 'order';

    select json_build_object(
               'stock_value', coalesce(sum(p.stock * p.capital_cost) filter (where p.stock > 0), 0),
               'expiring', count(*) filter (where p.stock > 0 and p.expiry_date between p_today and p_today + 7))
      into stock
      from public.products p
     where p.shop_id = shop;

    return json_build_object(
        'clients', clients, 'proofs', proofs, 'stock', stock,
        -- The orders the shop sees: not those waiting for their receipt.
        'new_orders', (select count(*) from public.orders o
                        where o.shop_id = shop and not o.is_archived and not o.awaiting_proof
                          and o.status = 'pending'
                          and o.created_at > coalesce(p_orders_seen, '-infinity')));
end
$$;

-- How many of the caller's active clients joined in each span [p_starts[i], p_ends[i]), in the
-- spans' order: the dashboard's chart of new clients.
create function public.shop_joined_counts(p_starts timestamptz[], p_ends timestamptz[])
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
        counts := counts || (select count(*)::integer from public.shop_customers c
                              where c.shop_id = shop and c.is_active
                                and c.joined_at >= p_starts[i] and c.joined_at < p_ends[i]);
    end loop;
    return counts;
end
$$;

-- The expiring products the dashboard's sheet lists, soonest first, without reading the catalogue.
create index products_shop_expiry_idx on public.products (shop_id, expiry_date) where expiry_date is not null;
create index shop_customers_shop_joined_idx on public.shop_customers (shop_id, joined_at) where is_active;

revoke execute on function public.shop_live_counters(date, timestamptz, timestamptz),
    public.shop_joined_counts(timestamptz[], timestamptz[]) from public;
grant execute on function public.shop_live_counters(date, timestamptz, timestamptz),
    public.shop_joined_counts(timestamptz[], timestamptz[]) to authenticated;
