-- Demo notifications of several types for the demo shop and customer (read and unread, with the
-- data a tap follows), and the what's-new slide show at revision "1".
set client_encoding = 'UTF8';

do $$
declare
    t constant timestamptz := now();
    shop uuid;
    cust uuid;
    -- The slides' pictures live in the local storage (backend/seed/images, placed by the seeding).
    slides text := coalesce(nullif(current_setting('korvani.seed_base_url', true), ''),
                            'http://127.0.0.1:54321') || '/storage/v1/object/public/app-content/whats-new/';
    accounts jsonb := '{}';
    line text;
    parts text[];
begin
    for line in select btrim(l) from regexp_split_to_table(current_setting('korvani.seed_accounts'), E'\n') l
    loop
        continue when line = '' or line like '#%';
        parts := regexp_split_to_array(line, '\s+');
        accounts := accounts || jsonb_build_object(parts[1], parts[2]);
    end loop;
    select u.id into shop from public.users u where u.username = accounts ->> 'shop';
    select u.id into cust from public.users u where u.username = accounts ->> 'customer';
    if shop is null or cust is null then
        raise exception 'seed: the demo shop and customer must exist before their notifications';
    end if;

    insert into public.notifications (user_id, type, title, body, data, is_read, created_at) values
        (cust, 'order_preparing', 'طلبك قيد التحضير', 'يتم تحضير طلبك الآن — جاهز خلال 20 دقيقة',
         jsonb_build_object('route', '/customer/orders',
                            'order_id', (select o.id::text from public.orders o where o.customer_id = cust
                                         order by o.created_at desc limit 1)),
         false, t - interval '3 minutes'),
        (cust, 'new_product', 'منتج جديد', 'أضاف بقالة النور منتجاً جديداً: حليب نيدو',
         jsonb_build_object('route', '/customer/catalog', 'shopId', shop::text, 'productId',
                            coalesce((select p.id::text from public.products p where p.shop_id = shop
                                      order by p.created_at limit 1), '')),
         false, t - interval '2 hours'),
        (cust, 'new_message', 'رسالة جديدة', 'السلام عليكم، طلبك جاهز',
         jsonb_build_object('route', '/customer/messages/chat', 'shop_id', shop::text,
                            'shop_name', 'بقالة النور'),
         true, t - interval '1 day'),
        (cust, 'credit_disabled', 'إغلاق دفتر الدين', 'تم تعطيل الشراء بالدين لك',
         jsonb_build_object('route', '/customer/debts', 'shopId', shop::text), true, t - interval '9 days'),
        (shop, 'client_joined', 'Nouveau client', 'Mariem Sidi a rejoint votre magasin',
         jsonb_build_object('route', '/shop/clients', 'customerId', cust::text), false, t - interval '40 minutes'),
        (shop, 'low_stock', 'Stock bas', 'Huile 1 L : il reste 2 unités',
         jsonb_build_object('route', '/shop/stock'), false, t - interval '5 hours'),
        (shop, 'new_message', 'Nouveau message', 'Bonjour, le riz est-il disponible ?',
         jsonb_build_object('route', '/shop/messages'), true, t - interval '2 days'),
        (shop, 'weekly_summary', 'Résumé de la semaine', 'Ventes de la semaine : 48 500 UM',
         jsonb_build_object('route', '/shop/stats'), true, t - interval '6 days');

    insert into public.app_settings (key, value) values
        ('whats_new', jsonb_build_object(
            'enabled', true, 'rev', '1',
            'title_ar', 'ما الجديد في كورفاني', 'title_fr', 'Nouveautés de Korvani',
            'slides', jsonb_build_array(
                jsonb_build_object('url', slides || '1.png',
                                   'caption_ar', 'إشعارات فورية لكل طلب ودين',
                                   'caption_fr', 'Des notifications pour chaque commande et dette'),
                jsonb_build_object('url', slides || '2.png',
                                   'caption_ar', 'عدّادات جديدة على أزرار التنقل',
                                   'caption_fr', 'Des compteurs sur les onglets de navigation'))))
    on conflict (key) do update set value = excluded.value;
end
$$;
