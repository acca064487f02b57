-- Demo data for `bash scripts/run`: a shop (owner and staff PIN), a customer with a credit book, a
-- second customer whose chat is suspended, a customer under a temporary ban, a customer whose
-- address is not verified, an offline customer, products, orders in every status, debts and
-- repayments, payment proofs, debt and credit requests, recent messages and notifications. Run as
-- the superuser, in one transaction, after two session settings:
--   korvani.seed_accounts  the text of backend/seed/accounts (usernames and PINs)
--   korvani.seed_base_url  the gateway's address, for the receipt addresses
-- Every time is relative to now, so the data looks recent on the day it is loaded. Loading again
-- replaces the demo accounts and everything they own. The rows are those the app and its
-- procedures would have written: accounts as the register function stores them, then verified
-- and with the terms accepted; orders, ledgers and stock as the order procedures leave them.
set client_encoding = 'UTF8';

-- An account as registration leaves it (bcrypt PINs through the backend's own hash), with its
-- address verified and its onboarding done.
create or replace function pg_temp.seed_account(p_username text, p_pin text, p_staff_pin text,
                                                p_role text, p_name text, p_phone text, p_email text,
                                                p_language text, p_created timestamptz,
                                                p_last_seen timestamptz)
returns uuid
language plpgsql
as $$
declare
    uid uuid := gen_random_uuid();
begin
    if private.normal_username(p_username) is distinct from p_username then
        raise exception 'seed: invalid username %', p_username;
    end if;
    if not private.pin_format_ok(p_pin) or p_staff_pin = p_pin
       or (p_staff_pin is not null and not private.pin_format_ok(p_staff_pin)) then
        raise exception 'seed: the PINs of % must be six digits, the staff PIN another one', p_username;
    end if;
    insert into auth.users (id, email, created_at) values (uid, null, p_created);
    insert into public.users (id, username, phone, email, email_verified, role, name, language,
                              terms_accepted_at, onboarding_completed, created_at, last_seen)
    values (uid, p_username, p_phone, p_email, true, p_role, p_name, p_language, p_created, true,
            p_created, p_last_seen);
    insert into private.user_secrets (user_id, pin_hash, staff_pin_hash, terms_version, updated_at)
    values (uid, private.hash_secret(p_pin),
            case when p_staff_pin is not null then private.hash_secret(p_staff_pin) end, '2026-07',
            p_created);
    return uid;
end
$$;

-- An order with its lines at the products' current prices (discount applied), as placed, then
-- moved to p_status. p_extra: "credit" ("all" or an amount), "is_paid", "is_manual", "note",
-- "prep_deadline", "cancel_reason", "stock_taken" (when the stock was taken and not given back).
create or replace function pg_temp.seed_order(p_shop uuid, p_customer uuid, p_offline uuid,
                                              p_status text, p_created timestamptz, p_updated timestamptz,
                                              p_products uuid[], p_quantities numeric[],
                                              p_extra jsonb default '{}')
returns public.orders
language plpgsql
as $$
declare
    oid uuid := gen_random_uuid();
    o public.orders;
    order_total numeric;
    credit numeric;
begin
    select sum(q * (p.price - case when p.discount_active then p.discount_value else 0 end))
      into order_total
      from unnest(p_products, p_quantities) as l(product, q)
      join public.products p on p.id = l.product;
    credit := case when p_extra ->> 'credit' = 'all' then order_total
                   else coalesce((p_extra ->> 'credit')::numeric, 0) end;
    insert into public.orders (id, shop_id, customer_id, offline_customer_id, status, total, note, is_paid,
                               is_credit, is_manual, credit_amount, prep_deadline, cancel_reason, created_at,
                               updated_at)
    values (oid, p_shop, p_customer, p_offline, p_status, order_total, p_extra ->> 'note',
            coalesce((p_extra ->> 'is_paid')::boolean, false), credit > 0,
            coalesce((p_extra ->> 'is_manual')::boolean, false), credit,
            (p_extra ->> 'prep_deadline')::timestamptz, p_extra ->> 'cancel_reason', p_created,
            p_updated);
    select * into o from public.orders where id = oid;
    insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                    quantity, unit_price, subtotal, photo_url, profit)
    select o.id, p.id, p.name_ar, p.name_fr, p.unit_type, l.q,
           p.price - case when p.discount_active then p.discount_value else 0 end,
           l.q * (p.price - case when p.discount_active then p.discount_value else 0 end), p.photo_url,
           p.profit
      from unnest(p_products, p_quantities) with ordinality as l(product, q, n)
      join public.products p on p.id = l.product
     order by l.n;
    if p_extra ? 'stock_taken' then
        insert into private.order_stock (order_id, taken_at)
        values (o.id, (p_extra ->> 'stock_taken')::timestamptz);
    end if;
    return o;
end
$$;

-- A product as the product form writes it (one name in both columns, threshold 1).
create or replace function pg_temp.seed_product(p_shop uuid, p_name text, p_unit text, p_price numeric,
                                                p_cost numeric, p_stock numeric, p_created_stock numeric,
                                                p_created timestamptz, p_extra jsonb default '{}')
returns uuid
language plpgsql
as $$
declare
    discount numeric := coalesce((p_extra ->> 'discount')::numeric, 0);
    pid uuid := gen_random_uuid();
begin
    insert into public.products (id, shop_id, name_ar, name_fr, price, unit_type, stock, barcode,
                                 capital_cost, profit, discount_active, discount_value, debt_banned,
                                 sell_by_half, low_stock_threshold, expiry_date, created_at, created_stock)
    values (pid, p_shop, p_name, p_name, p_price, p_unit, p_stock, p_extra ->> 'barcode', p_cost,
            p_price - discount - p_cost, discount > 0, discount,
            coalesce((p_extra ->> 'debt_banned')::boolean, false),
            coalesce((p_extra ->> 'sell_by_half')::boolean, false), 1, (p_extra ->> 'expiry')::date,
            p_created, p_created_stock);
    return pid;
end
$$;

-- The address of a receipt a customer uploaded at p_at (the gateway's public address form).
create or replace function pg_temp.seed_receipt(p_customer uuid, p_at timestamptz)
returns text
language sql
as $$
    select coalesce(nullif(current_setting('korvani.seed_base_url', true), ''), 'http://127.0.0.1:54321')
           || '/storage/v1/object/public/payment-receipts/customers/' || p_customer || '/receipts/'
           || (extract(epoch from p_at) * 1000)::bigint || '.png';
$$;

create or replace function pg_temp.seed_notice(p_user uuid, p_type text, p_title text, p_body text,
                                               p_data jsonb, p_read boolean, p_at timestamptz)
returns void
language sql
as $$
    insert into public.notifications (user_id, type, title, body, data, is_read, created_at)
    values (p_user, p_type, p_title, p_body, p_data, p_read, p_at);
$$;

do $$
declare
    t constant timestamptz := now();
    accounts jsonb := '{}';
    line text;
    parts text[];
    shop uuid;
    cust uuid;
    cust2 uuid;
    banned uuid;
    unverified uuid;
    offline uuid := gen_random_uuid();
    shop_label constant text := 'بقالة النور';
    cust_name constant text := 'Mariem Sidi';
    nido uuid; rice uuid; oil uuid; sugar uuid; yogurt uuid; tea uuid; bread uuid; card uuid;
    o public.orders;
    ref jsonb;
begin
    for line in select btrim(l) from regexp_split_to_table(current_setting('korvani.seed_accounts'), E'\n') l
    loop
        continue when line = '' or line like '#%';
        parts := regexp_split_to_array(line, '\s+');
        accounts := accounts || jsonb_build_object(parts[1], jsonb_build_object(
            'username', parts[2], 'pin', parts[3], 'staff_pin', nullif(parts[4], '-')));
    end loop;
    if not (accounts ?& array['shop', 'customer', 'customer2', 'banned', 'unverified']) then
        raise exception 'seed: the accounts file must name shop, customer, customer2, banned and unverified';
    end if;

    -- A reload starts from nothing: the demo accounts go with everything they own.
    delete from auth.users a
     using public.users u
     where u.id = a.id
       and (u.username in (accounts #>> '{shop,username}', accounts #>> '{customer,username}',
                           accounts #>> '{customer2,username}', accounts #>> '{banned,username}',
                           accounts #>> '{unverified,username}')
            or u.phone in ('+22236000001', '+22246000002', '+22222000003'));

    -- Accounts.
    shop := pg_temp.seed_account(accounts #>> '{shop,username}', accounts #>> '{shop,pin}',
                                 accounts #>> '{shop,staff_pin}', 'shop', 'أحمد سالم', '+22236000001',
                                 'demo.shop@example.com', 'ar', t - interval '120 days',
                                 t - interval '5 minutes');
    cust := pg_temp.seed_account(accounts #>> '{customer,username}', accounts #>> '{customer,pin}',
                                 accounts #>> '{customer,staff_pin}', 'customer', cust_name, '+22246000002',
                                 'demo.customer@example.com', 'fr', t - interval '60 days',
                                 t - interval '3 minutes');
    cust2 := pg_temp.seed_account(accounts #>> '{customer2,username}', accounts #>> '{customer2,pin}',
                                  accounts #>> '{customer2,staff_pin}', 'customer', 'عبد الله محمد',
                                  '+22222000003', 'demo.customer2@example.com', 'ar', t - interval '30 days',
                                  t - interval '20 hours');
    banned := pg_temp.seed_account(accounts #>> '{banned,username}', accounts #>> '{banned,pin}',
                                   accounts #>> '{banned,staff_pin}', 'customer', 'سيدي ولد أحمد', null,
                                   'demo.banned@example.com', 'ar', t - interval '45 days',
                                   t - interval '1 day');
    -- Registered and signed in before, the address still waiting for its code.
    unverified := pg_temp.seed_account(accounts #>> '{unverified,username}', accounts #>> '{unverified,pin}',
                                       accounts #>> '{unverified,staff_pin}', 'customer', 'Aïcha Ba', null,
                                       'demo.unverified@example.com', 'fr', t - interval '3 days',
                                       t - interval '2 days');
    update public.users set email_verified = false where id = unverified;
    insert into public.shops (id, shop_name, shop_type, is_open, created_at)
    values (shop, shop_label, 'grocery', true, t - interval '120 days');
    insert into public.shop_bank_accounts (shop_id, bank, number)
    values (shop, 'bankily', '36000001'), (shop, 'masrafi', '36000001'), (shop, 'sedad', '36000001');

    -- Memberships: the customer joined by code and has a credit book of 5000 UM; the second one
    -- joined by QR code and asked for a book three hours ago.
    insert into public.shop_customers (shop_id, customer_id, joined_via, joined_at, credit_enabled,
                                       credit_limit, credit_expiry)
    values (shop, cust, 'code', t - interval '55 days', true, 5000, current_date + 60),
           (shop, cust2, 'qr', t - interval '20 days', false, 0, null);
    insert into public.customer_logs (shop_id, customer_id, type, description, created_at)
    values (shop, cust, 'credit_enabled', null, t - interval '50 days'),
           (shop, cust, 'credit_limit_changed', '5000 UM', t - interval '50 days'),
           (shop, cust, 'credit_expiry_changed', to_char(current_date + 60, 'YYYY-MM-DD'),
            t - interval '50 days');
    insert into public.credit_requests (shop_id, customer_id, kind, status, created_at)
    values (shop, cust2, 'open', 'pending', t - interval '3 hours');
    perform pg_temp.seed_notice(shop, 'credit_open_request', 'طلب فتح دفتر دين',
                                'يطلب عبد الله محمد فتح دفتر دين — حدّد السقف والمدة',
                                '{"route": "/shop/clients"}', false, t - interval '3 hours');

    -- Products: by piece, by weight, discounted, out of stock, expiring tomorrow, not on credit.
    nido := pg_temp.seed_product(shop, 'حليب نيدو 400غ', 'par_unite', 250, 210, 24, 30,
                                 t - interval '90 days', '{"barcode": "6281006123457"}');
    rice := pg_temp.seed_product(shop, 'أرز بسمتي', 'par_kg', 45, 36, 38.5, 60, t - interval '90 days',
                                 '{"sell_by_half": true}');
    oil := pg_temp.seed_product(shop, 'زيت الطهي 1 لتر', 'par_unite', 120, 90, 30, 40,
                                t - interval '60 days', '{"discount": 15, "barcode": "4820001583215"}');
    sugar := pg_temp.seed_product(shop, 'سكر', 'par_kg', 40, 32, 0, 50, t - interval '80 days');
    yogurt := pg_temp.seed_product(shop, 'Yaourt nature', 'par_unite', 30, 22, 18, 24, t - interval '2 days',
                                   jsonb_build_object('expiry', current_date + 1));
    tea := pg_temp.seed_product(shop, 'Thé vert de Chine', 'par_unite', 60, 45, 50, 60,
                                t - interval '90 days');
    bread := pg_temp.seed_product(shop, 'خبز', 'par_unite', 10, 7, 60, 80, t - interval '100 days');
    card := pg_temp.seed_product(shop, 'Carte Mattel 500', 'par_unite', 500, 480, 40, 50,
                                 t - interval '45 days', '{"debt_banned": true}');

    -- An offline customer with an open book: an old balance, a part-credit sale, a cash payment.
    insert into public.offline_customers (id, shop_id, name, phone, credit_enabled, credit_limit,
                                          credit_expiry, created_at)
    values (offline, shop, 'محمد الأمين', '+22233000004', true, 3000, null, t - interval '40 days');
    insert into public.offline_logs (offline_customer_id, shop_id, type, created_at)
    values (offline, shop, 'credit_enabled', t - interval '40 days');
    o := pg_temp.seed_order(shop, null, offline, 'completed', t - interval '7 days', t - interval '7 days',
                            array[rice, tea, oil], array[10, 1, 1],
                            jsonb_build_object('credit', 400, 'is_manual', true, 'note', 'محمد الأمين',
                                               'stock_taken', t - interval '7 days'));
    insert into public.offline_debts (offline_customer_id, shop_id, amount, description, created_at)
    values (offline, shop, 500, 'رصيد سابق', t - interval '40 days'),
           (offline, shop, o.credit_amount, 'pos_partial', t - interval '7 days'),
           (offline, shop, -300, 'دفعة نقدية', t - interval '2 days');

    -- The customer's orders, one in every status, the credit book they wrote, payments.
    -- Withdrawn: a credit order returned by the shop; its credit and stock given back.
    o := pg_temp.seed_order(shop, cust, null, 'withdrawn', t - interval '9 days',
                            t - interval '9 days' + interval '3 hours', array[rice, oil, bread],
                            array[3, 1, 6],
                            jsonb_build_object('credit', 'all',
                                               'cancel_reason', 'لم يحضر الزبون لاستلام الطلب'));
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, shop, o.credit_amount, 'credit_purchase', o.created_at),
           (cust, shop, -o.credit_amount, 'order_withdrawn', o.updated_at);
    perform pg_temp.seed_notice(cust, 'order_returned', 'تم إرجاع طلبك',
                                'تم إرجاع طلبك: لم يحضر الزبون لاستلام الطلب',
                                jsonb_build_object('route', '/customer/orders', 'order_id', o.id::text), true,
                                o.updated_at);

    -- Completed: a credit order delivered six days ago.
    o := pg_temp.seed_order(shop, cust, null, 'completed', t - interval '6 days',
                            t - interval '6 days' + interval '3 hours', array[rice, tea], array[10, 2],
                            jsonb_build_object('credit', 'all',
                                               'prep_deadline', t - interval '6 days' + interval '40 minutes',
                                               'stock_taken', t - interval '6 days' + interval '20 minutes'));
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, shop, o.credit_amount, 'credit_purchase', o.created_at);
    perform pg_temp.seed_notice(shop, 'new_order', 'Nouvelle commande à crédit',
                                'Commande à crédit de ' || cust_name || ' : ' || round(o.total) || ' UM',
                                jsonb_build_object('route', '/shop/orders', 'order_id', o.id::text,
                                                   'highlightOrderId', o.id::text), true, o.created_at);
    perform pg_temp.seed_notice(shop, 'order_completed', 'Commande livrée',
                                'Le client a confirmé la réception',
                                jsonb_build_object('route', '/shop/orders', 'order_id', o.id::text), true,
                                o.updated_at);

    -- A debt the shop recorded and the customer approved.
    insert into public.debt_requests (shop_id, customer_id, amount, description, expires_at, status,
                                      created_at)
    values (shop, cust, 1000, 'بضاعة الشهر الماضي', t - interval '3 days', 'approved',
            t - interval '5 days');
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, shop, 1000, 'بضاعة الشهر الماضي', t - interval '5 days' + interval '1 hour');
    perform pg_temp.seed_notice(cust, 'debt_request', 'طلب دين جديد',
                                'طلب ' || shop_label || ' تسجيل دين بقيمة 1000 UM — يرجى الموافقة أو الرفض',
                                '{"route": "/customer/debts"}', true, t - interval '5 days');
    perform pg_temp.seed_notice(shop, 'debt_approved', 'Dette approuvée',
                                cust_name || ' a approuvé une dette de 1000 UM', '{"route": "/shop/clients"}',
                                true, t - interval '5 days' + interval '1 hour');

    -- A sale on credit at the counter.
    o := pg_temp.seed_order(shop, cust, null, 'completed', t - interval '4 days', t - interval '4 days',
                            array[nido, oil, bread], array[1, 1, 5],
                            jsonb_build_object('credit', 'all', 'is_manual', true,
                                               'stock_taken', t - interval '4 days'));
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, shop, o.credit_amount, 'pos_credit', o.created_at);
    insert into public.customer_logs (shop_id, customer_id, type, description, created_at)
    values (shop, cust, 'pos_sale', round(o.total) || ' UM', o.created_at);

    -- Cancelled by the customer while pending: the credit entry reversed.
    o := pg_temp.seed_order(shop, cust, null, 'cancelled', t - interval '3 days',
                            t - interval '3 days' + interval '10 minutes', array[tea, bread], array[2, 8],
                            '{"credit": "all"}');
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, shop, o.credit_amount, 'credit_purchase', o.created_at),
           (cust, shop, -o.credit_amount, 'order_cancelled', o.updated_at);

    -- A repayment by transfer, confirmed; another one rejected.
    insert into public.payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url, amount,
                                       status, created_at)
    values (shop, cust, 'debt', 'bankily', '46000002', pg_temp.seed_receipt(cust, t - interval '3 days'), 500,
            'confirmed', t - interval '3 days');
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, shop, -500, 'repayment', t - interval '2 days');
    perform pg_temp.seed_notice(shop, 'payment_proof', 'Reçu de remboursement',
                                cust_name || ' a envoyé un reçu de 500 UM',
                                '{"route": "/shop/debts", "tab": "pending"}', true, t - interval '3 days');
    perform pg_temp.seed_notice(cust, 'payment_confirmed', 'تم تأكيد دفعتك ✓', 'تم خصم دفعتك من الدين',
                                '{"route": "/customer/debts"}', true, t - interval '2 days');
    insert into public.payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url, amount,
                                       status, reject_reason, created_at)
    values (shop, cust, 'debt', 'sedad', '46000002', pg_temp.seed_receipt(cust, t - interval '36 hours'), 300,
            'rejected', 'لم يصل المبلغ إلى الحساب', t - interval '36 hours');
    perform pg_temp.seed_notice(shop, 'payment_proof', 'Reçu de remboursement',
                                cust_name || ' a envoyé un reçu de 300 UM',
                                '{"route": "/shop/debts", "tab": "pending"}', true, t - interval '36 hours');
    perform pg_temp.seed_notice(cust, 'payment_rejected', 'تم رفض دفعتك', 'تم رفض دفعة الدين',
                                '{"route": "/customer/debts"}', true, t - interval '30 hours');

    -- Rejected by the shop: cancelled with the shop's reason.
    o := pg_temp.seed_order(shop, cust, null, 'cancelled', t - interval '2 days',
                            t - interval '2 days' + interval '15 minutes', array[sugar], array[2],
                            '{"cancel_reason": "نفد السكر من المخزون"}');
    perform pg_temp.seed_notice(cust, 'order_rejected', 'تم رفض طلبك', 'تم رفض طلبك: نفد السكر من المخزون',
                                jsonb_build_object('route', '/customer/orders', 'order_id', o.id::text), true,
                                o.updated_at);

    -- A deduction the shop recorded.
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, shop, -200, 'manual_payment', t - interval '1 day');
    perform pg_temp.seed_notice(cust, 'debt_deducted', 'خصم من دينك', 'خصم المتجر 200 UM من دينك',
                                '{"route": "/customer/debts"}', true, t - interval '1 day');

    -- Ready: accepted with 15 minutes of preparation, ready since.
    o := pg_temp.seed_order(shop, cust, null, 'ready', t - interval '2 hours', t - interval '95 minutes',
                            array[tea, nido], array[2, 1],
                            jsonb_build_object('prep_deadline', t - interval '95 minutes',
                                               'stock_taken', t - interval '110 minutes'));
    ref := jsonb_build_object('route', '/customer/orders', 'order_id', o.id::text);
    perform pg_temp.seed_notice(cust, 'order_preparing', 'طلبك قيد التحضير',
                                'يتم تحضير طلبك الآن — جاهز خلال 15 دقيقة', ref, true,
                                t - interval '110 minutes');
    perform pg_temp.seed_notice(cust, 'order_ready', 'طلبك جاهز', 'طلبك جاهز للاستلام', ref, false,
                                o.updated_at);

    -- A debt request waiting for the customer's answer.
    insert into public.debt_requests (shop_id, customer_id, amount, description, expires_at, status,
                                      created_at)
    values (shop, cust, 150, 'خبز وحليب', t + interval '46 hours', 'pending', t - interval '2 hours');
    perform pg_temp.seed_notice(cust, 'debt_request', 'طلب دين جديد',
                                'طلب ' || shop_label || ' تسجيل دين بقيمة 150 UM — يرجى الموافقة أو الرفض',
                                '{"route": "/customer/debts"}', false, t - interval '2 hours');

    -- A repayment proof waiting for the shop.
    insert into public.payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url, amount,
                                       status, created_at)
    values (shop, cust, 'debt', 'bankily', '46000002', pg_temp.seed_receipt(cust, t - interval '45 minutes'),
            400, 'pending', t - interval '45 minutes');
    perform pg_temp.seed_notice(shop, 'payment_proof', 'Reçu de remboursement',
                                cust_name || ' a envoyé un reçu de 400 UM',
                                '{"route": "/shop/debts", "tab": "pending"}', false,
                                t - interval '45 minutes');

    -- Accepted: paid by transfer, the order proof confirmed.
    o := pg_temp.seed_order(shop, cust, null, 'accepted', t - interval '40 minutes',
                            t - interval '30 minutes', array[rice, oil], array[5, 1], '{"is_paid": true}');
    insert into public.payment_proofs (shop_id, customer_id, order_id, type, bank, bank_phone, image_url,
                                       amount, status, created_at)
    values (shop, cust, o.id, 'order', 'masrafi', '46000002',
            pg_temp.seed_receipt(cust, t - interval '38 minutes'), o.total, 'confirmed',
            t - interval '38 minutes');
    perform pg_temp.seed_notice(shop, 'new_order', 'Nouvelle commande',
                                'Nouvelle commande de ' || cust_name || ' : ' || round(o.total) || ' UM',
                                jsonb_build_object('route', '/shop/orders', 'order_id', o.id::text), true,
                                t - interval '38 minutes');
    perform pg_temp.seed_notice(cust, 'payment_confirmed', 'تم تأكيد دفعتك ✓', 'تم قبول طلبك بعد تأكيد الدفع',
                                '{"route": "/customer/orders"}', false, t - interval '30 minutes');

    -- Preparing: accepted ten minutes ago with 20 minutes of preparation.
    o := pg_temp.seed_order(shop, cust, null, 'preparing', t - interval '25 minutes',
                            t - interval '10 minutes', array[yogurt, bread], array[4, 5],
                            jsonb_build_object('prep_deadline', t + interval '10 minutes',
                                               'stock_taken', t - interval '10 minutes'));
    perform pg_temp.seed_notice(cust, 'order_preparing', 'طلبك قيد التحضير',
                                'يتم تحضير طلبك الآن — جاهز خلال 20 دقيقة',
                                jsonb_build_object('route', '/customer/orders', 'order_id', o.id::text),
                                false, t - interval '10 minutes');

    -- Pending: a credit order placed a quarter of an hour ago.
    o := pg_temp.seed_order(shop, cust, null, 'pending', t - interval '15 minutes', t - interval '15 minutes',
                            array[nido, tea], array[2, 1], '{"credit": "all"}');
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, shop, o.credit_amount, 'credit_purchase', o.created_at);
    perform pg_temp.seed_notice(shop, 'new_order', 'Nouvelle commande à crédit',
                                'Commande à crédit de ' || cust_name || ' : ' || round(o.total) || ' UM',
                                jsonb_build_object('route', '/shop/orders', 'order_id', o.id::text,
                                                   'highlightOrderId', o.id::text), false, o.created_at);

    -- A walk-in buyer paid cash at the counter yesterday.
    perform pg_temp.seed_order(shop, null, null, 'completed', t - interval '26 hours',
                               t - interval '26 hours', array[card, bread], array[1, 4],
                               jsonb_build_object('is_paid', true, 'is_manual', true, 'note', 'POS',
                                                  'stock_taken', t - interval '26 hours'));

    -- The second customer: an old delivered order and a new one waiting.
    perform pg_temp.seed_order(shop, cust2, null, 'completed', t - interval '10 days',
                               t - interval '10 days' + interval '2 hours', array[nido], array[2],
                               jsonb_build_object(
                                   'prep_deadline', t - interval '10 days' + interval '30 minutes',
                                   'stock_taken', t - interval '10 days' + interval '10 minutes'));
    perform pg_temp.seed_order(shop, cust2, null, 'pending', t - interval '30 minutes',
                               t - interval '30 minutes', array[bread, yogurt], array[10, 2]);

    -- Today's chats (the apps show the last 24 hours): (sender, text, sent, read) per message.
    insert into public.messages (shop_id, customer_id, sender_id, content, created_at, delivered_at, read_at)
    select shop, m.customer, m.sender, m.content, t - m.sent, t - m.sent, t - m.seen
      from (values (cust, cust, 'Bonjour, vous avez du lait Nido ?', interval '180 minutes',
                    interval '170 minutes'),
                   (cust, shop, 'نعم، متوفر. كم علبة تريدين؟', interval '165 minutes',
                    interval '160 minutes'),
                   (cust, cust, 'Deux boîtes, je passe la commande.', interval '155 minutes',
                    interval '150 minutes'),
                   (cust, cust, 'J''ai commandé à crédit, merci !', interval '14 minutes', null),
                   (cust, shop, 'شكراً، سيكون جاهزاً قريباً', interval '5 minutes', null),
                   (cust2, cust2, 'أين طلبي؟ تأخرتم كثيراً!!', interval '23 hours', interval '1370 minutes'),
                   (cust2, shop, 'الطلب جاهز منذ ساعة، تفضل باستلامه', interval '1360 minutes',
                    interval '1355 minutes')) as m(customer, sender, content, sent, seen);
    perform pg_temp.seed_notice(shop, 'new_message', 'Nouveau message', 'J''ai commandé à crédit, merci !',
                                '{"route": "/shop/messages"}', false, t - interval '14 minutes');
    ref := jsonb_build_object('route', '/customer/messages/chat', 'shop_id', shop::text,
                              'shop_name', shop_label);
    perform pg_temp.seed_notice(cust, 'new_message', 'رسالة جديدة', 'شكراً، سيكون جاهزاً قريباً', ref, false,
                                t - interval '5 minutes');
    perform pg_temp.seed_notice(cust2, 'new_message', 'رسالة جديدة', 'الطلب جاهز منذ ساعة، تفضل باستلامه',
                                ref, true, t - interval '1360 minutes');

    -- A customer banned yesterday for three days, his orders of the two weeks before on the ban
    -- screen's chart: (days before now, status) per order, none of them on credit.
    insert into public.shop_customers (shop_id, customer_id, joined_via, joined_at)
    values (shop, banned, 'code', t - interval '40 days');
    perform pg_temp.seed_order(shop, banned, null, x.status, t - x.days * interval '1 day',
                               t - x.days * interval '1 day' + interval '20 minutes', array[bread, tea],
                               array[x.days, 1],
                               case when x.status = 'completed'
                                    then jsonb_build_object('is_paid', true, 'stock_taken',
                                                            t - x.days * interval '1 day')
                                    else '{"cancel_reason": "لم يحضر الزبون لاستلام الطلب"}' end)
      from (values (13, 'completed'), (11, 'cancelled'), (10, 'completed'), (8, 'cancelled'),
                   (8, 'cancelled'), (6, 'completed'), (4, 'cancelled'), (3, 'cancelled'),
                   (2, 'cancelled'), (2, 'cancelled'), (2, 'cancelled')) as x(days, status);
    update public.users
       set is_banned = true, banned_at = t - interval '1 day', banned_until = t + interval '2 days',
           ban_reason = 'طلبات كثيرة لم تُستلم رغم تحضيرها'
     where id = banned;
    insert into public.ban_history (user_id, reason, created_at)
    values (banned, 'طلبات كثيرة لم تُستلم رغم تحضيرها', t - interval '1 day');

    -- The second customer's conversation is suspended for a day, two hours of it left.
    insert into public.conversation_blocks (shop_id, customer_id, blocked_until, created_at)
    values (shop, cust2, t + interval '2 hours', t - interval '22 hours');
end
$$;
