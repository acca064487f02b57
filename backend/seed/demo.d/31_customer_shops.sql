-- The demo customer's shop histories: a settled book at the East shop (a purchase on credit and
-- its repayment, summing to 0), an order payment the South shop refused, and the South shop's
-- credit book switched off long before it was switched on again (demo.d/26_customer.sql).
do $$
declare
    t timestamptz := now();
    cust uuid := (select id from public.users where username = 'demo_customer');
    sud uuid := (select id from public.users where username = 'demo_shop_sud');
    est uuid := (select id from public.users where username = 'demo_shop_est');
    paid uuid;
begin
    if cust is null or sud is null or est is null then
        raise exception 'seed: the demo customer or the South and East shops are missing';
    end if;
    insert into public.debts (shop_id, customer_id, amount, description, created_at)
    values (est, cust, 400, 'Sucre et riz', t - interval '20 days'),
           (est, cust, -400, 'repayment', t - interval '12 days');

    paid := (select id from public.orders where customer_id = cust order by created_at desc limit 1);
    if paid is null then
        raise exception 'seed: the demo customer has no order';
    end if;
    insert into public.payment_proofs (shop_id, customer_id, order_id, type, bank, bank_phone, image_url,
                                       amount, status, reject_reason, created_at)
    select o.shop_id, cust, o.id, 'order', 'bankily', '46000003',
           coalesce(nullif(current_setting('korvani.seed_base_url', true), ''), 'http://127.0.0.1:54321')
               || '/storage/v1/object/public/payment-receipts/customers/' || cust || '/receipts/demo-order.png',
           o.total, 'rejected', 'Montant illisible', t - interval '2 days'
      from public.orders o where o.id = paid;

    insert into public.customer_logs (shop_id, customer_id, type, description, created_at)
    values (sud, cust, 'credit_disabled', 'Pause', t - interval '75 days');
end
$$;
