-- A shop the demo customer has not joined, for the joining screens: "Marché du Nord", open, with
-- the invitation code KV-NORD-2929, an owner's phone, a photo address, one member (the second demo
-- customer) and two ratings. Its account (PIN 555555) is this file's own: a
-- reload replaces it.
do $$
declare
    t timestamptz := now();
    cust uuid := (select id from public.users where username = 'demo_customer');
    cust2 uuid := (select id from public.users where username = 'demo_customer2');
    other uuid := (select id from public.users where username = 'demo_unverified');
    nord uuid := gen_random_uuid();
begin
    if cust is null or cust2 is null or other is null then
        raise exception 'seed: the demo customers are missing';
    end if;
    delete from auth.users a
     using public.users u
     where u.id = a.id and u.username = 'demo_shop_nord';

    insert into auth.users (id, email, created_at) values (nord, null, t - interval '120 days');
    insert into public.users (id, username, phone, email, email_verified, role, name, language,
                              terms_accepted_at, onboarding_completed, created_at, last_seen)
    values (nord, 'demo_shop_nord', '+22236000014', null, false, 'shop', 'Aminata Ba', 'fr',
            t - interval '120 days', true, t - interval '120 days', t - interval '3 hours');
    insert into private.user_secrets (user_id, pin_hash, terms_version, updated_at)
    values (nord, private.hash_secret('555555'), '2026-07', t - interval '120 days');
    insert into public.shops (id, shop_name, shop_type, is_open, photo_url, invite_code, created_at)
    values (nord, 'Marché du Nord', 'grocery', true,
            coalesce(nullif(current_setting('korvani.seed_base_url', true), ''), 'http://127.0.0.1:54321')
                || '/storage/v1/object/public/profile-photos/shops/' || nord || '/photo.png',
            'KV-NORD-2929', t - interval '120 days');

    insert into public.products (shop_id, name_ar, name_fr, price, unit_type, stock, capital_cost, profit,
                                 created_at)
    values (nord, 'أرز', 'Riz', 45, 'par_kg', 80, 38, 7, t - interval '100 days'),
           (nord, 'سكر', 'Sucre', 40, 'par_kg', 60, 34, 6, t - interval '100 days');

    insert into public.shop_customers (shop_id, customer_id, joined_via, joined_at)
    values (nord, cust2, 'code', t - interval '60 days');

    insert into private.ratings (rater_id, kind, target_id, stars, created_at)
    values (cust2, 'shop', nord, 5, t - interval '40 days'),
           (other, 'shop', nord, 4, t - interval '30 days');
end
$$;
