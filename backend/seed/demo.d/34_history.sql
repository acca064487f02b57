-- Months of the demo shop's history, so its period charts and rankings have bars before this
-- month: walk-in sales every other day back to three months, the customer's own purchases of the
-- last weeks, the rent of the earlier months, and two cash customers without an account (no book).
-- The expenses and losses the money screens need are in 20_shop_books.sql and 31_shop_money.sql.
do $$
declare
    t timestamptz := now();
    accounts jsonb := '{}';
    parts text[];
    line text;
    shop uuid;
    cust uuid;
    tea uuid;
    bread uuid;
    rice uuid;
    sugar uuid;
    oid uuid;
    stamp timestamptz;
    teas integer;
    loaves integer;
    d integer;
    m integer;
begin
    for line in select btrim(l) from regexp_split_to_table(current_setting('korvani.seed_accounts'), E'\n') l
    loop
        continue when line = '' or line like '#%';
        parts := regexp_split_to_array(line, '\s+');
        accounts := accounts || jsonb_build_object(parts[1], parts[2]);
    end loop;
    select id into shop from public.users where username = accounts ->> 'shop';
    select id into cust from public.users where username = accounts ->> 'customer';
    select id into tea from public.products where shop_id = shop and name_fr = 'Thé vert de Chine';
    select id into bread from public.products where shop_id = shop and name_ar = 'خبز';
    select id into rice from public.products where shop_id = shop and name_ar = 'أرز بسمتي';
    select id into sugar from public.products where shop_id = shop and name_ar = 'سكر';
    if shop is null or cust is null or tea is null or bread is null or rice is null or sugar is null then
        raise exception 'seed: 34_history needs the demo shop, customer, tea, bread, rice and sugar';
    end if;

    -- Walk-in sales paid in cash; 20_shop_books.sql has those of the last 24 days.
    for d in 26..88 by 2 loop
        oid := gen_random_uuid();
        stamp := t - make_interval(days => d, hours => d % 7);
        teas := 1 + d % 3;
        loaves := 2 + d % 5;
        insert into public.orders (id, shop_id, customer_id, offline_customer_id, status, total, is_paid,
                                   is_manual, credit_amount, is_credit, created_at, updated_at)
        values (oid, shop, null, null, 'completed', teas * 60 + loaves * 10, true, true, 0, false, stamp,
                stamp);
        insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                        quantity, unit_price, subtotal, profit)
        values (oid, tea, 'Thé vert de Chine', 'Thé vert de Chine', 'par_unite', teas, 60, teas * 60, 15),
               (oid, bread, 'خبز', 'خبز', 'par_unite', loaves, 10, loaves * 10, 3);
    end loop;

    -- The customer's own purchases since joining (55 days ago), paid in cash.
    foreach d in array array[27, 34, 41, 48] loop
        oid := gen_random_uuid();
        stamp := t - make_interval(days => d);
        insert into public.orders (id, shop_id, customer_id, offline_customer_id, status, total, is_paid,
                                   is_manual, credit_amount, is_credit, created_at, updated_at)
        values (oid, shop, cust, null, 'completed', 2 * 45 + 40, true, false, 0, false, stamp,
                stamp + interval '2 hours');
        insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                        quantity, unit_price, subtotal, profit)
        values (oid, rice, 'أرز بسمتي', 'أرز بسمتي', 'par_kg', 2, 45, 90, 9),
               (oid, sugar, 'سكر', 'سكر', 'par_kg', 1, 40, 40, 8);
    end loop;

    -- The rent of the three months before this one (this month's is in 20_shop_books.sql).
    for m in 1..3 loop
        insert into public.shop_expenses (shop_id, name, amount, expense_date, description, category,
                                          is_archived, created_at)
        values (shop, 'Loyer', 15000,
                (date_trunc('month', current_date) - make_interval(months => m))::date + 4, 'Loyer du mois',
                'rent', false, t - make_interval(days => 30 * m));
    end loop;

    insert into public.offline_customers (shop_id, name, phone, credit_enabled, credit_limit, created_at)
    values (shop, 'Fatimetou Mint Ahmed', '+22233000011', false, 0, t - interval '33 days'),
           (shop, 'سيدي ولد محمود', '+22233000012', false, 0, t - interval '4 days');
end
$$;
