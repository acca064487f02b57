-- The point of sale's demo goods: rice sold by weight, bread sold by halves and the mobile credit
-- card (not sold on credit) get a barcode, so scanning at the counter finds them beside the milk
-- (by piece) and the discounted oil of demo.sql. The demo accounts are found by username.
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
        raise exception 'seed: 22_pos needs the demo shop';
    end if;
    update public.products set sell_by_half = true, barcode = coalesce(barcode, '6130000000103')
     where shop_id = shop and name_ar = 'خبز';
    update public.products set barcode = coalesce(barcode, '6130000000500')
     where shop_id = shop and name_ar = 'Carte Mattel 500';
    update public.products set barcode = coalesce(barcode, '6130000000011')
     where shop_id = shop and name_ar = 'أرز بسمتي';
    if (select count(*) from public.products
         where shop_id = shop and barcode in ('6130000000103', '6130000000500', '6130000000011')) <> 3 then
        raise exception 'seed: 22_pos needs the demo bread, credit card and rice';
    end if;
end
$$;
