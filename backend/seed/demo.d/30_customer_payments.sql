-- The demo customer's payments list: besides the proofs of demo.sql (pending, confirmed, and one
-- rejected with the shop's reason), a repayment proof the South shop rejected without a reason
-- text, so the reason line shows with nothing after its label.
do $$
declare
    t timestamptz := now();
    cust uuid := (select id from public.users where username = 'demo_customer');
    sud uuid := (select id from public.users where username = 'demo_shop_sud');
begin
    if cust is null or sud is null then
        raise exception 'seed: the demo customer or the South shop is missing';
    end if;
    insert into public.payment_proofs (shop_id, customer_id, type, bank, bank_phone, image_url, amount,
                                       status, reject_reason, created_at)
    values (sud, cust, 'debt', 'masrafi', '46000002',
            coalesce(nullif(current_setting('korvani.seed_base_url', true), ''), 'http://127.0.0.1:54321')
                || '/storage/v1/object/public/payment-receipts/customers/' || cust
                || '/receipts/demo-sud.png',
            150, 'rejected', '', t - interval '3 days');
end
$$;
