-- The date forms of the rankings read their days as spans of instants and answer through the
-- instant forms, so the ranking itself is written once.

create or replace function public.top_customers_by_purchases(p_from date, p_to date,
                                                             p_payment text default 'all',
                                                             p_kind text default 'all',
                                                             p_limit integer default 50)
returns json
language sql stable
set search_path = ''
as $$
    select public.top_customers_by_purchases(p_from::timestamptz, (p_to + 1)::timestamptz,
                                             p_payment, p_kind, p_limit);
$$;

create or replace function public.top_products_by_sales(p_from date, p_to date,
                                                        p_payment text default 'all',
                                                        p_limit integer default 50)
returns json
language sql stable
set search_path = ''
as $$
    select public.top_products_by_sales(p_from::timestamptz, (p_to + 1)::timestamptz, p_payment, p_limit);
$$;

-- Only the date forms' old bodies read orders through days.
drop function private.ranking_orders(uuid, date, date, text);
