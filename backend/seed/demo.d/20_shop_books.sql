-- The demo shop's books over the month: the customer asks to close the credit book, a debt and a
-- manual repayment, more ledger entries and history of the offline customer, expenses (one
-- archived), stock losses (one undone) and completed walk-in sales on several days. The demo
-- accounts are found by username.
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
    offline uuid;
    oid uuid;
    d integer;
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
    select id into offline from public.offline_customers where shop_id = shop order by created_at limit 1;
    if shop is null or cust is null or tea is null or bread is null or offline is null then
        raise exception 'seed: 20_shop_books needs the demo shop, customer, offline customer, tea, bread';
    end if;

    insert into public.credit_requests (shop_id, customer_id, kind, status, created_at)
    values (shop, cust, 'close', 'pending', t - interval '1 hour');
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, shop, 600, 'manual_debt', t - interval '12 days'),
           (cust, shop, -250, 'manual_payment', t - interval '5 days');

    insert into public.offline_logs (offline_customer_id, shop_id, type, created_at)
    values (offline, shop, 'credit_disabled', t - interval '15 days'),
           (offline, shop, 'credit_enabled', t - interval '14 days');
    insert into public.offline_debts (offline_customer_id, shop_id, amount, description, created_at)
    values (offline, shop, 350, 'riz et huile', t - interval '20 days'),
           (offline, shop, -150, '', t - interval '10 days'),
           (offline, shop, 120, 'sucre', t - interval '3 days');

    insert into public.shop_expenses (shop_id, name, amount, expense_date, description, category,
                                      is_archived, created_at)
    values (shop, 'Loyer', 15000, current_date - 20, 'Loyer du mois', 'rent', false, t - interval '20 days'),
           (shop, 'Électricité', 2300, current_date - 9, null, 'electricity', false, t - interval '9 days'),
           (shop, 'Transport', 800, current_date - 2, 'Livraison du marché', 'transport', false,
            t - interval '2 days'),
           (shop, 'Sacs', 400, current_date - 27, null, 'other', true, t - interval '27 days');

    insert into public.inventory_losses (shop_id, product_id, product_name, quantity, cost_price, reason,
                                         loss_date, is_deleted, created_at)
    values (shop, bread, 'خبز', 4, 7, 'expiry', current_date - 6, false, t - interval '6 days'),
           (shop, tea, 'Thé vert de Chine', 1, 45, 'breakage', current_date - 11, false,
            t - interval '11 days'),
           (shop, tea, 'Thé vert de Chine', 2, 45, 'theft', current_date - 8, true, t - interval '8 days');

    -- Walk-in sales paid in cash on several days of the month.
    foreach d in array array[1, 3, 5, 8, 13, 17, 21, 24] loop
        oid := gen_random_uuid();
        insert into public.orders (id, shop_id, customer_id, offline_customer_id, status, total, is_paid,
                                   is_manual, credit_amount, is_credit, created_at, updated_at)
        values (oid, shop, null, null, 'completed', 2 * 60 + d * 10, true, true, 0, false,
                t - make_interval(days => d), t - make_interval(days => d));
        insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                        quantity, unit_price, subtotal, profit)
        values (oid, tea, 'Thé vert de Chine', 'Thé vert de Chine', 'par_unite', 2, 60, 120, 15),
               (oid, bread, 'خبز', 'خبز', 'par_unite', d, 10, d * 10, 3);
    end loop;
end
$$;
