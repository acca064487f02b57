-- The demo shop's photo in its chat with the demo customer (demo.sql holds the day's text
-- messages, one of them unread, and the second customer's conversation): the chat screen shows
-- an image bubble and counts it towards the day's ten.
do $$
declare
    t timestamptz := now();
    cust uuid := (select id from public.users where username = 'demo_customer');
    shop uuid := (select id from public.users where username = 'demo_shop');
    base text := coalesce(nullif(current_setting('korvani.seed_base_url', true), ''),
                          'http://127.0.0.1:54321') || '/storage/v1/object/public/';
begin
    if cust is null or shop is null then
        raise exception 'seed: the demo customer or the demo shop is missing';
    end if;
    insert into public.messages (shop_id, customer_id, sender_id, content, image_url, created_at,
                                 delivered_at, read_at)
    values (shop, cust, shop, 'Nido 900 g', base || 'message-images/' || shop || '/' || cust || '/nido.png',
            t - interval '162 minutes', t - interval '162 minutes', t - interval '160 minutes');
end
$$;
