-- The dashboard's figures summed by the database, at a cost that does not grow with the history:
-- - the order day rows also keep the completed orders' count, credit parts and line profits, so a
--   period's sales are read from whole days plus the orders of its two partial days;
-- - `shop_finance_summaries` answers any number of periods in one call (the period's figures and
--   the profit series), no row going to the app to be summed;
-- - the clients' order counts and credit books are kept per client as orders and debts change,
--   and `shop_client_figures` / `shop_client_figures_of` read them instead of counting again.
-- Each kept figure is changed by `insert ... on conflict do update` of a difference, so concurrent
-- writers add up under the row's lock; the rows are counted afresh here from what is stored.

alter table private.shop_order_days
    add column completed integer not null default 0,
    add column credit_total numeric not null default 0,
    add column profit_total numeric not null default 0;

-- An order's line profits as stored now.
create function private.order_profit(p_order_id uuid) returns numeric
language sql stable
set search_path = ''
as $$
    select coalesce(sum(i.quantity * i.profit), 0) from public.order_items i where i.order_id = p_order_id;
$$;

-- One order's part in its day's figures; `p_profit` is its line profits, read by the caller.
create function private.order_day_add(p_order public.orders, p_sign integer, p_profit numeric)
returns void
language sql
set search_path = ''
as $$
    insert into private.shop_order_days as d (shop_id, day, completed_total, counted, completed,
                                              credit_total, profit_total)
    select p_order.shop_id, (p_order.created_at at time zone 'UTC')::date,
           p_sign * case when sold then p_order.total else 0 end,
           p_sign * case when p_order.awaiting_proof then 0
                         when not p_order.is_archived
                              or p_order.status in ('completed', 'cancelled', 'withdrawn') then 1 else 0 end,
           p_sign * case when sold then 1 else 0 end,
           p_sign * case when sold then p_order.credit_amount else 0 end,
           p_sign * case when sold then p_profit else 0 end
      from (select p_order.status = 'completed' and not p_order.awaiting_proof as sold) s
    on conflict (shop_id, day) do update
        set completed_total = d.completed_total + excluded.completed_total,
            counted = d.counted + excluded.counted,
            completed = d.completed + excluded.completed,
            credit_total = d.credit_total + excluded.credit_total,
            profit_total = d.profit_total + excluded.profit_total;
$$;

create or replace function private.order_day_add(p_order public.orders, p_sign integer)
returns void
language sql
set search_path = ''
as $$
    select private.order_day_add(p_order, p_sign,
                                 case when p_order.status = 'completed' and not p_order.awaiting_proof
                                      then private.order_profit(p_order.id) else 0 end);
$$;

create or replace function private.orders_keep_day_figures()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.created_at = new.created_at
       and old.status = new.status and old.total = new.total and old.is_archived = new.is_archived
       and old.awaiting_proof = new.awaiting_proof and old.credit_amount = new.credit_amount then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.order_day_add(old, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.order_day_add(new, 1);
    end if;
    return case when tg_op = 'DELETE' then old end;
end
$$;

-- A removed order's part goes before its lines go with it (the cascade runs before any trigger
-- after the removal), so its profit is still there to take back.
drop trigger orders_keep_day_figures on public.orders;
create trigger orders_keep_day_figures after insert or update on public.orders
    for each row execute function private.orders_keep_day_figures();
create trigger orders_keep_day_figures_removed before delete on public.orders
    for each row execute function private.orders_keep_day_figures();

-- A sold order's lines changing move its day's profit. Lines are written only by the procedures
-- that hold their order's row (placing, editing), so no completion runs beside them.
create function private.order_items_keep_day_figures()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
    o public.orders;
    change numeric := 0;
    target uuid := case when tg_op = 'DELETE' then old.order_id else new.order_id end;
begin
    if tg_op = 'UPDATE' and old.order_id = new.order_id and old.quantity = new.quantity
       and old.profit = new.profit then
        return null;
    end if;
    if tg_op = 'UPDATE' and old.order_id <> new.order_id then
        select * into o from public.orders where id = old.order_id;
        if found and o.status = 'completed' and not o.awaiting_proof then
            perform private.order_day_add(o, -1, old.quantity * old.profit);
            perform private.order_day_add(o, 1, 0);
        end if;
    end if;
    select * into o from public.orders where id = target;
    if not found or o.status <> 'completed' or o.awaiting_proof then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') and old.order_id = target then
        change := change - old.quantity * old.profit;
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        change := change + new.quantity * new.profit;
    end if;
    -- Only the profit moves: the order's other figures stay as they are.
    insert into private.shop_order_days as d (shop_id, day, profit_total)
    values (o.shop_id, (o.created_at at time zone 'UTC')::date, change)
    on conflict (shop_id, day) do update set profit_total = d.profit_total + excluded.profit_total;
    return null;
end
$$;

create trigger order_items_keep_day_figures after insert or update or delete on public.order_items
    for each row execute function private.order_items_keep_day_figures();

-- Counted afresh with the new columns.
delete from private.shop_order_days;
insert into private.shop_order_days (shop_id, day, completed_total, counted, completed, credit_total,
                                     profit_total)
select o.shop_id, (o.created_at at time zone 'UTC')::date,
       coalesce(sum(o.total) filter (where o.status = 'completed' and not o.awaiting_proof), 0),
       count(*) filter (where not o.awaiting_proof
                          and (not o.is_archived or o.status in ('completed', 'cancelled', 'withdrawn'))),
       count(*) filter (where o.status = 'completed' and not o.awaiting_proof),
       coalesce(sum(o.credit_amount) filter (where o.status = 'completed' and not o.awaiting_proof), 0),
       coalesce(sum(p.profit) filter (where o.status = 'completed' and not o.awaiting_proof), 0)
  from public.orders o
  left join (select i.order_id, sum(i.quantity * i.profit) as profit
               from public.order_items i group by i.order_id) p on p.order_id = o.id
 group by 1, 2;

-- The completed orders' figures of [p_from, p_before) (an absent bound is open): whole UTC days
-- from the day rows, the partial first and last days from the orders.
create function private.sales_between(shop uuid, p_from timestamptz, p_before timestamptz,
                                      out revenue numeric, out completed integer, out credit numeric,
                                      out profit numeric)
language plpgsql stable
set search_path = ''
as $$
declare
    first_day timestamptz := private.day_start_after(p_from);
    last_day timestamptz := private.day_start_before(p_before);
begin
    if first_day >= last_day then
        select coalesce(sum(o.total), 0), count(*), coalesce(sum(o.credit_amount), 0),
               coalesce(sum(private.order_profit(o.id)), 0)
          into revenue, completed, credit, profit
          from public.orders o
         where o.shop_id = shop and o.status = 'completed' and not o.awaiting_proof
           and (p_from is null or o.created_at >= p_from) and (p_before is null or o.created_at < p_before);
        return;
    end if;
    select coalesce(sum(d.completed_total), 0), coalesce(sum(d.completed), 0),
           coalesce(sum(d.credit_total), 0), coalesce(sum(d.profit_total), 0)
      into revenue, completed, credit, profit
      from private.shop_order_days d
     where d.shop_id = shop
       and d.day >= (first_day at time zone 'UTC')::date and d.day < (last_day at time zone 'UTC')::date;
    select revenue + coalesce(sum(o.total), 0), completed + count(*),
           credit + coalesce(sum(o.credit_amount), 0), profit + coalesce(sum(private.order_profit(o.id)), 0)
      into revenue, completed, credit, profit
      from public.orders o
     where o.shop_id = shop and o.status = 'completed' and not o.awaiting_proof
       and ((o.created_at >= p_from and o.created_at < first_day)
            or (o.created_at >= last_day and o.created_at < p_before));
end
$$;

-- The shop's figures of each period of `p_periods`, a list of {"from", "before"} (instants with
-- their offset: time-stamped rows count from `from` inclusive to `before` exclusive) and
-- {"first_day", "last_day"} (dates, both included: expenses and stock losses); any of them may be
-- null, leaving that side open. Answers one object per period, in order. Settled debts are the
-- repayments alone: a negative entry named "order_..." gives an order's credit back, no money came
-- in. The caller's own shop only: another shop's figures are all zero, as its rows were unseen.
create function public.shop_finance_summaries(p_shop_id uuid, p_periods json)
returns json
language plpgsql stable security definer
set search_path = ''
as $$
declare
    -- Another shop's figures are all zero: no row matches a null shop.
    shop uuid := case when p_shop_id = private.shop_caller() then p_shop_id end;
    period json;
    answer json[] := '{}';
    p_from timestamptz;
    p_before timestamptz;
    first_day date;
    last_day date;
    sales record;
    expenses numeric;
    losses numeric;
    added numeric;
    settled numeric;
begin
    if json_typeof(p_periods) is distinct from 'array' then
        raise exception 'invalid_period' using errcode = '22023';
    end if;
    for period in select * from json_array_elements(p_periods) loop
        p_from := (period ->> 'from')::timestamptz;
        p_before := (period ->> 'before')::timestamptz;
        first_day := (period ->> 'first_day')::date;
        last_day := (period ->> 'last_day')::date;
        select * into sales from private.sales_between(shop, p_from, p_before);
        select coalesce(sum(d.total), 0) into expenses
          from private.shop_expense_days d
         where d.shop_id = shop and (first_day is null or d.day >= first_day)
           and (last_day is null or d.day <= last_day);
        select coalesce(sum(d.total), 0) into losses
          from private.shop_loss_days d
         where d.shop_id = shop and (first_day is null or d.day >= first_day)
           and (last_day is null or d.day <= last_day);
        select coalesce(sum(x.amount) filter (where x.amount >= 0), 0),
               coalesce(-sum(x.amount) filter (where x.amount < 0
                                                 and coalesce(x.description, '') not like 'order\_%'), 0)
          into added, settled
          from (select d.amount, d.description from public.debts d
                 where d.shop_id = shop and (p_from is null or d.created_at >= p_from)
                   and (p_before is null or d.created_at < p_before)
                union all
                select d.amount, d.description from public.offline_debts d
                 where d.shop_id = shop and (p_from is null or d.created_at >= p_from)
                   and (p_before is null or d.created_at < p_before)) x;
        answer := answer || json_build_object(
            'revenue', sales.revenue, 'completed_orders', sales.completed, 'credit', sales.credit,
            'gross_profit', sales.profit, 'expenses', expenses, 'inventory_loss', losses,
            'debt_added', added, 'debt_settled', settled);
    end loop;
    return array_to_json(answer);
end
$$;

revoke execute on function private.order_profit(uuid), private.order_day_add(public.orders, integer, numeric),
    private.order_items_keep_day_figures(),
    private.sales_between(uuid, timestamptz, timestamptz) from public;
revoke execute on function public.shop_finance_summaries(uuid, json) from public;
grant execute on function public.shop_finance_summaries(uuid, json) to authenticated;

-- Each client's figures in its shop's eyes: the orders the shop sees (not those waiting for their
-- receipt) and the credit book.
create table private.shop_client_figures (
    shop_id     uuid not null,
    customer_id uuid not null,
    orders      integer not null default 0,
    owed        numeric not null default 0,
    repaid      numeric not null default 0,
    entries     integer not null default 0,
    primary key (shop_id, customer_id)
);
revoke all on private.shop_client_figures from public;

create function private.client_figures_add(p_shop_id uuid, p_customer_id uuid, p_orders integer,
                                           p_amount numeric, p_entries integer)
returns void
language sql
set search_path = ''
as $$
    insert into private.shop_client_figures as f (shop_id, customer_id, orders, owed, repaid, entries)
    values (p_shop_id, p_customer_id, p_orders, greatest(p_amount, 0) * sign(p_entries),
            greatest(-p_amount, 0) * sign(p_entries), p_entries)
    on conflict (shop_id, customer_id) do update
        set orders = f.orders + excluded.orders, owed = f.owed + excluded.owed,
            repaid = f.repaid + excluded.repaid, entries = f.entries + excluded.entries;
$$;

create function private.orders_keep_client_figures()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.customer_id is not distinct from new.customer_id
       and old.awaiting_proof = new.awaiting_proof then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') and old.customer_id is not null and not old.awaiting_proof then
        perform private.client_figures_add(old.shop_id, old.customer_id, -1, 0, 0);
    end if;
    if tg_op in ('UPDATE', 'INSERT') and new.customer_id is not null and not new.awaiting_proof then
        perform private.client_figures_add(new.shop_id, new.customer_id, 1, 0, 0);
    end if;
    return null;
end
$$;

create function private.debts_keep_client_figures()
returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if tg_op = 'UPDATE' and old.shop_id = new.shop_id and old.customer_id = new.customer_id
       and old.amount = new.amount then
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform private.client_figures_add(old.shop_id, old.customer_id, 0, old.amount, -1);
    end if;
    if tg_op in ('UPDATE', 'INSERT') then
        perform private.client_figures_add(new.shop_id, new.customer_id, 0, new.amount, 1);
    end if;
    return null;
end
$$;

create trigger orders_keep_client_figures after insert or update or delete on public.orders
    for each row execute function private.orders_keep_client_figures();
create trigger debts_keep_client_figures after insert or update or delete on public.debts
    for each row execute function private.debts_keep_client_figures();

insert into private.shop_client_figures (shop_id, customer_id, orders, owed, repaid, entries)
select coalesce(o.shop_id, d.shop_id), coalesce(o.customer_id, d.customer_id), coalesce(o.orders, 0),
       coalesce(d.owed, 0), coalesce(d.repaid, 0), coalesce(d.entries, 0)
  from (select shop_id, customer_id, count(*) as orders
          from public.orders where customer_id is not null and not awaiting_proof
         group by shop_id, customer_id) o
  full join (select shop_id, customer_id,
                    coalesce(sum(amount) filter (where amount > 0), 0) as owed,
                    coalesce(-sum(amount) filter (where amount < 0), 0) as repaid,
                    count(*) as entries
               from public.debts group by shop_id, customer_id) d
    on d.shop_id = o.shop_id and d.customer_id = o.customer_id;

revoke execute on function private.client_figures_add(uuid, uuid, integer, numeric, integer),
    private.orders_keep_client_figures(), private.debts_keep_client_figures() from public;

-- The caller's own shop only (another shop's clients were unseen before: none).
create or replace function public.shop_client_figures(p_shop_id uuid)
returns json
language sql stable security definer
set search_path = ''
as $$
    select coalesce(json_agg(json_build_object('customer_id', f.customer_id, 'orders', f.orders,
                                               'owed', f.owed, 'repaid', f.repaid, 'entries', f.entries)),
                    '[]'::json)
      from private.shop_client_figures f
     where f.shop_id = p_shop_id and p_shop_id = auth.uid() and (f.orders <> 0 or f.entries <> 0);
$$;

create or replace function public.shop_client_figures_of(p_shop_id uuid, p_customer_ids uuid[])
returns json
language sql stable security definer
set search_path = ''
as $$
    select coalesce(json_agg(json_build_object('customer_id', f.customer_id, 'orders', f.orders,
                                               'owed', f.owed, 'repaid', f.repaid, 'entries', f.entries)),
                    '[]'::json)
      from private.shop_client_figures f
     where f.shop_id = p_shop_id and p_shop_id = auth.uid() and f.customer_id = any(p_customer_ids)
       and (f.orders <> 0 or f.entries <> 0);
$$;
