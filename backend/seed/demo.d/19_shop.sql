-- A former client of the demo shop: the customer whose address is not verified left the shop
-- after one completed purchase, so the shop's lists show an inactive membership (kept for the
-- history and for new-product notices). The demo accounts are found by username.
do $$
declare
    t timestamptz := now();
    accounts jsonb := '{}';
    parts text[];
    line text;
    shop uuid;
    former uuid;
    bread uuid;
    oid uuid := gen_random_uuid();
begin
    for line in select btrim(l) from regexp_split_to_table(current_setting('korvani.seed_accounts'), E'\n') l
    loop
        continue when line = '' or line like '#%';
        parts := regexp_split_to_array(line, '\s+');
        accounts := accounts || jsonb_build_object(parts[1], parts[2]);
    end loop;
    select id into shop from public.users where username = accounts ->> 'shop';
    select id into former from public.users where username = accounts ->> 'unverified';
    select id into bread from public.products where shop_id = shop and name_ar = 'خبز';
    if shop is null or former is null or bread is null then
        raise exception 'seed: 19_shop needs the demo shop, its bread and the unverified customer';
    end if;

    insert into public.shop_customers (shop_id, customer_id, joined_via, joined_at, is_active,
                                       credit_enabled)
    values (shop, former, 'code', t - interval '30 days', false, false)
    on conflict (shop_id, customer_id) do update set is_active = false, credit_enabled = false;

    insert into public.orders (id, shop_id, customer_id, status, total, is_paid, created_at, updated_at)
    values (oid, shop, former, 'completed', 3 * 10, true, t - interval '25 days',
            t - interval '25 days' + interval '1 hour');
    insert into public.order_items (order_id, product_id, product_name_ar, product_name_fr, unit_type,
                                    quantity, unit_price, subtotal)
    values (oid, bread, 'خبز', 'خبز', 'par_unite', 3, 10, 30);
end
$$;
