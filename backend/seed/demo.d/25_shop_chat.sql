-- A photo in the demo shop's chat with its customer (the conversation list shows "Image" and
-- the chat its picture), sent by the customer and not yet read. The demo accounts are found by
-- username.
do $$
declare
    t timestamptz := now();
    accounts jsonb := '{}';
    parts text[];
    line text;
    shop uuid;
    cust uuid;
    base text := coalesce(nullif(current_setting('korvani.seed_base_url', true), ''),
                          'http://127.0.0.1:54321') || '/storage/v1/object/public/';
begin
    for line in select btrim(l) from regexp_split_to_table(current_setting('korvani.seed_accounts'), E'\n') l
    loop
        continue when line = '' or line like '#%';
        parts := regexp_split_to_array(line, '\s+');
        accounts := accounts || jsonb_build_object(parts[1], parts[2]);
    end loop;
    select id into shop from public.users where username = accounts ->> 'shop';
    select id into cust from public.users where username = accounts ->> 'customer';
    if shop is null or cust is null then
        raise exception 'seed: 25_shop_chat needs the demo shop and customer';
    end if;

    insert into public.messages (shop_id, customer_id, sender_id, content, image_url, created_at, delivered_at)
    values (shop, cust, cust, null, base || 'message-images/' || shop || '/' || cust || '/nido.png',
            t - interval '2 minutes', t - interval '2 minutes');
end
$$;
