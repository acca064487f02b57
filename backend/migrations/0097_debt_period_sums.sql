-- The debts screen's period figures summed by the database instead of read as raw ledgers: per
-- customer (app client or offline) of the shop with entries from p_start to p_end, both included,
-- what was owed (the positive entries), what was repaid (the negative ones, as a positive amount)
-- and how many entries there were. Run with the caller's rights, so the row rules still decide.

create index debts_shop_created_idx on public.debts (shop_id, created_at);

create function public.shop_debt_period_sums(p_shop_id uuid, p_start timestamptz, p_end timestamptz)
returns json
language sql stable
set search_path = ''
as $$
    select json_build_object(
        'clients', (select coalesce(json_agg(json_build_object(
                                'customer_id', s.customer_id, 'owed', s.owed, 'repaid', s.repaid,
                                'entries', s.entries)), '[]'::json)
                      from (select d.customer_id,
                                   coalesce(sum(d.amount) filter (where d.amount > 0), 0) as owed,
                                   coalesce(-sum(d.amount) filter (where d.amount < 0), 0) as repaid,
                                   count(*) as entries
                              from public.debts d
                             where d.shop_id = p_shop_id and d.created_at between p_start and p_end
                             group by d.customer_id) s),
        'offline', (select coalesce(json_agg(json_build_object(
                                'offline_customer_id', s.offline_customer_id, 'owed', s.owed,
                                'repaid', s.repaid, 'entries', s.entries)), '[]'::json)
                      from (select d.offline_customer_id,
                                   coalesce(sum(d.amount) filter (where d.amount > 0), 0) as owed,
                                   coalesce(-sum(d.amount) filter (where d.amount < 0), 0) as repaid,
                                   count(*) as entries
                              from public.offline_debts d
                             where d.shop_id = p_shop_id and d.created_at between p_start and p_end
                             group by d.offline_customer_id) s));
$$;

revoke execute on function public.shop_debt_period_sums(uuid, timestamptz, timestamptz) from public;
grant execute on function public.shop_debt_period_sums(uuid, timestamptz, timestamptz) to authenticated;
