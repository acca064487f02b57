-- The demo customer's other shops: "Boutique du Sud", open, with two bank accounts, a catalogue of
-- every kind, a credit book with entries, a pending debt request and a pending repayment proof;
-- "Épicerie de l'Est", joined, offering a credit book; "Kiosque de l'Ouest", left a month ago.
-- The three shop accounts (PIN 555555) are this file's own: a reload replaces them.
do $$
declare
    t timestamptz := now();
    cust uuid := (select id from public.users where username = 'demo_customer');
    sud uuid;
    est uuid;
    ouest uuid;
    shop record;
begin
    if cust is null then
        raise exception 'seed: the demo customer is missing';
    end if;
    delete from auth.users a
     using public.users u
     where u.id = a.id and u.username in ('demo_shop_sud', 'demo_shop_est', 'demo_shop_ouest');

    for shop in select * from (values
        ('demo_shop_sud', 'Boutique du Sud', 'سالم ولد محمد', '+22236000011', true),
        ('demo_shop_est', 'Épicerie de l''Est', 'Mariem Diallo', '+22236000012', true),
        ('demo_shop_ouest', 'Kiosque de l''Ouest', 'أحمدو ولد سيدي', '+22236000013', false))
        as s(username, shop_name, owner, phone, is_open)
    loop
        declare
            uid uuid := gen_random_uuid();
        begin
            insert into auth.users (id, email, created_at) values (uid, null, t - interval '200 days');
            insert into public.users (id, username, phone, email, email_verified, role, name, language,
                                      terms_accepted_at, onboarding_completed, created_at, last_seen)
            values (uid, shop.username, shop.phone, null, false, 'shop', shop.owner, 'fr',
                    t - interval '200 days', true, t - interval '200 days', t - interval '1 hour');
            insert into private.user_secrets (user_id, pin_hash, terms_version, updated_at)
            values (uid, private.hash_secret('555555'), '2026-07', t - interval '200 days');
            insert into public.shops (id, shop_name, shop_type, is_open, created_at)
            values (uid, shop.shop_name, 'grocery', shop.is_open, t - interval '200 days');
            case shop.username
                when 'demo_shop_sud' then sud := uid;
                when 'demo_shop_est' then est := uid;
                else ouest := uid;
            end case;
        end;
    end loop;

    insert into public.shop_bank_accounts (shop_id, bank, number)
    values (sud, 'bankily', '36000011'), (sud, 'click', '36000111');

    -- By piece, by weight (sold by halves too), discounted, not on credit, out of stock, expiring.
    insert into public.products (shop_id, name_ar, name_fr, price, unit_type, stock, capital_cost, profit,
                                 discount_active, discount_value, debt_banned, sell_by_half, expiry_date,
                                 created_at)
    values (sud, 'صابون', 'Savon', 35, 'par_unite', 40, 25, 10, false, 0, false, false, null,
            t - interval '60 days'),
           (sud, 'بطاطس', 'Pommes de terre', 30, 'par_kg', 25.5, 22, 8, false, 0, false, true, null,
            t - interval '50 days'),
           (sud, 'معكرونة', 'Pâtes 500 g', 50, 'par_unite', 30, 38, 12, true, 10, false, false, null,
            t - interval '40 days'),
           (sud, 'رصيد شنقيطل', 'Recharge Chinguitel', 200, 'par_unite', 25, 190, 10, false, 0, true, false,
            null, t - interval '30 days'),
           (sud, 'تمر', 'Dattes', 80, 'par_kg', 0, 60, 20, false, 0, false, false, null,
            t - interval '90 days'),
           (sud, 'لبن طازج', 'Lait frais', 25, 'par_unite', 12, 18, 7, false, 0, false, false,
            current_date + 1, t - interval '3 days');

    -- Memberships: a credit book at the South shop, a plain one at the East shop, the West one left.
    insert into public.shop_customers (shop_id, customer_id, joined_via, joined_at, is_active,
                                       credit_enabled, credit_limit, credit_expiry)
    values (sud, cust, 'qr', t - interval '35 days', true, true, 2000, current_date + 45),
           (est, cust, 'code', t - interval '12 days', true, false, 0, null),
           (ouest, cust, 'code', t - interval '90 days', false, false, 0, null);

    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, sud, 600, 'manual_debt', t - interval '20 days'),
           (cust, sud, 350, 'Gaz 12 kg', t - interval '9 days'),
           (cust, sud, -400, 'repayment', t - interval '5 days');
    insert into public.debt_requests (shop_id, customer_id, amount, description, expires_at, created_at)
    values (sud, cust, 150, 'Riz 5 kg', t + interval '40 hours', t - interval '8 hours');
    insert into public.payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url, amount,
                                       created_at)
    values (sud, cust, 'debt', 'bankily', '46000002',
            current_setting('korvani.seed_base_url', true)
                || '/storage/v1/object/public/payment-receipts/customers/' || cust
                || '/receipts/demo-sud.png',
            200, t - interval '2 hours');
    insert into public.credit_requests (shop_id, customer_id, kind, status, offer_limit, offer_expiry,
                                        created_at)
    values (est, cust, 'offer', 'pending', 1500, current_date + 90, t - interval '1 day');
end
$$;
