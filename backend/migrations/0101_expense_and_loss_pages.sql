-- The expenses and stock losses screens read their lists a page at a time and their period figures
-- as sums, instead of every record of the shop. A list runs newest day first, then newest
-- recorded, then id (the tie-breaker), after the cursor (p_before_day, p_before_at, p_before_id)
-- when one is given; a period is the days p_from to p_to, both included, none meaning no limit.
-- Figures count archived records too; deleted ones never show. Run with the caller's rights, so
-- the row rules of the two tables still decide.

create index shop_expenses_page_idx
    on public.shop_expenses (shop_id, is_archived, expense_date desc, created_at desc, id desc)
    where not is_deleted;

create index inventory_losses_page_idx
    on public.inventory_losses (shop_id, is_archived, (reason = 'expiry'), loss_date desc,
                                created_at desc, id desc)
    where not is_deleted;

create function public.shop_expenses_page(p_shop_id uuid, p_from date default null, p_to date default null,
                                          p_archived boolean default false,
                                          p_before_day date default null,
                                          p_before_at timestamptz default null,
                                          p_before_id uuid default null,
                                          p_limit integer default 50)
returns json
language sql stable
set search_path = ''
as $$
    select coalesce(json_agg(to_json(e) order by e.expense_date desc, e.created_at desc, e.id desc),
                    '[]'::json)
      from (select * from public.shop_expenses e
             where e.shop_id = p_shop_id and not e.is_deleted and e.is_archived = coalesce(p_archived, false)
               and (p_from is null or e.expense_date >= p_from)
               and (p_to is null or e.expense_date <= p_to)
               and (p_before_day is null
                    or (e.expense_date, e.created_at, e.id)
                       < (p_before_day, coalesce(p_before_at, 'infinity'::timestamptz),
                          coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid)))
             order by e.expense_date desc, e.created_at desc, e.id desc
             limit least(greatest(coalesce(p_limit, 50), 1), 200)) e;
$$;

-- The period's total and its totals per category (none or empty counts as "other"), largest
-- first; equal sums keep the order in which their categories first occur in the list.
create function public.shop_expense_sums(p_shop_id uuid, p_from date default null, p_to date default null)
returns json
language sql stable
set search_path = ''
as $$
    with e as (
        select coalesce(nullif(e.category, ''), 'other') as category, e.amount,
               row_number() over (order by e.expense_date desc, e.created_at desc, e.id desc) as n
          from public.shop_expenses e
         where e.shop_id = p_shop_id and not e.is_deleted
           and (p_from is null or e.expense_date >= p_from)
           and (p_to is null or e.expense_date <= p_to)),
    c as (select category, sum(amount) as total, min(n) as first from e group by category)
    select json_build_object(
        'total', (select coalesce(sum(total), 0) from c),
        'categories', (select coalesce(json_agg(json_build_object('category', category, 'total', total)
                                                order by total desc, first), '[]'::json)
                         from c));
$$;

-- p_expiry: the losses of the reason "expiry" (the expired tab), else all the others.
create function public.shop_losses_page(p_shop_id uuid, p_expiry boolean default false,
                                        p_from date default null, p_to date default null,
                                        p_archived boolean default false,
                                        p_before_day date default null,
                                        p_before_at timestamptz default null,
                                        p_before_id uuid default null,
                                        p_limit integer default 50)
returns json
language sql stable
set search_path = ''
as $$
    select coalesce(json_agg(to_json(l) order by l.loss_date desc, l.created_at desc, l.id desc), '[]'::json)
      from (select * from public.inventory_losses l
             where l.shop_id = p_shop_id and not l.is_deleted and l.is_archived = coalesce(p_archived, false)
               and (l.reason = 'expiry') = coalesce(p_expiry, false)
               and (p_from is null or l.loss_date >= p_from)
               and (p_to is null or l.loss_date <= p_to)
               and (p_before_day is null
                    or (l.loss_date, l.created_at, l.id)
                       < (p_before_day, coalesce(p_before_at, 'infinity'::timestamptz),
                          coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid)))
             order by l.loss_date desc, l.created_at desc, l.id desc
             limit least(greatest(coalesce(p_limit, 50), 1), 200)) l;
$$;

-- The period's figures, a loss worth its quantity times its cost price: the total of the losses
-- other than expiry, per reason and for the five products that lost most (largest first, equal
-- sums in the order they first occur in the list), and the total of the expiry losses.
create function public.shop_loss_sums(p_shop_id uuid, p_from date default null, p_to date default null)
returns json
language sql stable
set search_path = ''
as $$
    with l as (
        select l.reason, l.product_name, l.quantity * l.cost_price as value,
               row_number() over (order by l.loss_date desc, l.created_at desc, l.id desc) as n
          from public.inventory_losses l
         where l.shop_id = p_shop_id and not l.is_deleted
           and (p_from is null or l.loss_date >= p_from)
           and (p_to is null or l.loss_date <= p_to)),
    kept as (select * from l where reason <> 'expiry')
    select json_build_object(
        'total', (select coalesce(sum(value), 0) from kept),
        'expiry_total', (select coalesce(sum(value), 0) from l where reason = 'expiry'),
        'reasons', (select coalesce(json_agg(json_build_object('reason', reason, 'total', total)
                                             order by total desc, first), '[]'::json)
                      from (select reason, sum(value) as total, min(n) as first
                              from kept group by reason) r),
        'products', (select coalesce(json_agg(json_build_object('name', product_name, 'total', total)
                                              order by total desc, first), '[]'::json)
                       from (select product_name, sum(value) as total, min(n) as first
                               from kept group by product_name
                              order by total desc, first limit 5) p));
$$;

revoke execute on function public.shop_expenses_page(uuid, date, date, boolean, date, timestamptz, uuid, integer)
    from public;
grant execute on function public.shop_expenses_page(uuid, date, date, boolean, date, timestamptz, uuid, integer)
    to authenticated;
revoke execute on function public.shop_expense_sums(uuid, date, date) from public;
grant execute on function public.shop_expense_sums(uuid, date, date) to authenticated;
revoke execute on function public.shop_losses_page(uuid, boolean, date, date, boolean, date, timestamptz, uuid,
                                                   integer) from public;
grant execute on function public.shop_losses_page(uuid, boolean, date, date, boolean, date, timestamptz, uuid,
                                                  integer) to authenticated;
revoke execute on function public.shop_loss_sums(uuid, date, date) from public;
grant execute on function public.shop_loss_sums(uuid, date, date) to authenticated;
