-- The demo rows' pictures, loaded last: every product and shop of the demo shops without a picture
-- gets one, and every picture address of their rows (products and order lines, shop photos,
-- payment proofs, expense receipts, chat images) and of the what's-new slides becomes an object of
-- the local storage. Each object row names in metadata "seed_image" the file of backend/seed/images
-- that scripts/backend seed copies to its place in the storage folder, so the app fetches nothing
-- from outside and finds no missing picture. A reload forgets the objects of the previous one.
set client_encoding = 'UTF8';

-- A product's picture, chosen from its names.
create or replace function pg_temp.seed_product_picture(p_name_ar text, p_name_fr text)
returns text
language sql
immutable
as $$
    select case
               when n ~* '(حليب|لبن|زبادي|نيدو|lait|yaourt|nido)' then 'product_milk.png'
               when n ~* '(أرز|عدس|معكرونة|سكر|riz|lentille|pâtes|sucre)' then 'product_grain.png'
               when n ~* '(زيت|huile|olive)' then 'product_oil.png'
               when n ~* '(شاي|thé)' then 'product_tea.png'
               when n ~* '(خبز|pain)' then 'product_bread.png'
               when n ~* '(رصيد|carte|recharge)' then 'product_card.png'
               when n ~* '(تمر|بطاطس|dattes|pomme)' then 'product_produce.png'
               when n ~* '(صابون|savon)' then 'product_soap.png'
               else 'product_box.png'
           end
      from (select coalesce(p_name_ar, '') || ' ' || coalesce(p_name_fr, '') as n) names;
$$;

do $$
declare
    base text := coalesce(nullif(current_setting('korvani.seed_base_url', true), ''),
                          'http://127.0.0.1:54321') || '/storage/v1/object/public/';
    ms bigint := (extract(epoch from now()) * 1000)::bigint;
    accounts jsonb := '{}';
    parts text[];
    line text;
    shops uuid[];
begin
    for line in select btrim(l) from regexp_split_to_table(current_setting('korvani.seed_accounts'), E'\n') l
    loop
        continue when line = '' or line like '#%';
        parts := regexp_split_to_array(line, '\s+');
        accounts := accounts || jsonb_build_object(parts[1], parts[2]);
    end loop;
    select coalesce(array_agg(s.id), '{}') into shops
      from public.shops s join public.users u on u.id = s.id
     where u.username = accounts ->> 'shop' or u.username like 'demo\_shop\_%';

    -- The slides are the application's own content, in a public bucket of their own.
    insert into storage.buckets (id, name, public, file_size_limit, allowed_mime_types)
    values ('app-content', 'app-content', true, 5242880, array['image/png'])
    on conflict (id) do nothing;
    delete from storage.objects where metadata ? 'seed_image';

    -- Pictures where the demo rows have none, at the paths the app's uploads use.
    update public.products p
       set photo_url = base || 'product-images/shops/' || p.shop_id || '/products/' || p.id || '_' || ms
                       || '.png'
     where p.shop_id = any(shops) and coalesce(p.photo_url, '') = '';
    update public.order_items i
       set photo_url = p.photo_url
      from public.products p
     where p.id = i.product_id and p.shop_id = any(shops) and coalesce(i.photo_url, '') = '';
    update public.shops s
       set photo_url = base || 'profile-photos/shops/' || s.id || '/cover_' || ms || '.png'
     where s.id = any(shops) and coalesce(s.photo_url, '') = '';

    with pictures (url, image) as (
        select p.photo_url, pg_temp.seed_product_picture(p.name_ar, p.name_fr)
          from public.products p where p.shop_id = any(shops)
        union all
        select i.photo_url, pg_temp.seed_product_picture(i.product_name_ar, i.product_name_fr)
          from public.order_items i join public.orders o on o.id = i.order_id where o.shop_id = any(shops)
        union all
        select s.photo_url,
               (array['logo_green.png', 'logo_blue.png', 'logo_orange.png'])[1 + (row_number() over (
                   order by s.created_at, s.id) - 1) % 3]
          from public.shops s where s.id = any(shops)
        union all
        select pp.image_url, 'receipt.png' from public.payment_proofs pp where pp.shop_id = any(shops)
        union all
        select e.receipt_url, 'receipt.png' from public.shop_expenses e where e.shop_id = any(shops)
        union all
        select m.image_url, 'chat.png' from public.messages m where m.shop_id = any(shops)
        union all
        select slide.value ->> 'url', 'whats_new_' || (1 + (slide.n - 1) % 2) || '.png'
          from public.app_settings a,
               jsonb_array_elements(a.value -> 'slides') with ordinality as slide (value, n)
         where a.key = 'whats_new'
    ), paths as (
        select distinct on (path) path, image
          from (select substr(url, length(base) + 1) as path, image
                  from pictures where left(url, length(base)) = base) local
         order by path, image
    )
    insert into storage.objects (bucket_id, name, metadata)
    select split_part(path, '/', 1), substr(path, strpos(path, '/') + 1),
           jsonb_build_object('mimetype', case lower(substring(path from '\.([^./]+)$'))
                                              when 'png' then 'image/png'
                                              when 'webp' then 'image/webp'
                                              else 'image/jpeg'
                                          end,
                              'cacheControl', '3600', 'seed_image', image)
      from paths
     where strpos(path, '/') > 0
    on conflict (bucket_id, name) do update set metadata = excluded.metadata, updated_at = now();
end
$$;
