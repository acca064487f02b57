-- Payment proofs, expense receipts and feedback pictures are stored addresses too: like photos
-- and chat images, a client may only point them at a public object of this backend's storage.

create or replace function private.check_field_forms() returns trigger
language plpgsql
set search_path = ''
as $$
declare
    row_json jsonb := to_jsonb(new);
    old_json jsonb := case when tg_op = 'UPDATE' then to_jsonb(old) else '{}'::jsonb end;
    col text;
begin
    if not private.is_api_caller() then
        return new;
    end if;
    -- Only what this write changes is judged, so older rows stay editable.
    foreach col in array array['name', 'shop_name', 'name_ar', 'name_fr'] loop
        if row_json ? col and row_json -> col is distinct from old_json -> col
           and btrim(coalesce(row_json ->> col, ''), E' \t\r\n\u00a0') = '' then
            raise exception 'name_required';
        end if;
    end loop;
    if row_json ? 'phone' and row_json -> 'phone' is distinct from old_json -> 'phone'
       and coalesce(row_json ->> 'phone', '') <> ''
       and row_json ->> 'phone' !~ '^\+?[0-9][0-9 ]{0,19}$' then
        raise exception 'invalid_phone';
    end if;
    if tg_table_name = 'products' and row_json -> 'unit_type' is distinct from old_json -> 'unit_type'
       and row_json ->> 'unit_type' not in ('par_kg', 'par_unite') then
        raise exception 'invalid_unit';
    end if;
    foreach col in array array['photo_url', 'image_url', 'receipt_url'] loop
        if row_json ? col and row_json -> col is distinct from old_json -> col
           and coalesce(row_json ->> col, '') <> ''
           -- A public object address of one of the app's buckets. The host is not pinned: the
           -- backend does not know the address clients reach it by.
           and row_json ->> col !~ ('^https?://[^/?#[:space:]]+/storage/v1/object/public/'
                                    '(profile-photos|payment-receipts|message-images|product-images)/[^?#[:space:]]+$') then
            raise exception 'invalid_url';
        end if;
    end loop;
    return new;
end
$$;

do $$
declare
    t text;
begin
    foreach t in array array['payment_proofs', 'shop_expenses', 'user_feedback'] loop
        execute format('create trigger check_field_forms before insert or update on public.%I '
                       'for each row execute function private.check_field_forms()', t);
    end loop;
end
$$;
