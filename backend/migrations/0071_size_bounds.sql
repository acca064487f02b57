-- Every text a client writes has a bound, and so has the list of an order's lines: beyond it the
-- write is refused with input_too_long (in the constraint's name, so the message carries it).

do $$
declare
    c record;
begin
    for c in select * from (values
            ('users', 'name', 100), ('users', 'phone', 32), ('users', 'photo_url', 1000),
            ('users', 'fcm_token', 4096),
            ('shops', 'shop_name', 100), ('shops', 'photo_url', 1000),
            ('offline_customers', 'name', 100), ('offline_customers', 'phone', 32),
            ('offline_debts', 'description', 500),
            ('products', 'name_ar', 100), ('products', 'name_fr', 100), ('products', 'unit_type', 32),
            ('products', 'photo_url', 1000), ('products', 'barcode', 64),
            ('orders', 'note', 500), ('orders', 'cancel_reason', 500), ('orders', 'cancel_note', 500),
            ('order_items', 'product_name_ar', 100), ('order_items', 'product_name_fr', 100),
            ('order_items', 'photo_url', 1000),
            ('payment_proofs', 'bank_phone', 32), ('payment_proofs', 'image_url', 1000),
            ('payment_proofs', 'reject_reason', 500),
            ('debts', 'description', 500), ('debt_requests', 'description', 500),
            ('messages', 'image_url', 1000),
            ('shop_expenses', 'name', 100), ('shop_expenses', 'description', 1000),
            ('shop_expenses', 'category', 100), ('shop_expenses', 'receipt_url', 1000),
            ('inventory_losses', 'product_name', 100), ('inventory_losses', 'reason', 500),
            ('reports', 'reason', 500), ('reports', 'context', 100), ('reports', 'message_id', 64),
            ('user_feedback', 'image_url', 1000), ('customer_logs', 'description', 500),
            ('shop_bank_accounts', 'number', 64)) as t(tbl, col, max_chars)
    loop
        execute format('alter table public.%I add constraint %I check (char_length(%I) <= %s)',
                       c.tbl, c.tbl || '_' || c.col || '_input_too_long', c.col, c.max_chars);
    end loop;
end
$$;

-- A report's snapshot of what was reported is small; a burst of large ones is refused.
alter table public.reports add constraint reports_context_snapshot_input_too_long
    check (context_snapshot is null or octet_length(context_snapshot::text) <= 20000);

-- A non-empty list of at most 200 lines, each with a product id and a quantity above 0.
create or replace function private.check_item_shape(p_items jsonb) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
    if jsonb_typeof(p_items) is distinct from 'array' or jsonb_array_length(p_items) = 0 then
        raise exception 'invalid_quantity';
    end if;
    if jsonb_array_length(p_items) > 200 then
        raise exception 'input_too_long';
    end if;
    if exists (select 1 from jsonb_array_elements(p_items) e where jsonb_typeof(e) <> 'object') then
        raise exception 'invalid_quantity';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                where i.product_id is null or i.quantity is null or i.quantity <= 0) then
        raise exception 'invalid_quantity';
    end if;
end
$$;

-- Shape check with this procedure pair's own code: a non-empty list of at most 200 objects.
create or replace function private.pos_check_items(p_items jsonb) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
    if jsonb_typeof(p_items) is distinct from 'array' or jsonb_array_length(p_items) = 0
       or exists (select 1 from jsonb_array_elements(p_items) e where jsonb_typeof(e) <> 'object') then
        raise exception 'invalid_data';
    end if;
    if jsonb_array_length(p_items) > 200 then
        raise exception 'input_too_long';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i where i.product_id is null) then
        raise exception 'product_missing';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                where i.quantity is null or i.quantity <= 0) then
        raise exception 'invalid_quantity';
    end if;
end
$$;

-- The bounds the tables had from the start, renamed so their refusal carries the same code.
alter table public.messages drop constraint messages_content_check;
alter table public.messages add constraint messages_content_input_too_long check (char_length(content) <= 1000);
alter table public.reports drop constraint reports_details_check;
alter table public.reports add constraint reports_details_input_too_long check (char_length(details) <= 2000);
alter table public.user_feedback drop constraint user_feedback_message_check;
alter table public.user_feedback add constraint user_feedback_message_input_too_long
    check (char_length(message) <= 1000);
