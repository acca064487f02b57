-- Expenses and stock losses kept per day as they change, as the orders' figures are, so a period's
-- sums cost the same whatever the history's length: the sums procedures read the day rows only.
-- A day row also keeps its newest record (by time recorded, then id), which orders equal sums as
-- the lists order the records (newest first).

create table private.shop_expense_days (
    shop_id   uuid not null,
    day       date not null,
    -- "other" for no category or an empty one.
    category  text not null,
    total     numeric not null default 0,
    n         integer not null default 0,
    latest_at timestamptz,
    latest_id uuid,
    primary key (shop_id, day, category)
);
revoke all on private.shop_expense_days from public;

create table private.shop_loss_days (
    shop_id      uuid not null,
    day          date not null,
    reason       text not null,
    product_name text not null,
    -- quantity times cost price
    total        numeric not null default 0,
    n            integer not null default 0,
    latest_at    timestamptz,
    latest_id    uuid,
    primary key (shop_id, day, reason, product_name)
);
revoke all on private.shop_loss_days from public;

-- One expense's part in its day row; a removal that took the day's newest record reads the newest
-- again, after the upsert has locked the row.
create function private.expense_day_add(p_row public.shop_expenses, p_sign integer)
returns void
language plpgsql
set search_path = ''
as $$
declare
    cat text := coalesce(nullif(p_row.category, ''), 'other');
    kept private.shop_expense_days;
begin
    if p_row.is_deleted then
        return;
    end if;
    insert into private.shop_expense_days as d (shop_id, day, category, total, n, latest_at, latest_id)
    values (p_row.shop_id, p_row.expense_date, cat, p_sign * p_row.amount, p_sign,
            case when p_sign > 0 then p_row.created_at end, case when p_sign > 0 then p_row.id end)
    on conflict (shop_id, day, category) do update
        set total = d.total + excluded.total,
            n = d.n + excluded.n,
            latest_at = case when excluded.latest_id is null then d.latest_at
                             when d.latest_id is null
                                  or (excluded.latest_at, excluded.latest_id) > (d.latest_at, d.latest_id)
                                 then excluded.latest_at
                             else d.latest_at end,
            latest_id = case when excluded.latest_id is null then d.latest_id
                             when d.latest_id is null
                                  or (excluded.latest_at, excluded.latest_id) > (d.latest_at, d.latest_id)
                                 then excluded.latest_id
                             else d.latest_id end
    returning * into kept;
    if kept.n <= 0 then
        delete from private.shop_expense_days
         where shop_id = kept.shop_id and day = kept.day and category = kept.category;
    elsif p_sign < 0 and kept.latest_id = p_row.id then
        update private.shop_expense_days d
           set latest_at = e.created_at, latest_id = e.id
          from (select e.created_at, e.id
                  from public.shop_expenses e
                 where e.shop_id = kept.shop_id and e.expense_date = kept.day and not e.is_deleted
                   and coalesce(nullif(e.category, ''), 'other') = kept.category and e.id <> p_row.id
                 order by e.created_at desc, e.id desc
                 limit 1) e
         where d.shop_id = kept.shop_id and d.day = kept.day and d.category = kept.category;
    end if;
end
$$;

create function private.loss_day_add(p_row public.inventory_losses, p_sign integer)
returns void
language plpgsql
set search_path = ''
as $$
declare
    kept private.shop_loss_days;
begin
    if p_row.is_deleted then
        return;
    end if;
    insert into private.shop_loss_days as d (shop_id, day, reason, product_name, total, n, latest_at, latest_id)
    values (p_row.shop_id, p_row.loss_date, p_row.reason, p_row.product_name,
            p_sign * p_row.quantity * p_row.cost_price, p_sign,
            case when p_sign > 0 then p_row.created_at end, case when p_sign > 0 then p_row.id end)
    on conflict (shop_id, day, reason, product_name) do update
        set total = d.total + excluded.total,
            n = d.n + excluded.n,
            latest_at = case when excluded.latest_id is null then d.latest_at
                             when d.latest_id is null
                                  or (excluded.latest_at, excluded.latest_id) > (d.latest_at, d.latest_id)
                                 then excluded.latest_at
                             else d.latest_at end,
            latest_id = case when excluded.latest_id is null then d.latest_id
                             when d.latest_id is null
                                  or (excluded.latest_at, excluded.latest_id) > (d.latest_at, d.latest_id)
                                 then excluded.latest_id
                             else d.latest_id end
    returning * into kept;
    if kept.n <= 0 then
        delete from private.shop_loss_days
         where shop_id = kept.shop_id and day = kept.day and reason = kept.reason
           and product_name = kept.product_name;
    elsif p_sign < 0 and kept.latest_id = p_row.id then
        update private.shop_loss_days d
           set latest_at = l.created_at, latest_id = l.id
          from (select l.created_at, l.id
                  from public.inventory_losses l
                 where l.shop_id = kept.shop_id and l.loss_date = kept.day and not l.is_deleted
                   and l.reason = kept.reason and l.product_name = kept.product_name and l.id <> p_row.id
                 order by l.created_at desc, l.id desc
                 limit 1) l
         where d.shop_id = kept.shop_id and d.day = kept.day and d.reason = kept.reason
           and d.product_name = kept.product_name;
    end if;
end
$$;

create function private.expenses_keep_day_sums()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.expense_date = new.expense_date
       and old.category is not distinct from new.category and old.amount = new.amount
       and old.is_deleted = new.is_deleted and old.created_at = new.created_at then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.expense_day_add(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.expense_day_add(new, 1);
    end if;
    return null;
end
$$;

create function private.losses_keep_day_sums()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.loss_date = new.loss_date
       and old.reason = new.reason and old.product_name = new.product_name
       and old.quantity = new.quantity and old.cost_price = new.cost_price
       and old.is_deleted = new.is_deleted and old.created_at = new.created_at then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.loss_day_add(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.loss_day_add(new, 1);
    end if;
    return null;
end
$$;

create trigger shop_expenses_keep_day_sums after insert or update or delete on public.shop_expenses
    for each row execute function private.expenses_keep_day_sums();
create trigger inventory_losses_keep_day_sums after insert or update or delete on public.inventory_losses
    for each row execute function private.losses_keep_day_sums();

insert into private.shop_expense_days (shop_id, day, category, total, n, latest_at, latest_id)
select distinct on (shop_id, expense_date, coalesce(nullif(category, ''), 'other'))
       shop_id, expense_date, coalesce(nullif(category, ''), 'other'),
       sum(amount) over w, count(*) over w, created_at, id
  from public.shop_expenses
 where not is_deleted
window w as (partition by shop_id, expense_date, coalesce(nullif(category, ''), 'other'))
 order by shop_id, expense_date, coalesce(nullif(category, ''), 'other'), created_at desc, id desc;

insert into private.shop_loss_days (shop_id, day, reason, product_name, total, n, latest_at, latest_id)
select distinct on (shop_id, loss_date, reason, product_name)
       shop_id, loss_date, reason, product_name, sum(quantity * cost_price) over w, count(*) over w,
       created_at, id
  from public.inventory_losses
 where not is_deleted
window w as (partition by shop_id, loss_date, reason, product_name)
 order by shop_id, loss_date, reason, product_name, created_at desc, id desc;

revoke execute on function private.expense_day_add(public.shop_expenses, integer),
    private.loss_day_add(public.inventory_losses, integer), private.expenses_keep_day_sums(),
    private.losses_keep_day_sums() from public;

-- The caller's own shop only, as the rows' rules allowed before: another shop's sums are empty.
create or replace function public.shop_expense_sums(p_shop_id uuid, p_from date default null, p_to date default null)
returns json
language sql stable security definer
set search_path = ''
as $$
    with d as (
        select d.* from private.shop_expense_days d
         where d.shop_id = p_shop_id and p_shop_id = private.shop_caller()
           and (p_from is null or d.day >= p_from) and (p_to is null or d.day <= p_to)),
    c as (select category, sum(total) as total from d group by category),
    k as (select distinct on (category) category, day, latest_at, latest_id
            from d order by category, day desc, latest_at desc, latest_id desc)
    select json_build_object(
        'total', (select coalesce(sum(total), 0) from c),
        'categories', (select coalesce(json_agg(json_build_object('category', c.category, 'total', c.total)
                                                order by c.total desc, k.day desc, k.latest_at desc,
                                                         k.latest_id desc), '[]'::json)
                         from c join k using (category)));
$$;

create or replace function public.shop_loss_sums(p_shop_id uuid, p_from date default null, p_to date default null)
returns json
language sql stable security definer
set search_path = ''
as $$
    with d as (
        select d.* from private.shop_loss_days d
         where d.shop_id = p_shop_id and p_shop_id = private.shop_caller()
           and (p_from is null or d.day >= p_from) and (p_to is null or d.day <= p_to)),
    kept as (select * from d where reason <> 'expiry'),
    r as (select reason, sum(total) as total from kept group by reason),
    rk as (select distinct on (reason) reason, day, latest_at, latest_id
             from kept order by reason, day desc, latest_at desc, latest_id desc),
    p as (select product_name, sum(total) as total from kept group by product_name),
    pk as (select distinct on (product_name) product_name, day, latest_at, latest_id
             from kept order by product_name, day desc, latest_at desc, latest_id desc),
    top as (select p.product_name, p.total, pk.day, pk.latest_at, pk.latest_id
              from p join pk using (product_name)
             order by p.total desc, pk.day desc, pk.latest_at desc, pk.latest_id desc
             limit 5)
    select json_build_object(
        'total', (select coalesce(sum(total), 0) from kept),
        'expiry_total', (select coalesce(sum(total), 0) from d where reason = 'expiry'),
        'reasons', (select coalesce(json_agg(json_build_object('reason', r.reason, 'total', r.total)
                                             order by r.total desc, rk.day desc, rk.latest_at desc,
                                                      rk.latest_id desc), '[]'::json)
                      from r join rk using (reason)),
        'products', (select coalesce(json_agg(json_build_object('name', product_name, 'total', total)
                                              order by total desc, day desc, latest_at desc, latest_id desc),
                                     '[]'::json)
                       from top));
$$;

revoke execute on function public.shop_expense_sums(uuid, date, date) from public;
grant execute on function public.shop_expense_sums(uuid, date, date) to authenticated;
revoke execute on function public.shop_loss_sums(uuid, date, date) from public;
grant execute on function public.shop_loss_sums(uuid, date, date) to authenticated;
