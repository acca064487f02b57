-- The demo shop's stock screens: two products that ran out (one still sellable, one expired), a
-- discounted one, one sold by weight at 12.5 the kilo and one whose French name differs from its
-- Arabic one. The demo accounts are found by username.
do $$
declare
    accounts jsonb := '{}';
    parts text[];
    line text;
    shop uuid;
begin
    for line in select btrim(l) from regexp_split_to_table(current_setting('korvani.seed_accounts'), E'\n') l
    loop
        continue when line = '' or line like '#%';
        parts := regexp_split_to_array(line, '\s+');
        accounts := accounts || jsonb_build_object(parts[1], parts[2]);
    end loop;
    select id into shop from public.users where username = accounts ->> 'shop';
    if shop is null then
        raise exception 'seed: 23_stock needs the demo shop';
    end if;

    insert into public.products (shop_id, name_ar, name_fr, price, unit_type, stock, capital_cost, profit,
                                 discount_active, discount_value, low_stock_threshold, expiry_date,
                                 is_available, created_stock)
    values
        -- Ran out: its out-of-stock time is stamped by the products trigger.
        (shop, 'عدس', 'Lentilles', 40, 'par_kg', 0, 30, 10, false, 0, 1, null, false, 12.5),
        (shop, 'زبادي', 'Yaourt', 15, 'par_unite', 0, 10, 5, false, 0, 1, current_date - 3, false, 10),
        (shop, 'صابون', 'Savon', 60, 'par_unite', 9, 40, 15, true, 5, 1, null, true, 9),
        (shop, 'زيتون', 'Olives', 12.5, 'par_kg', 7.5, 9, 3.5, false, 0, 1, current_date + 20, true, 7.5),
        (shop, 'تمر', 'Dattes Deglet Nour', 90, 'par_unite', 24, 70, 20, false, 0, 1, null, true, 24);
end
$$;
