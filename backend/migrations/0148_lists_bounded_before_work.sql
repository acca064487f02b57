-- Lists a caller sends are bounded before any work is done for them, as an order's lines and the
-- span counts are: 200,000 periods in one `shop_finance_summaries` call ran until the statement
-- timeout, holding a connection. Past the bound the call is refused with input_too_long. The
-- bounds are far above what the app sends (a chart's buckets, a few clients whose rows changed,
-- an order's 200 lines).

-- The idempotency record of a sale or an order is made from its lines before their shape is
-- checked: a list past the lines' bound is refused first, not normalised and stored.
create or replace function private.request_lines(p_items jsonb)
returns jsonb
language plpgsql immutable
set search_path = ''
as $$
begin
    if jsonb_typeof(p_items) is distinct from 'array' then
        return p_items;
    end if;
    if jsonb_array_length(p_items) > 200 then
        raise exception 'input_too_long' using errcode = 'KR001';
    end if;
    return (select coalesce(jsonb_agg(case when jsonb_typeof(t.e) = 'object'
                                           then jsonb_build_array(t.e -> 'product_id', t.e -> 'quantity')
                                           else t.e end order by t.ord), '[]')
              from jsonb_array_elements(p_items) with ordinality as t(e, ord));
end
$$;

-- At most 400 periods, as the span counts.
CREATE OR REPLACE FUNCTION public.shop_finance_summaries(p_shop_id uuid, p_periods json)
 RETURNS json
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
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
    if json_array_length(p_periods) > 400 then
        raise exception 'input_too_long' using errcode = 'KR001';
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
$function$;

-- At most 1,000 clients: each is compared with every figure row of the shop.
create or replace function public.shop_client_figures_of(p_shop_id uuid, p_customer_ids uuid[])
returns json
language plpgsql stable security definer
set search_path = ''
as $$
begin
    if cardinality(p_customer_ids) > 1000 then
        raise exception 'input_too_long' using errcode = 'KR001';
    end if;
    return (select coalesce(json_agg(json_build_object('customer_id', f.customer_id, 'orders', f.orders,
                                                       'owed', f.owed, 'repaid', f.repaid, 'entries', f.entries)),
                            '[]'::json)
              from private.shop_client_figures f
             where f.shop_id = p_shop_id and p_shop_id = auth.uid() and f.customer_id = any(p_customer_ids)
               and (f.orders <> 0 or f.entries <> 0));
end
$$;
