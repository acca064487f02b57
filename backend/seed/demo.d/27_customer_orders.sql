-- The demo customer's history with "Boutique du Sud" (demo.d/26_customer.sql): an order in every
-- status, one on credit and one partly paid with its pending proof, the credit entries they wrote,
-- a chat of the last hours both ways with an image, and the log of the credit book's opening.
do $$
declare
    t timestamptz := now();
    cust uuid := (select id from public.users where username = 'demo_customer');
    sud uuid := (select id from public.users where username = 'demo_shop_sud');
    savon uuid;
    potato uuid;
    pasta uuid;
    milk uuid;
    o uuid;
    base text := coalesce(nullif(current_setting('korvani.seed_base_url', true), ''),
                          'http://127.0.0.1:54321') || '/storage/v1/object/public/';
begin
    if cust is null or sud is null then
        raise exception 'seed: the demo customer or the South shop is missing';
    end if;
    select id into savon from public.products where shop_id = sud and name_fr = 'Savon';
    select id into potato from public.products where shop_id = sud and name_fr = 'Pommes de terre';
    select id into pasta from public.products where shop_id = sud and name_fr = 'Pâtes 500 g';
    select id into milk from public.products where shop_id = sud and name_fr = 'Lait frais';

    create temporary table seed_lines (n int, status text, product uuid, qty numeric) on commit drop;
    insert into seed_lines
    values (1, 'pending', savon, 2), (1, 'pending', pasta, 1),
           (2, 'accepted', potato, 2.5),
           (3, 'preparing', milk, 3),
           (4, 'ready', savon, 1),
           (5, 'completed', pasta, 3),
           (6, 'cancelled', savon, 4),
           (7, 'withdrawn', potato, 1);

    -- Lines priced as the order procedures price them: the effective price and the product's profit.
    create temporary table seed_orders on commit drop as
    select s.n, s.status, gen_random_uuid() as id,
           sum(s.qty * case when p.discount_active and p.discount_value > 0
                            then greatest(p.price - p.discount_value, 0) else p.price end) as total
      from seed_lines s join public.products p on p.id = s.product
     group by s.n, s.status;

    insert into public.orders (id, shop_id, customer_id, status, total, note, is_paid, is_credit,
                               credit_amount, prep_deadline, cancel_reason, created_at, updated_at)
    select o2.id, sud, cust, o2.status, o2.total, case o2.n when 1 then 'Livrer après 18 h' end,
           o2.status = 'completed', o2.n in (1, 3),
           case o2.n when 1 then 40 when 3 then o2.total else 0 end,
           case o2.n when 3 then t + interval '20 minutes' when 5 then w.created + interval '40 minutes' end,
           case o2.n when 6 then 'Rupture de stock' when 7 then 'Produit abîmé, repris par le magasin' end,
           w.created, w.updated
      from seed_orders o2
      join (values (1, t - interval '55 minutes', t - interval '50 minutes'),
                   (2, t - interval '2 hours', t - interval '100 minutes'),
                   (3, t - interval '1 hour', t - interval '30 minutes'),
                   (4, t - interval '3 hours', t - interval '90 minutes'),
                   (5, t - interval '5 days', t - interval '5 days' + interval '3 hours'),
                   (6, t - interval '6 days', t - interval '6 days' + interval '30 minutes'),
                   (7, t - interval '7 days', t - interval '7 days' + interval '5 hours'))
           as w(n, created, updated) on w.n = o2.n;

    insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                    quantity, unit_price, subtotal, photo_url, profit)
    select o2.id, p.id, p.name_ar, p.name_fr, p.unit_type, s.qty, e.price, s.qty * e.price, p.photo_url,
           p.profit
      from seed_lines s
      join seed_orders o2 on o2.n = s.n
      join public.products p on p.id = s.product
     cross join lateral (select case when p.discount_active and p.discount_value > 0
                                     then greatest(p.price - p.discount_value, 0) else p.price end as price) e
     order by s.n;

    -- Stock was taken when the shop accepted; the withdrawn order's came back with its return.
    insert into private.order_stock (order_id, taken_at)
    select o2.id, t - interval '50 minutes' from seed_orders o2 where o2.n in (2, 3, 4, 5);

    -- The credit order, and the credit part of the partly paid one with the proof of the rest.
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    select cust, sud, total, 'credit_purchase', t - interval '1 hour' from seed_orders where n = 3;
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    values (cust, sud, 40, 'order_partial', t - interval '50 minutes');
    select id into o from seed_orders where n = 1;
    insert into public.payment_proofs (shop_id, customer_id, order_id, type, bank, bank_phone, image_url,
                                       amount, created_at)
    select sud, cust, o, 'order', 'bankily', '46000002',
           base || 'payment-receipts/customers/' || cust || '/receipts/demo-sud-order.png',
           total - 40, t - interval '50 minutes'
      from seed_orders where n = 1;

    insert into public.customer_logs (shop_id, customer_id, type, description, created_at)
    values (sud, cust, 'credit_enabled', null, t - interval '34 days');

    -- A chat of the last hours: the shop's photo of the product and replies both ways.
    insert into public.messages (shop_id, customer_id, sender_id, content, image_url, read_at, created_at)
    values (sud, cust, cust, 'Bonjour, vous avez encore du lait frais ?', null, t - interval '3 hours',
            t - interval '3 hours'),
           (sud, cust, sud, 'Oui, arrivé ce matin',
            base || 'message-images/' || sud || '/' || cust || '/lait.png',
            t - interval '2 hours 50 minutes', t - interval '2 hours 55 minutes'),
           (sud, cust, cust, 'Parfait, je commande 3 bouteilles', null, t - interval '70 minutes',
            t - interval '2 hours 45 minutes'),
           (sud, cust, sud, 'Votre commande est en préparation', null, null, t - interval '25 minutes');
end
$$;
