-- Shops under load, for measuring the app by hand (scripts/backend seed --large, bench/app): the
-- shop "bench_large" with 5,000 member customers, 5,000 products and 20,000 orders, and
-- "bench_small" with the same shape at a hundredth of it (50, 50, 200) to compare against. Every
-- list a shop screen shows grows with them: credit books and debts, repayment proofs, today's
-- conversations, expenses and losses. Run as the superuser in one transaction; the rows are made
-- by set-based statements, so loading takes seconds. Loading again replaces both shops and all
-- they own (their customers' accounts are kept). Both owners sign in with the PIN 246810; the
-- customers cannot sign in.
set client_encoding = 'UTF8';

create or replace function pg_temp.seed_bulk_shop(p_username text, p_label text, p_customers integer,
                                                  p_products integer, p_orders integer,
                                                  p_in_progress integer default null)
returns void
language plpgsql
as $$
declare
    t constant timestamptz := now();
    shop uuid := gen_random_uuid();
    old_shop uuid;
begin
    -- Nobody follows a seed live, and a realtime change row and notice for each of some 130,000
    -- rows would be most of the load's time: the bulk rows go out and in without triggers, the
    -- references to them that the foreign keys would clear are cleared by hand, and what the
    -- products' stock trigger would set is written below. The shop's account goes with its
    -- triggers, so anything else it owns goes with it as usual. The customers' accounts are kept
    -- from one load to the next: deleting thousands of accounts through every foreign key that
    -- names a user would take longer than the rest of the load.
    set local session_replication_role = replica;
    select id into old_shop from public.users where username = p_username;
    update public.reports r set order_id = null
      from public.orders o where o.id = r.order_id and o.shop_id = old_shop;
    update public.reports r set payment_id = null
      from public.payment_proofs p where p.id = r.payment_id and p.shop_id = old_shop;
    delete from public.order_items i using public.orders o where o.id = i.order_id and o.shop_id = old_shop;
    delete from private.order_stock s using public.orders o where o.id = s.order_id and o.shop_id = old_shop;
    delete from public.payment_proofs where shop_id = old_shop;
    delete from public.messages where shop_id = old_shop;
    delete from public.debts where shop_id = old_shop;
    delete from public.inventory_losses where shop_id = old_shop;
    delete from public.shop_expenses where shop_id = old_shop;
    delete from public.orders where shop_id = old_shop;
    delete from private.shop_order_days where shop_id = old_shop;
    delete from private.shop_product_days where shop_id = old_shop;
    delete from private.shop_client_figures where shop_id = old_shop;
    delete from public.products where shop_id = old_shop;
    delete from public.shop_customers where shop_id = old_shop;
    set local session_replication_role = origin;
    delete from auth.users where id = old_shop;
    set local session_replication_role = replica;

    insert into auth.users (id, created_at) values (shop, t - interval '200 days');
    insert into public.users (id, username, email, email_verified, role, name, language, terms_accepted_at,
                              onboarding_completed, created_at, last_seen)
    values (shop, p_username, p_username || '@example.com', true, 'shop', p_label, 'fr',
            t - interval '200 days', true, t - interval '200 days', t);
    insert into private.user_secrets (user_id, pin_hash, terms_version, updated_at)
    values (shop, private.hash_secret('246810'), '2026-07', t - interval '200 days');
    insert into public.shops (id, shop_name, shop_type, is_open, created_at)
    values (shop, p_label, 'grocery', true, t - interval '200 days');

    -- Customers: members since some day of the last 180, every other one with a credit book.
    create temp table bulk_customers on commit drop as
    select g.n, coalesce(u.id, gen_random_uuid()) as id, u.id is null as fresh
      from generate_series(1, p_customers) g(n)
      left join public.users u on u.username = p_username || '.' || g.n;
    analyze bulk_customers;
    insert into auth.users (id, created_at)
    select id, t - (n % 180) * interval '1 day' from bulk_customers where fresh;
    insert into public.users (id, username, email_verified, role, name, language, terms_accepted_at,
                              onboarding_completed, created_at, last_seen)
    select id, p_username || '.' || n, true, 'customer',
           case when n % 2 = 0 then 'Client ' || n else 'زبون ' || n end,
           case when n % 2 = 0 then 'fr' else 'ar' end, t - (n % 180) * interval '1 day', true,
           t - (n % 180) * interval '1 day', t - (n % 48) * interval '1 hour'
      from bulk_customers where fresh;
    insert into public.shop_customers (shop_id, customer_id, joined_via, joined_at, credit_enabled,
                                       credit_limit, credit_expiry)
    select shop, id, case when n % 3 = 0 then 'qr' else 'code' end, t - (n % 180) * interval '1 day',
           n % 2 = 1, case when n % 2 = 1 then 5000 else 0 end,
           case when n % 2 = 1 then current_date + 60 end
      from bulk_customers;

    -- Products: by piece and by weight, one in 25 out of stock.
    create temp table bulk_products on commit drop as
    select n, gen_random_uuid() as id, 10 + (n * 37) % 990 as price from generate_series(1, p_products) n;
    analyze bulk_products;
    insert into public.products (id, shop_id, name_ar, name_fr, price, unit_type, stock, barcode, capital_cost,
                                 profit, discount_active, discount_value, low_stock_threshold, created_at,
                                 created_stock, is_available, out_of_stock_at)
    select id, shop, 'منتج ' || n, 'منتج ' || n, price, case when n % 4 = 0 then 'par_kg' else 'par_unite' end,
           case when n % 25 = 0 then 0 else 5 + n % 95 end, lpad(n::text, 13, '6'), price * 0.8, price * 0.2,
           false, 0, 1, t - (n % 150) * interval '1 day', 100, n % 25 <> 0,
           case when n % 25 = 0 then t - (n % 7) * interval '1 day' end
      from bulk_products;

    -- Orders: a quarter still active (pending, accepted, preparing, ready), or the first
    -- p_in_progress when given, the rest delivered, cancelled or returned over the history's days
    -- (90, or one per 250 orders beyond 22,500, so a long history spreads over years); two lines
    -- each, the first on credit now and then. Some share their creation instant, as a busy
    -- counter's sales do.
    create temp table bulk_orders on commit drop as
    select g.n, gen_random_uuid() as id, c.id as customer, a.id as first, b.id as second,
           case when g.active then (array['pending', 'accepted', 'preparing', 'ready'])[1 + (g.n / 4) % 4]
                when g.n % 10 = 1 then 'cancelled'
                when g.n % 50 = 3 then 'withdrawn'
                else 'completed' end as status,
           case when g.active then t - (g.n % 240) * interval '1 minute'
                else date_trunc('minute', t) - (1 + g.n % greatest(90, p_orders / 250)) * interval '1 day'
                     - (g.n % 600) * interval '1 minute' end as created
      from (select n, case when p_in_progress is null then n % 4 = 0 else n <= p_in_progress end as active
              from generate_series(1, p_orders) n) g
      join bulk_customers c on c.n = 1 + (g.n * 7) % p_customers
      join bulk_products a on a.n = 1 + g.n % p_products
      join bulk_products b on b.n = 1 + (g.n * 13) % p_products;
    analyze bulk_orders;
    insert into public.orders (id, shop_id, customer_id, status, total, is_paid, is_credit, credit_amount,
                               prep_deadline, cancel_reason, created_at, updated_at)
    select o.id, shop, o.customer, o.status, a.price + 2 * b.price, o.status = 'completed' and o.n % 5 <> 2,
           o.n % 5 = 2, case when o.n % 5 = 2 then a.price + 2 * b.price else 0 end,
           -- Preparation ends days ahead: a shop signing in with a thousand overdue orders would
           -- spend its first minutes marking them ready.
           case when o.status = 'preparing' then t + (1 + o.n % 7) * interval '1 day'
                when o.status = 'ready' then o.created + interval '20 minutes' end,
           case when o.status = 'cancelled' then 'نفد المنتج من المخزون' end, o.created,
           o.created + case when o.status = 'pending' then interval '0' else interval '10 minutes' end
      from bulk_orders o
      join bulk_products a on a.id = o.first
      join bulk_products b on b.id = o.second;
    insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type, quantity,
                                    unit_price, subtotal, profit)
    select o.id, p.id, 'منتج ' || p.n, 'منتج ' || p.n, 'par_unite', l.q, p.price, l.q * p.price, l.q * p.price * 0.2
      from bulk_orders o
     cross join lateral (values (o.first, 1), (o.second, 2)) as l(product, q)
      join bulk_products p on p.id = l.product;

    -- The day figures that the orders' trigger would have kept.
    insert into private.shop_order_days (shop_id, day, completed_total, counted, completed, credit_total,
                                         profit_total)
    select shop, (o.created_at at time zone 'UTC')::date,
           coalesce(sum(o.total) filter (where o.status = 'completed'), 0),
           count(*) filter (where not o.is_archived or o.status in ('completed', 'cancelled', 'withdrawn')),
           count(*) filter (where o.status = 'completed'),
           coalesce(sum(o.credit_amount) filter (where o.status = 'completed'), 0),
           coalesce(sum(p.profit) filter (where o.status = 'completed'), 0)
      from public.orders o
      left join (select i.order_id, sum(i.quantity * i.profit) as profit
                   from public.order_items i join bulk_orders b on b.id = i.order_id
                  group by i.order_id) p on p.order_id = o.id
     where o.shop_id = shop
     group by 2;
    -- And each day's sales per product, which the lines' trigger would have kept.
    insert into private.shop_product_days select * from private.product_days_counted(shop);

    -- Credit books: what each credit order wrote, and a repayment now and then.
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    select o.customer_id, shop, o.credit_amount, 'credit_purchase', o.created_at
      from public.orders o where o.shop_id = shop and o.credit_amount > 0;
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    select c.id, shop, case when c.n % 2 = 1 then 300 + c.n % 700 else -(50 + c.n % 200) end,
           case when c.n % 2 = 1 then 'رصيد سابق' else 'repayment' end, t - (c.n % 30) * interval '1 day'
      from bulk_customers c where c.n % 2 = 1 or c.n % 10 = 4;
    insert into public.payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url, amount, status,
                                       created_at)
    select shop, c.id, 'debt', (array['bankily', 'masrafi', 'sedad'])[1 + c.n % 3], '46000002',
           'http://127.0.0.1:54321/storage/v1/object/public/payment-receipts/customers/' || c.id
               || '/receipts/' || c.n || '.jpg',
           100 + c.n % 400, (array['pending', 'confirmed', 'rejected'])[1 + c.n % 3],
           t - (c.n % 72) * interval '1 hour'
      from bulk_customers c;

    -- Each client's order count and credit book, as the orders' and debts' triggers would keep them.
    insert into private.shop_client_figures (shop_id, customer_id, orders, owed, repaid, entries)
    select shop, c.id, coalesce(o.orders, 0), coalesce(d.owed, 0), coalesce(d.repaid, 0), coalesce(d.entries, 0)
      from bulk_customers c
      left join (select customer_id, count(*) as orders from public.orders where shop_id = shop
                  group by customer_id) o on o.customer_id = c.id
      left join (select customer_id, coalesce(sum(amount) filter (where amount > 0), 0) as owed,
                        coalesce(-sum(amount) filter (where amount < 0), 0) as repaid, count(*) as entries
                   from public.debts where shop_id = shop group by customer_id) d on d.customer_id = c.id
     where o.orders is not null or d.entries is not null;

    -- Today's conversations: a question from every customer and the shop's answer.
    insert into public.messages (shop_id, customer_id, sender_id, content, created_at, delivered_at, read_at)
    select shop, c.id, s.sender, s.content, s.at, s.at, case when c.n % 3 = 0 then null else s.at end
      from bulk_customers c
     cross join lateral (values (c.id, 'Bonjour, la commande ' || c.n || ' est prête ?',
                                 t - (60 + c.n % 1200) * interval '1 minute'),
                                (shop, 'نعم، تفضل', t - (59 + c.n % 1200) * interval '1 minute'))
           as s(sender, content, at);

    -- Money out: an expense and a loss for every product.
    insert into public.shop_expenses (shop_id, name, amount, expense_date, category, created_at)
    select shop, 'Dépense ' || n, 100 + n % 5000, current_date - n % 90,
           (array['rent', 'electricity', 'transport', 'other'])[1 + n % 4], t - (n % 90) * interval '1 day'
      from generate_series(1, p_products) n;
    insert into public.inventory_losses (shop_id, product_id, product_name, quantity, cost_price, reason,
                                         loss_date, created_at)
    select shop, p.id, 'منتج ' || p.n, 1 + p.n % 3, p.price * 0.8,
           (array['expired', 'damaged', 'stolen', 'other'])[1 + p.n % 4], current_date - p.n % 90,
           t - (p.n % 90) * interval '1 day'
      from bulk_products p;

    drop table bulk_customers, bulk_products, bulk_orders;
    set local session_replication_role = origin;
end
$$;

-- korvani.large_orders (a number) gives bench_large that many orders instead of 20,000 (scripts/backend
-- seed --large --orders N). korvani.seed_history = 'on' adds three shops that differ only in their
-- history: "bench_h2k", "bench_h20k" and "bench_h200k" with 2,000, 20,000 and 200,000 orders, each
-- with 500 customers, 500 products and the same 40 orders in progress (scripts/backend seed --large
-- --history; bench/app measures them).
select pg_temp.seed_bulk_shop('bench_large', 'Grand Marché', 5000, 5000,
                              coalesce(nullif(current_setting('korvani.large_orders', true), '')::integer, 20000));
select pg_temp.seed_bulk_shop('bench_small', 'Petite Boutique', 50, 50, 200);
select pg_temp.seed_bulk_shop(s.username, s.label, 500, 500, s.orders, 40)
  from (values ('bench_h2k', 'Historique 2k', 2000), ('bench_h20k', 'Historique 20k', 20000),
               ('bench_h200k', 'Historique 200k', 200000)) s(username, label, orders)
 where current_setting('korvani.seed_history', true) = 'on';

-- The planner's figures, as a live database keeps them: without them the measuring shops are read
-- with plans for empty tables until the autovacuum happens to pass.
analyze public.users, public.shops, public.shop_customers, public.products, public.orders,
        public.order_items, public.debts, public.offline_customers, public.offline_debts,
        public.payment_proofs, public.shop_expenses, public.inventory_losses, public.messages,
        private.shop_order_days, private.shop_product_days, private.shop_client_figures;
