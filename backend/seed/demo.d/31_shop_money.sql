-- The demo shop's money screens: an expense under a category the shop typed itself, one with its
-- receipt picture, an archived stock loss, and a yoghurt past its date still on the shelf.
do $$
declare
    accounts jsonb := '{}';
    parts text[];
    line text;
    shop uuid;
    tea uuid;
    yoghurt uuid;
begin
    for line in select btrim(l) from regexp_split_to_table(current_setting('korvani.seed_accounts'), E'\n') l
    loop
        continue when line = '' or line like '#%';
        parts := regexp_split_to_array(line, '\s+');
        accounts := accounts || jsonb_build_object(parts[1], parts[2]);
    end loop;
    select id into shop from public.users where username = accounts ->> 'shop';
    select id into tea from public.products where shop_id = shop and name_fr = 'Thé vert de Chine';
    if shop is null or tea is null then
        raise exception 'seed: 31_shop_money needs the demo shop and its tea';
    end if;

    insert into public.shop_expenses (shop_id, name, amount, expense_date, description, category, receipt_url,
                                      is_archived)
    values (shop, 'Peinture vitrine', 1200, current_date - 4, 'Façade', 'Vitrine', null, false),
           (shop, 'Internet', 500, current_date - 15, null, 'internet',
            coalesce(nullif(current_setting('korvani.seed_base_url', true), ''), 'http://127.0.0.1:54321')
                || '/storage/v1/object/public/payment-receipts/shops/' || shop || '/expenses/'
                || (extract(epoch from now() - interval '15 days') * 1000)::bigint || '.png', false);

    yoghurt := gen_random_uuid();
    insert into public.products (id, shop_id, name_ar, name_fr, price, unit_type, stock, capital_cost, profit,
                                 is_available, expiry_date)
    values (yoghurt, shop, 'لبن', 'لبن', 40, 'par_unite', 6, 25, 15, true, current_date - 3);
    insert into public.inventory_losses (shop_id, product_id, product_name, quantity, cost_price, reason,
                                         loss_date, is_archived)
    values (shop, tea, 'Thé vert de Chine', 1, 45, 'damage', current_date - 14, true),
           (shop, yoghurt, 'لبن', 2, 25, 'expiry', current_date - 2, false);
end
$$;
