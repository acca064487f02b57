-- Orders for the order details screen: an in-shop sale to the offline customer still open with a
-- credit part (it can be taken back), a completed order of the customer not rated yet, an order
-- the shop rejected with a reason and a note, and an order whose transfer receipt waits for the
-- shop. Times are relative to now; the demo accounts are found by username.
do $$
declare
    t timestamptz := now();
    accounts jsonb := '{}';
    parts text[];
    line text;
    shop uuid;
    cust uuid;
    offline uuid;
    rice uuid; bread uuid; nido uuid; tea uuid; oil uuid;
    oid uuid;
begin
    for line in select btrim(l) from regexp_split_to_table(current_setting('korvani.seed_accounts'), E'\n') l
    loop
        continue when line = '' or line like '#%';
        parts := regexp_split_to_array(line, '\s+');
        accounts := accounts || jsonb_build_object(parts[1], parts[2]);
    end loop;
    select id into shop from public.users where username = accounts ->> 'shop';
    select id into cust from public.users where username = accounts ->> 'customer';
    select id into offline from public.offline_customers where shop_id = shop order by created_at limit 1;
    select id into rice from public.products where shop_id = shop and name_ar = 'أرز بسمتي';
    select id into bread from public.products where shop_id = shop and name_ar = 'خبز';
    select id into nido from public.products where shop_id = shop and name_ar = 'حليب نيدو 400غ';
    select id into tea from public.products where shop_id = shop and name_fr = 'Thé vert de Chine';
    select id into oil from public.products where shop_id = shop and name_ar = 'زيت الطهي 1 لتر';
    if shop is null or cust is null or offline is null then
        raise exception 'seed: 17_orders needs the demo shop, customer and offline customer';
    end if;

    -- In-shop sale, ready for pick-up: 2.5 kg of rice and 4 loaves, 100 UM of it on the book.
    oid := gen_random_uuid();
    insert into public.orders (id, shop_id, offline_customer_id, status, total, note, is_credit, is_manual,
                               credit_amount, created_at, updated_at)
    values (oid, shop, offline, 'ready', 2.5 * 45 + 4 * 10, 'محمد الأمين', true, true, 100,
            t - interval '50 minutes', t - interval '50 minutes');
    insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                    quantity, unit_price, subtotal)
    values (oid, rice, 'أرز بسمتي', 'أرز بسمتي', 'par_kg', 2.5, 45, 112.5),
           (oid, bread, 'خبز', 'خبز', 'par_unite', 4, 10, 40);
    insert into private.order_stock (order_id, taken_at) values (oid, t - interval '50 minutes');
    update public.products set stock = stock - 2.5 where id = rice;
    update public.products set stock = stock - 4 where id = bread;
    insert into public.offline_debts (offline_customer_id, shop_id, amount, description, created_at)
    values (offline, shop, 100, 'pos_partial', t - interval '50 minutes');

    -- Completed yesterday, paid in cash, not rated yet.
    oid := gen_random_uuid();
    insert into public.orders (id, shop_id, customer_id, status, total, is_paid, created_at, updated_at)
    values (oid, shop, cust, 'completed', 250 + 2 * 60, true, t - interval '1 day',
            t - interval '1 day' + interval '2 hours');
    insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                    quantity, unit_price, subtotal)
    values (oid, nido, 'حليب نيدو 400غ', 'حليب نيدو 400غ', 'par_unite', 1, 250, 250),
           (oid, tea, 'Thé vert de Chine', 'Thé vert de Chine', 'par_unite', 2, 60, 120);

    -- Rejected by the shop, with its reason and a note.
    oid := gen_random_uuid();
    insert into public.orders (id, shop_id, customer_id, status, total, note, cancel_reason, cancel_note,
                               created_at, updated_at)
    values (oid, shop, cust, 'cancelled', 2 * 105, 'بدون سكر من فضلك', 'المنتج غير متوفر حالياً',
            'Nous vous prévenons dès le retour du stock.', t - interval '30 hours', t - interval '29 hours');
    insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                    quantity, unit_price, subtotal)
    values (oid, oil, 'زيت الطهي 1 لتر', 'زيت الطهي 1 لتر', 'par_unite', 2, 105, 210);

    -- Waiting: paid by transfer, the receipt not checked yet.
    oid := gen_random_uuid();
    insert into public.orders (id, shop_id, customer_id, status, total, created_at, updated_at)
    values (oid, shop, cust, 'pending', 5 * 10 + 60, t - interval '12 minutes', t - interval '12 minutes');
    insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                    quantity, unit_price, subtotal)
    values (oid, bread, 'خبز', 'خبز', 'par_unite', 5, 10, 50),
           (oid, tea, 'Thé vert de Chine', 'Thé vert de Chine', 'par_unite', 1, 60, 60);
    insert into public.payment_proofs (shop_id, customer_id, order_id, type, bank, bank_phone, image_url,
                                       amount, status, created_at)
    values (shop, cust, oid, 'order', 'sedad', '46000002',
            coalesce(nullif(current_setting('korvani.seed_base_url', true), ''), 'http://127.0.0.1:54321')
            || '/storage/v1/object/public/payment-receipts/customers/' || cust || '/receipts/'
            || (extract(epoch from t - interval '11 minutes') * 1000)::bigint || '.png',
            110, 'pending', t - interval '11 minutes');
end
$$;
