-- Refusals carry their own SQLSTATE. Every procedure and row guard that refuses a call raises the
-- bare refusal code as the message with SQLSTATE 'KR001' (class "KR", reserved for this backend's
-- refusals), so a client tells a refusal from any other failure by the code alone and reads the
-- refusal from the message as it is, without searching any text. PostgREST answers 'KR001' with
-- status 400 and the body {"code": "KR001", "message": "<refusal>", "details": null, "hint": null}.
-- The two refusals that must carry another HTTP status keep PostgREST's 'PTnnn' states, with the
-- same bare code as the message: 'account_locked' (PT423) and 'rate_limited' from the support
-- requests (PT429). Errors that are not refusals (a programming fault such as an unknown throttle
-- name) keep the default 'P0001'.
--
-- The functions below are the latest definitions, unchanged but for the raised SQLSTATE.

CREATE OR REPLACE FUNCTION private.check_credit(p_shop uuid, p_increase numeric, p_banned boolean)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    m public.shop_customers;
begin
    select * into m from public.shop_customers sc
     where sc.shop_id = p_shop and sc.customer_id = auth.uid() and sc.is_active
       for update;
    if m.id is null or not m.credit_enabled then
        raise exception 'credit_not_allowed' using errcode = 'KR001';
    end if;
    -- A book expires at the start of its expiry day, as the apps show it.
    if m.credit_expiry is not null and m.credit_expiry::timestamp < localtimestamp then
        raise exception 'credit_expired' using errcode = 'KR001';
    end if;
    if p_banned then
        raise exception 'debt_banned' using errcode = 'KR001';
    end if;
    if p_increase > 0 and p_increase > m.credit_limit - private.caller_balance_at(p_shop) then
        raise exception 'credit_limit' using errcode = 'KR001';
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION private.check_field_forms()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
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
            raise exception 'name_required' using errcode = 'KR001';
        end if;
    end loop;
    if row_json ? 'phone' and row_json -> 'phone' is distinct from old_json -> 'phone'
       and coalesce(row_json ->> 'phone', '') <> ''
       and row_json ->> 'phone' !~ '^\+?[0-9][0-9 ]{0,19}$' then
        raise exception 'invalid_phone' using errcode = 'KR001';
    end if;
    if tg_table_name = 'products' and row_json -> 'unit_type' is distinct from old_json -> 'unit_type'
       and row_json ->> 'unit_type' not in ('par_kg', 'par_unite') then
        raise exception 'invalid_unit' using errcode = 'KR001';
    end if;
    foreach col in array array['photo_url', 'image_url', 'receipt_url'] loop
        if row_json ? col and row_json -> col is distinct from old_json -> col
           and coalesce(row_json ->> col, '') <> ''
           -- A public object address of one of the app's buckets. The host is not pinned: the
           -- backend does not know the address clients reach it by.
           and row_json ->> col !~ ('^https?://[^/?#[:space:]]+/storage/v1/object/public/'
                                    '(profile-photos|payment-receipts|message-images|product-images)/[^?#[:space:]]+$') then
            raise exception 'invalid_url' using errcode = 'KR001';
        end if;
    end loop;
    return new;
end
$function$;

CREATE OR REPLACE FUNCTION private.check_item_shape(p_items jsonb)
 RETURNS void
 LANGUAGE plpgsql
 IMMUTABLE
 SET search_path TO ''
AS $function$
begin
    if jsonb_typeof(p_items) is distinct from 'array' or jsonb_array_length(p_items) = 0 then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    if jsonb_array_length(p_items) > 200 then
        raise exception 'input_too_long' using errcode = 'KR001';
    end if;
    if exists (select 1 from jsonb_array_elements(p_items) e where jsonb_typeof(e) <> 'object') then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                where i.product_id is null or i.quantity is null or i.quantity <= 0) then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION private.lock_own_order(p_order uuid, p_status text)
 RETURNS orders
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    o public.orders;
begin
    select * into o from public.orders where id = p_order and customer_id = auth.uid() for update;
    if o.id is null or o.status <> p_status then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    return o;
end
$function$;

CREATE OR REPLACE FUNCTION private.messages_guard()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
begin
    if not private.is_api_caller() then
        return new;
    end if;
    if exists (select 1 from public.conversation_blocks b
               where b.shop_id = new.shop_id and b.customer_id = new.customer_id
                 and (b.blocked_until is null or b.blocked_until > now())) then
        raise exception 'conversation_blocked' using errcode = 'KR001';
    end if;
    if nullif(new.image_url, '') is not null then
        perform pg_advisory_xact_lock(hashtextextended(
            'message_images:' || new.shop_id || ':' || new.customer_id || ':' || new.sender_id, 0));
    end if;
    if nullif(new.image_url, '') is not null
       and (select count(*) from public.messages m
            where m.shop_id = new.shop_id and m.customer_id = new.customer_id
              and m.sender_id = new.sender_id and nullif(m.image_url, '') is not null
              and m.created_at > now() - interval '24 hours') >= 10 then
        raise exception 'rate_limited' using errcode = 'KR001';
    end if;
    new.created_at := now();
    new.delivered_at := null;
    return new;
end
$function$;

CREATE OR REPLACE FUNCTION private.orders_guard()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
begin
    if private.is_api_caller() then
        if not ((old.status = 'preparing' and new.status = 'ready' and old.shop_id = auth.uid())
                or (old.status = 'pending' and new.status = 'cancelled' and old.customer_id = auth.uid())) then
            raise exception 'order_finalized' using errcode = 'KR001';
        end if;
    end if;
    new.updated_at := now();
    return new;
end
$function$;

CREATE OR REPLACE FUNCTION private.owner_pin_refusal(p_owner_pin text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    checked jsonb;
begin
    if not private.pin_format_ok(p_owner_pin) then
        raise exception 'pin_invalid' using errcode = 'KR001';
    end if;
    checked := private.check_pin(auth.uid(), p_owner_pin, false);
    if checked ? 'error' then
        return private.pin_refusal_answer(checked);
    end if;
    return null;
end
$function$;

CREATE OR REPLACE FUNCTION private.payment_proofs_guard()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
begin
    -- Rows the row rules refuse anyway (another customer's, a shop the caller is not an active
    -- member of) are left to them, so the refusal names the real reason.
    if not private.is_api_caller() or new.customer_id is distinct from auth.uid()
       or not private.caller_member_of(new.shop_id, true) then
        return new;
    end if;
    if new.type = 'debt' then
        if new.order_id is not null
           or (new.status = 'pending'
               and not private.repayment_fits(new.shop_id, new.id, new.amount)) then
            raise exception 'balance_negative' using errcode = 'KR001';
        end if;
    elsif new.order_id is null then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    return new;
end
$function$;

CREATE OR REPLACE FUNCTION private.pending_opening_request(p_request_id uuid)
 RETURNS credit_requests
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    r public.credit_requests;
begin
    select * into r from public.credit_requests where id = p_request_id for update;
    if not found or r.shop_id is distinct from shop or r.kind = 'close' then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if r.status <> 'pending' then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    return r;
end
$function$;

CREATE OR REPLACE FUNCTION private.pending_repayment_proof(p_proof_id uuid)
 RETURNS payment_proofs
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    proof public.payment_proofs;
begin
    select * into proof from public.payment_proofs where id = p_proof_id for update;
    if not found or proof.shop_id is distinct from shop or proof.type = 'order' then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if proof.status <> 'pending' then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    return proof;
end
$function$;

CREATE OR REPLACE FUNCTION private.pos_check_credit(p_lines jsonb, p_enabled boolean, p_limit numeric, p_expiry date, p_balance numeric, p_debt numeric)
 RETURNS void
 LANGUAGE plpgsql
 STABLE
 SET search_path TO ''
AS $function$
begin
    if private.lines_debt_banned(p_lines) then
        raise exception 'debt_banned' using errcode = 'KR001';
    end if;
    if not coalesce(p_enabled, false) or coalesce(p_limit, 0) <= 0 then
        raise exception 'credit_not_allowed' using errcode = 'KR001';
    end if;
    if p_expiry is not null and p_expiry <= current_date then
        raise exception 'credit_expired' using errcode = 'KR001';
    end if;
    if coalesce(p_balance, 0) + p_debt > p_limit then
        raise exception 'credit_limit' using errcode = 'KR001';
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION private.pos_check_items(p_items jsonb)
 RETURNS void
 LANGUAGE plpgsql
 IMMUTABLE
 SET search_path TO ''
AS $function$
begin
    if jsonb_typeof(p_items) is distinct from 'array' or jsonb_array_length(p_items) = 0
       or exists (select 1 from jsonb_array_elements(p_items) e where jsonb_typeof(e) <> 'object') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    if jsonb_array_length(p_items) > 200 then
        raise exception 'input_too_long' using errcode = 'KR001';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i where i.product_id is null) then
        raise exception 'product_missing' using errcode = 'KR001';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                where i.quantity is null or i.quantity <= 0) then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION private.pos_debt(p_kind text, p_debt numeric, p_total numeric)
 RETURNS numeric
 LANGUAGE plpgsql
 IMMUTABLE
 SET search_path TO ''
AS $function$
declare
    debt numeric := case when private.finite(p_debt) then trim_scale(round(p_debt, 2)) end;
begin
    if p_debt is not null and debt is null then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    if p_kind = 'cash' then
        if coalesce(debt, 0) > 0 then
            raise exception 'invalid_amount' using errcode = 'KR001';
        end if;
        return 0;
    elsif p_kind = 'debt' then
        return p_total;
    elsif p_kind = 'part' then
        if debt is null or debt <= 0 or debt >= p_total then
            raise exception 'invalid_amount' using errcode = 'KR001';
        end if;
        return debt;
    end if;
    raise exception 'invalid_data' using errcode = 'KR001';
end
$function$;

CREATE OR REPLACE FUNCTION private.priced_lines(p_shop uuid, p_items jsonb, p_order uuid)
 RETURNS jsonb
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    lines jsonb;
begin
    if exists (select 1 from private.order_item_rows(p_items) i
                where not exists (select 1 from public.products p
                                   where p.id = i.product_id and p.shop_id = p_shop)) then
        raise exception 'product_missing' using errcode = 'KR001';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                 join public.products p on p.id = i.product_id
                where p.expiry_date < current_date) then
        raise exception 'expired' using errcode = 'KR001';
    end if;
    if exists (select 1 from private.order_item_rows(p_items) i
                 join public.products p on p.id = i.product_id
                where p.unit_type is distinct from 'par_kg'
                  and i.quantity <> trunc(i.quantity)
                  and not (p.sell_by_half and i.quantity * 2 = trunc(i.quantity * 2))) then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    if exists (select 1
                 from (select i.product_id, sum(i.quantity) as qty
                         from private.order_item_rows(p_items) i group by i.product_id) s
                 join public.products p on p.id = s.product_id
                where p.stock < s.qty) then
        raise exception 'out_of_stock' using errcode = 'KR001';
    end if;
    select coalesce(jsonb_agg(jsonb_build_object(
               'product_id', x.product_id, 'product_name_ar', x.name_ar, 'product_name_fr', x.name_fr,
               'unit_type', x.unit_type, 'photo_url', x.photo_url, 'quantity', x.quantity,
               'unit_price', x.unit_price, 'subtotal', trim_scale(round(x.quantity * x.unit_price, 2)), 'profit', x.profit,
               'debt_banned', x.debt_banned) order by x.ord), '[]'::jsonb)
      into lines
      from (select i.ord, p.id as product_id, p.name_ar, p.name_fr, p.unit_type, p.photo_url, i.quantity,
                   p.debt_banned,
                   coalesce(kept.unit_price, eff.price) as unit_price,
                   coalesce(kept.profit, p.profit) as profit
              from private.order_item_rows(p_items) i
              join public.products p on p.id = i.product_id
             cross join lateral (select case when p.discount_active and p.discount_value > 0
                                             then greatest(p.price - p.discount_value, 0)
                                             else p.price end as price) eff
              left join lateral (select oi.unit_price, oi.profit from public.order_items oi
                                  where p_order is not null and oi.order_id = p_order
                                    and oi.product_id = i.product_id and oi.unit_price = i.sent_price
                                  limit 1) kept on true) x;
    return lines;
end
$function$;

CREATE OR REPLACE FUNCTION private.ranking_orders(shop uuid, p_from date, p_to date, p_payment text)
 RETURNS SETOF orders
 LANGUAGE plpgsql
 STABLE
 SET search_path TO ''
AS $function$
begin
    if p_payment is null or p_payment not in ('all', 'cash', 'credit') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    return query
        select * from public.orders o
         where o.shop_id = shop and o.status = 'completed'
           and (p_from is null or o.created_at::date >= p_from)
           and (p_to is null or o.created_at::date <= p_to)
           and (p_payment = 'all'
                or (p_payment = 'cash' and o.credit_amount = 0)
                or (p_payment = 'credit' and o.credit_amount > 0));
end
$function$;

CREATE OR REPLACE FUNCTION private.refuse_when_banned()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
begin
    if private.is_api_caller() and private.caller_banned() then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    return case when tg_op = 'DELETE' then old else new end;
end
$function$;

CREATE OR REPLACE FUNCTION private.reports_prepare(r reports)
 RETURNS reports
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    my_role text;
    target text;
begin
    select u.role into my_role from public.users u where u.id = r.reporter_id;
    select u.role into target from public.users u where u.id = r.target_user_id;
    perform pg_advisory_xact_lock(hashtextextended('reports:' || r.reporter_id, 0));
    r.reporter_role := coalesce(my_role, 'unknown');
    r.target_role := coalesce(target, case my_role when 'shop' then 'customer'
                                                   when 'customer' then 'shop'
                                                   else 'unknown' end);
    if exists (select 1 from public.reports x
               where x.reporter_id = r.reporter_id and x.context = r.context
                 and x.target_user_id is not distinct from r.target_user_id
                 and x.order_id is not distinct from r.order_id
                 and x.payment_id is not distinct from r.payment_id
                 and x.message_id is not distinct from r.message_id
                 and x.created_at > now() - interval '24 hours') then
        raise exception 'duplicate_report' using errcode = 'KR001';
    end if;
    return r;
end
$function$;

CREATE OR REPLACE FUNCTION private.request_replay(p_procedure text, p_key uuid, p_args jsonb)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    who uuid := auth.uid();
    k private.request_keys;
begin
    if p_key is null then
        return null;
    end if;
    if who is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    -- A first call still under way with the same key holds the row: this waits for its end.
    insert into private.request_keys (caller, key, procedure, args)
    values (who, p_key, p_procedure, coalesce(p_args, 'null'))
    on conflict do nothing;
    if found then
        return null;
    end if;
    select * into k from private.request_keys r where r.caller = who and r.key = p_key;
    if k.procedure is distinct from p_procedure or k.args is distinct from coalesce(p_args, 'null')
       or k.result is null then
        raise exception 'request_key_reused' using errcode = 'KR001';
    end if;
    return k.result;
end
$function$;

CREATE OR REPLACE FUNCTION private.require_account_writer(p_owner_only boolean)
 RETURNS void
 LANGUAGE plpgsql
 STABLE
 SET search_path TO ''
AS $function$
declare
    refusal jsonb := private.account_write_refusal(p_owner_only);
begin
    if refusal is not null then
        raise exception '%', refusal ->> 'error' using errcode = 'KR001';
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION private.require_customer()
 RETURNS void
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    if auth.uid() is null or not exists (select 1 from public.users u where u.id = auth.uid()) then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if private.caller_banned() then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    if private.caller_role() is distinct from 'customer' then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION private.require_owner(p_shop_only boolean)
 RETURNS void
 LANGUAGE plpgsql
 STABLE
 SET search_path TO ''
AS $function$
begin
    perform private.require_account_writer(true);
    if p_shop_only and private.caller_role() is distinct from 'shop' then
        raise exception 'shop_only' using errcode = 'KR001';
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION private.shop_caller()
 RETURNS uuid
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    if auth.uid() is null or private.caller_role() is distinct from 'shop' then
        raise exception 'shop_only' using errcode = 'KR001';
    end if;
    if private.caller_banned() then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    return auth.uid();
end
$function$;

CREATE OR REPLACE FUNCTION private.shops_guard()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
begin
    if private.is_api_caller() and private.is_staff_session()
       and (new.shop_name is distinct from old.shop_name or new.photo_url is distinct from old.photo_url) then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    return new;
end
$function$;

CREATE OR REPLACE FUNCTION private.support_username(p_username text)
 RETURNS text
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    uname text := private.normal_username(p_username);
    wait integer;
begin
    if uname is null then
        raise exception 'username_invalid' using errcode = 'KR001';
    end if;
    wait := private.throttle('support', uname);
    if wait > 0 then
        raise exception 'rate_limited' using errcode = 'PT429', detail = wait::text;
    end if;
    return uname;
end
$function$;

CREATE OR REPLACE FUNCTION private.user_feedback_banned()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
begin
    if private.is_api_caller() and private.caller_banned() and new.kind is distinct from 'ban_appeal' then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    return new;
end
$function$;

CREATE OR REPLACE FUNCTION private.user_feedback_prepare(f user_feedback)
 RETURNS user_feedback
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    perform pg_advisory_xact_lock(hashtextextended('user_feedback:' || f.user_id, 0));
    f.user_type := (select u.role from public.users u where u.id = f.user_id);
    if f.kind = 'ban_appeal' then
        if f.ban_history_id is null or not exists (
               select 1 from public.ban_history b
               where b.id = f.ban_history_id and b.user_id = f.user_id and b.lifted_at is null) then
            raise exception 'unauthorized' using errcode = 'KR001';
        end if;
        if exists (select 1 from public.user_feedback x
                   where x.ban_history_id = f.ban_history_id and x.kind = 'ban_appeal') then
            raise exception 'duplicate_report' using errcode = 'KR001';
        end if;
    else
        f.ban_history_id := null;
        if (select count(*) from public.user_feedback x
            where x.user_id = f.user_id and x.kind is null
              and x.created_at > now() - interval '24 hours') >= 3 then
            raise exception 'rate_limited' using errcode = 'KR001';
        end if;
    end if;
    return f;
end
$function$;

CREATE OR REPLACE FUNCTION private.users_guard()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
begin
    if not private.is_api_caller() then
        return new;
    end if;
    if private.caller_banned()
       and (new.name is distinct from old.name or new.phone is distinct from old.phone
            or new.photo_url is distinct from old.photo_url or new.language is distinct from old.language) then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    if private.is_staff_session()
       and (new.name is distinct from old.name or new.phone is distinct from old.phone
            or new.photo_url is distinct from old.photo_url) then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    return new;
end
$function$;

CREATE OR REPLACE FUNCTION public.accept_order(p_order_id uuid, p_prep_minutes integer)
 RETURNS text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    if not found or o.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if p_prep_minutes is null or p_prep_minutes < 1 then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    if o.status not in ('pending', 'accepted') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    if not exists (select 1 from private.order_stock s where s.order_id = o.id) then
        -- Lock the products in one order so two acceptances cannot deadlock.
        perform 1 from public.products p
         where p.id in (select oi.product_id from public.order_items oi where oi.order_id = o.id)
         order by p.id
           for update;
        if exists (select 1
                     from (select oi.product_id, sum(oi.quantity) as qty
                             from public.order_items oi
                            where oi.order_id = o.id and oi.product_id is not null
                            group by oi.product_id) l
                     join public.products p on p.id = l.product_id
                    where p.stock < l.qty) then
            raise exception 'out_of_stock' using errcode = 'KR001';
        end if;
        update public.products p
           set stock = p.stock - l.qty
          from (select oi.product_id, sum(oi.quantity) as qty
                  from public.order_items oi
                 where oi.order_id = o.id and oi.product_id is not null
                 group by oi.product_id) l
         where p.id = l.product_id;
        insert into private.order_stock (order_id) values (o.id);
    end if;
    update public.orders
       set status = 'preparing', prep_deadline = now() + make_interval(mins => p_prep_minutes)
     where id = o.id;
    return o.customer_id::text;
end
$function$;

CREATE OR REPLACE FUNCTION public.add_expense(p_shop_id uuid, p_name text, p_amount numeric, p_expense_date date, p_description text DEFAULT NULL::text, p_category text DEFAULT NULL::text, p_receipt_url text DEFAULT NULL::text, p_request_key uuid DEFAULT NULL::uuid)
 RETURNS text
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    first jsonb;
    new_id uuid;
begin
    if auth.uid() is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    first := private.request_replay('add_expense', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'name', p_name, 'amount', p_amount,
                                                       'date', p_expense_date, 'description', p_description,
                                                       'category', p_category));
    if first is not null then
        return first #>> '{}';
    end if;
    insert into public.shop_expenses (shop_id, name, amount, expense_date, description, category, receipt_url)
    values (p_shop_id, p_name, p_amount, p_expense_date, p_description, p_category, p_receipt_url)
    returning id into new_id;
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$function$;

CREATE OR REPLACE FUNCTION public.approve_credit_request(p_request_id uuid, p_limit numeric, p_expiry date DEFAULT NULL::date)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    r public.credit_requests := private.pending_opening_request(p_request_id);
    m public.shop_customers;
    new_limit numeric := case when private.finite(p_limit) then trim_scale(round(p_limit, 2)) end;
begin
    if new_limit is null or new_limit <= 0 then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    if p_expiry < current_date then
        raise exception 'expiry_in_past' using errcode = 'KR001';
    end if;
    select * into m from public.shop_customers
     where shop_id = r.shop_id and customer_id = r.customer_id and is_active
       for update;
    if not found then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    update public.credit_requests set status = 'approved', resolved_at = now()
     where shop_id = r.shop_id and customer_id = r.customer_id and status = 'pending'
       and kind is distinct from 'close';
    update public.shop_customers
       set credit_enabled = true, credit_limit = new_limit, credit_expiry = p_expiry
     where id = m.id;
    -- The history otherwise never shows the opening.
    insert into public.customer_logs (shop_id, customer_id, type)
    values (r.shop_id, r.customer_id, 'credit_enabled');
end
$function$;

CREATE OR REPLACE FUNCTION public.cancel_account_deletion()
 RETURNS boolean
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    if auth.uid() is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    delete from private.account_deletions where user_id = auth.uid();
    return found;
end
$function$;

CREATE OR REPLACE FUNCTION public.close_credit_book(p_shop_id uuid)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    membership uuid;
begin
    perform private.require_customer();
    membership := private.lock_active_membership(p_shop_id);
    if membership is null
       or not exists (select 1 from public.shop_customers sc
                       where sc.id = membership and sc.credit_enabled) then
        raise exception 'credit_not_allowed' using errcode = 'KR001';
    end if;
    if private.caller_balance_at(p_shop_id) > 0 then
        raise exception 'has_debt' using errcode = 'KR001';
    end if;
    if exists (select 1 from public.orders o
                where o.shop_id = p_shop_id and o.customer_id = auth.uid()
                  and o.status in ('pending', 'accepted', 'preparing', 'ready') and o.credit_amount > 0) then
        raise exception 'pending_credit_orders' using errcode = 'KR001';
    end if;
    if not exists (select 1 from public.credit_requests cr
                    where cr.shop_id = p_shop_id and cr.customer_id = auth.uid()
                      and cr.status = 'pending' and cr.kind = 'close') then
        insert into public.credit_requests (shop_id, customer_id, kind)
        values (p_shop_id, auth.uid(), 'close');
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION public.confirm_payment_proof(p_proof_id uuid, p_amount numeric DEFAULT NULL::numeric)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    proof public.payment_proofs := private.pending_repayment_proof(p_proof_id);
    owed numeric;
    deducted numeric;
begin
    if p_amount is not null and round(p_amount, 2) is distinct from proof.amount then
        raise exception 'amount_changed' using errcode = 'KR001';
    end if;
    -- The membership lock keeps two confirmations from deducting the same balance.
    perform 1 from public.shop_customers sc
     where sc.shop_id = proof.shop_id and sc.customer_id = proof.customer_id
       for update;
    select coalesce(sum(d.amount), 0) into owed from public.debts d
     where d.shop_id = proof.shop_id and d.customer_id = proof.customer_id;
    deducted := least(proof.amount, greatest(owed, 0));
    update public.payment_proofs set status = 'confirmed' where id = proof.id;
    if deducted > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (proof.customer_id, proof.shop_id, -deducted, 'repayment');
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION public.convert_offline_to_app(p_offline_customer_id uuid, p_customer_id uuid)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    oc public.offline_customers;
    fr boolean;
    shop_name text;
begin
    select * into oc from public.offline_customers where id = p_offline_customer_id for update;
    if not found or oc.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    perform 1 from public.shop_customers
     where shop_id = shop and customer_id = p_customer_id and is_active
       for update;
    if not found then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    select p_customer_id, shop, d.amount, d.description, d.created_at
      from public.offline_debts d
     where d.offline_customer_id = oc.id;
    insert into public.customer_logs (shop_id, customer_id, type, created_at)
    select shop, p_customer_id, l.type, l.created_at
      from public.offline_logs l
     where l.offline_customer_id = oc.id;
    update public.orders set customer_id = p_customer_id, offline_customer_id = null
     where offline_customer_id = oc.id;
    -- Its ledger and log rows go with it.
    delete from public.offline_customers where id = oc.id;
    select u.language = 'fr' into fr from public.users u where u.id = p_customer_id;
    select s.shop_name into shop_name from public.shops s where s.id = shop;
    insert into public.notifications (user_id, type, title, body, data)
    values (p_customer_id, 'general',
            case when fr then 'Carnet transféré' else 'تم نقل دفتر الدين' end,
            case when fr then 'La boutique ' || coalesce(shop_name, '') || ' a transféré votre carnet sur votre compte.'
                 else 'نقل المتجر ' || coalesce(shop_name, '') || ' دفتر دينك إلى حسابك.' end,
            jsonb_build_object('route', '/customer/debts', 'shop_id', shop));
end
$function$;

CREATE OR REPLACE FUNCTION public.create_support_request(p_username text, p_reason text)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    uname text;
begin
    if auth.uid() is not null and private.caller_banned() then
        raise exception 'account_banned' using errcode = 'KR001';
    end if;
    if p_reason is distinct from 'pin_recovery' then
        raise exception 'invalid_input' using errcode = 'KR001';
    end if;
    uname := private.support_username(p_username);
    insert into private.support_requests (username, user_id, reason)
    values (uname, (select u.id from public.users u where u.username = uname), p_reason)
    on conflict (username, reason) where status = 'open' do nothing;
end
$function$;

CREATE OR REPLACE FUNCTION public.disable_credit(p_customer_id uuid, p_zero boolean DEFAULT false)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    m public.shop_customers;
begin
    select * into m from public.shop_customers
     where shop_id = shop and customer_id = p_customer_id and is_active
       for update;
    if not found then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    if (select coalesce(sum(d.amount), 0) from public.debts d
         where d.shop_id = shop and d.customer_id = p_customer_id) > 0 then
        raise exception 'has_debt' using errcode = 'KR001';
    end if;
    update public.shop_customers set credit_enabled = false where id = m.id;
    insert into public.customer_logs (shop_id, customer_id, type)
    values (shop, p_customer_id, 'credit_disabled');
end
$function$;

CREATE OR REPLACE FUNCTION public.edit_order(p_order_id uuid, p_items jsonb, p_note text)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    o public.orders;
    lines jsonb;
    new_total numeric;
    credit numeric;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'pending');
    perform private.check_item_shape(p_items);
    lines := private.priced_lines(o.shop_id, p_items, o.id);
    new_total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    credit := o.credit_amount;
    if o.credit_amount > 0 and o.credit_amount = o.total then
        -- Fully on credit: the credit follows the new total. The book and the banned products
        -- are checked whether the total rises or not.
        perform private.check_credit(o.shop_id, new_total - o.credit_amount,
                                     private.lines_debt_banned(lines));
        credit := new_total;
        if credit <> o.credit_amount then
            insert into public.debts (customer_id, shop_id, amount, description)
            values (auth.uid(), o.shop_id, credit - o.credit_amount, 'credit_purchase');
        end if;
    elsif o.credit_amount > 0 then
        -- Partly on credit: no debt-banned product may join it.
        if private.lines_debt_banned(lines) then
            raise exception 'debt_banned' using errcode = 'KR001';
        end if;
        if o.credit_amount > new_total then
            -- The part is capped at the total; the excess is given back.
            credit := new_total;
            insert into public.debts (customer_id, shop_id, amount, description)
            values (auth.uid(), o.shop_id, credit - o.credit_amount, 'order_cancelled');
        end if;
    end if;
    delete from public.order_items where order_id = o.id;
    perform private.write_order_lines(o.id, lines);
    update public.orders
       set total = new_total, note = nullif(p_note, ''), credit_amount = credit, is_credit = credit > 0
     where id = o.id;
end
$function$;

CREATE OR REPLACE FUNCTION public.get_rating(p_type text, p_id uuid)
 RETURNS jsonb
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    if auth.uid() is null or not private.rating_visible(p_type, p_id) then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    return (select jsonb_build_object(
                       'avg', coalesce(round(avg(r.stars), 2), 0),
                       'count', count(*),
                       'mine', coalesce(max(r.stars) filter (where r.rater_id = auth.uid()), 0))
              from private.ratings r
             where r.kind = p_type and r.target_id = p_id);
end
$function$;

CREATE OR REPLACE FUNCTION public.get_shop_preview(p_code text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    code text := upper(trim(coalesce(p_code, '')));
    target public.shops;
begin
    if auth.uid() is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    -- No invitation code is this long: answered without a lookup or a counted attempt.
    if length(code) > 32 then
        return null;
    end if;
    if private.rate_hit('shop_preview', auth.uid()::text, interval '10 minutes', 30) > 0 then
        raise exception 'rate_limited' using errcode = 'KR001';
    end if;
    select * into target from public.shops s where s.invite_code = code;
    if target.id is null then
        return null;
    end if;
    return jsonb_build_object(
        'id', target.id,
        'shop_name', target.shop_name,
        'photo_url', target.photo_url,
        'is_open', target.is_open,
        'phone', (select u.phone from public.users u where u.id = target.id),
        'customer_count', (select count(*)::integer from public.shop_customers sc
                            where sc.shop_id = target.id and sc.is_active),
        'rating', (select coalesce(round(avg(r.stars), 2), 0) from private.ratings r
                    where r.kind = 'shop' and r.target_id = target.id),
        'rating_count', (select count(*)::integer from private.ratings r
                          where r.kind = 'shop' and r.target_id = target.id));
end
$function$;

CREATE OR REPLACE FUNCTION public.join_or_rejoin_shop(p_shop_id uuid, p_via text, p_code text DEFAULT NULL::text)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    perform private.require_customer();
    if p_via is null or p_via not in ('qr', 'code') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    if not exists (select 1 from public.shops s where s.id = p_shop_id) then
        raise exception 'shop_unavailable' using errcode = 'KR001';
    end if;
    if not exists (select 1 from public.shops s
                    where s.id = p_shop_id and s.invite_code = upper(btrim(coalesce(p_code, '')))) then
        raise exception 'invalid_code' using errcode = 'KR001';
    end if;
    insert into public.shop_customers as sc (shop_id, customer_id, joined_via)
    values (p_shop_id, auth.uid(), p_via)
    on conflict (shop_id, customer_id) do update
        set is_active = true, joined_via = excluded.joined_via, joined_at = now()
        where not sc.is_active;
end
$function$;

CREATE OR REPLACE FUNCTION public.leave_shop_now(p_shop_id uuid)
 RETURNS boolean
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    membership uuid;
begin
    perform private.require_customer();
    membership := private.lock_active_membership(p_shop_id);
    if membership is null then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    if private.caller_balance_at(p_shop_id) > 0 then
        raise exception 'has_debt' using errcode = 'KR001';
    end if;
    if exists (select 1 from public.orders o
                where o.shop_id = p_shop_id and o.customer_id = auth.uid()
                  and o.status in ('pending', 'accepted', 'preparing', 'ready')) then
        raise exception 'has_pending_orders' using errcode = 'KR001';
    end if;
    if exists (select 1 from public.payment_proofs pp
                where pp.shop_id = p_shop_id and pp.customer_id = auth.uid()
                  and pp.status = 'pending' and pp.type <> 'order') then
        raise exception 'has_pending_payments' using errcode = 'KR001';
    end if;
    update public.shop_customers set is_active = false, credit_enabled = false where id = membership;
    return true;
end
$function$;

CREATE OR REPLACE FUNCTION public.offline_return_order(p_order_id uuid)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    o public.orders;
begin
    perform private.require_account_writer(false);
    select * into o from public.orders where id = p_order_id for update;
    if not found or o.shop_id is distinct from auth.uid() then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if o.customer_id is not null or o.status in ('cancelled', 'withdrawn') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    update public.orders set status = 'withdrawn' where id = p_order_id;
end
$function$;

CREATE OR REPLACE FUNCTION public.offline_sale(p_offline_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid DEFAULT NULL::uuid)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    c public.offline_customers;
    lines jsonb;
    total numeric;
    debt numeric;
begin
    if private.request_replay('offline_sale', p_request_key,
                              jsonb_build_object('customer', p_offline_customer_id,
                                                 'items', private.request_lines(p_items),
                                                 'kind', p_payment_kind, 'debt', p_debt_amount)) is not null then
        return;
    end if;
    select * into c from public.offline_customers oc where oc.id = p_offline_customer_id for update;
    if c.id is null or c.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    perform private.pos_check_items(p_items);
    perform private.pos_lock_products(p_items);
    lines := private.priced_lines(shop, p_items, null);
    total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    debt := private.pos_debt(p_payment_kind, p_debt_amount, total);
    if debt > 0 then
        perform private.pos_check_credit(
            lines, c.credit_enabled, c.credit_limit, c.credit_expiry,
            (select coalesce(sum(d.amount), 0) from public.offline_debts d
              where d.offline_customer_id = c.id), debt);
    end if;
    perform private.pos_write_order(shop, null, c.id, lines, total, debt, c.name);
    if debt > 0 then
        insert into public.offline_debts (offline_customer_id, shop_id, amount, description)
        values (c.id, shop, debt, case when p_payment_kind = 'part' then 'pos_partial' else 'pos_credit' end);
    end if;
    perform private.request_result(p_request_key, null);
end
$function$;

CREATE OR REPLACE FUNCTION public.place_order(p_shop_id uuid, p_items jsonb, p_note text, p_payment_kind text, p_request_key uuid DEFAULT NULL::uuid)
 RETURNS text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    first jsonb;
    lines jsonb;
    total numeric;
    on_credit boolean := p_payment_kind = 'debt';
    new_id uuid;
begin
    perform private.require_customer();
    first := private.request_replay('place_order', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'items', private.request_lines(p_items),
                                                       'note', p_note, 'kind', p_payment_kind));
    if first is not null then
        return first #>> '{}';
    end if;
    if private.lock_active_membership(p_shop_id) is null then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    perform private.check_item_shape(p_items);
    if not exists (select 1 from public.shops s where s.id = p_shop_id and s.is_open) then
        raise exception 'shop_closed' using errcode = 'KR001';
    end if;
    lines := private.priced_lines(p_shop_id, p_items, null);
    total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    if on_credit then
        perform private.check_credit(p_shop_id, total, private.lines_debt_banned(lines));
    elsif p_payment_kind is distinct from 'cash' then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    insert into public.orders (shop_id, customer_id, status, total, note, is_credit, credit_amount)
    values (p_shop_id, auth.uid(), 'pending', total, nullif(p_note, ''), on_credit and total > 0,
            case when on_credit then total else 0 end)
    returning id into new_id;
    perform private.write_order_lines(new_id, lines);
    if on_credit and total > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (auth.uid(), p_shop_id, total, 'credit_purchase');
    end if;
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$function$;

CREATE OR REPLACE FUNCTION public.pos_sale(p_shop_id uuid, p_customer_id uuid, p_items jsonb, p_payment_kind text, p_debt_amount numeric, p_request_key uuid DEFAULT NULL::uuid)
 RETURNS text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    first jsonb;
    m public.shop_customers;
    lines jsonb;
    total numeric;
    debt numeric;
    new_id uuid;
begin
    if p_shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    first := private.request_replay('pos_sale', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'customer', p_customer_id,
                                                       'items', private.request_lines(p_items),
                                                       'kind', p_payment_kind, 'debt', p_debt_amount));
    if first is not null then
        return first #>> '{}';
    end if;
    if p_customer_id is not null then
        select * into m from public.shop_customers sc
         where sc.shop_id = shop and sc.customer_id = p_customer_id and sc.is_active
           for update;
        if m.id is null then
            raise exception 'not_member' using errcode = 'KR001';
        end if;
    end if;
    perform private.pos_check_items(p_items);
    perform private.pos_lock_products(p_items);
    lines := private.priced_lines(shop, p_items, null);
    total := (select coalesce(sum((l ->> 'subtotal')::numeric), 0) from jsonb_array_elements(lines) l);
    debt := private.pos_debt(p_payment_kind, p_debt_amount, total);
    if debt > 0 then
        if p_customer_id is null then
            raise exception 'credit_needs_customer' using errcode = 'KR001';
        end if;
        perform private.pos_check_credit(
            lines, m.credit_enabled, m.credit_limit, m.credit_expiry,
            (select coalesce(sum(d.amount), 0) from public.debts d
              where d.shop_id = shop and d.customer_id = p_customer_id), debt);
    end if;
    new_id := private.pos_write_order(shop, p_customer_id, null, lines, total, debt,
                                      case when p_customer_id is null then 'POS' end);
    if debt > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (p_customer_id, shop, debt,
                case when p_payment_kind = 'part' then 'pos_partial' else 'pos_credit' end);
    end if;
    if p_customer_id is not null then
        insert into public.customer_logs (shop_id, customer_id, type, description)
        values (shop, p_customer_id, 'pos_sale', round(total)::bigint::text || ' UM');
    end if;
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$function$;

CREATE OR REPLACE FUNCTION public.rate(p_type text, p_id uuid, p_stars integer)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    perform private.require_account_writer(false);
    if p_stars is null or p_stars not between 1 and 5 then
        raise exception 'invalid_input' using errcode = 'KR001';
    end if;
    if not private.may_rate(p_type, p_id) then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    insert into private.ratings (rater_id, kind, target_id, stars)
    values (auth.uid(), p_type, p_id, p_stars)
    on conflict (rater_id, kind, target_id) do nothing;
    if not found then
        raise exception 'already_rated' using errcode = 'KR001';
    end if;
end
$function$;

CREATE OR REPLACE FUNCTION public.record_inventory_loss(p_product_id uuid, p_quantity numeric, p_reason text, p_loss_date date, p_request_key uuid DEFAULT NULL::uuid)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    p public.products;
    qty numeric := case when private.finite(p_quantity) then trim_scale(round(p_quantity, 3)) end;
begin
    if private.request_replay('record_inventory_loss', p_request_key,
                              jsonb_build_object('product', p_product_id, 'quantity', p_quantity,
                                                 'reason', p_reason, 'date', p_loss_date)) is not null then
        return;
    end if;
    select * into p from public.products where id = p_product_id for update;
    if not found or p.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if qty is null or qty <= 0 then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    insert into public.inventory_losses (shop_id, product_id, product_name, quantity, cost_price, reason,
                                         loss_date)
    values (shop, p.id, p.name_ar, qty, p.capital_cost,
            coalesce(nullif(btrim(p_reason), ''), 'other'), coalesce(p_loss_date, current_date));
    -- Not checked against the stock: the count on the shelf is what the shop reports.
    update public.products set stock = stock - qty where id = p.id;
    perform private.request_result(p_request_key, null);
end
$function$;

CREATE OR REPLACE FUNCTION public.record_purchase_debt(p_order_id uuid, p_amount numeric)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    o public.orders;
    part numeric := case when private.finite(p_amount) then trim_scale(round(p_amount, 2)) end;
begin
    perform private.require_customer();
    o := private.lock_own_order(p_order_id, 'pending');
    if part is null or part < 0 or part > o.total then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    if part = o.credit_amount then
        return;
    end if;
    if part > o.credit_amount then
        if private.lock_active_membership(o.shop_id) is null then
            raise exception 'credit_not_allowed' using errcode = 'KR001';
        end if;
        perform private.check_credit(o.shop_id, part - o.credit_amount,
                                     exists (select 1 from public.order_items oi
                                               join public.products p on p.id = oi.product_id
                                              where oi.order_id = o.id and p.debt_banned));
    end if;
    insert into public.debts (customer_id, shop_id, amount, description)
    values (auth.uid(), o.shop_id, part - o.credit_amount,
            case when part > o.credit_amount then 'order_partial' else 'order_cancelled' end);
    update public.orders set credit_amount = part, is_credit = part > 0 where id = o.id;
end
$function$;

CREATE OR REPLACE FUNCTION public.reject_order(p_order_id uuid, p_reason text)
 RETURNS text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    if not found or o.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if o.status not in ('pending', 'accepted') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    update public.orders set status = 'cancelled', cancel_reason = nullif(btrim(p_reason), '')
     where id = o.id;
    return o.customer_id::text;
end
$function$;

CREATE OR REPLACE FUNCTION public.remove_customer(p_customer_id uuid)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    m public.shop_customers;
begin
    select * into m from public.shop_customers
     where shop_id = shop and customer_id = p_customer_id and is_active
       for update;
    if not found then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    if (select coalesce(sum(d.amount), 0) from public.debts d
         where d.shop_id = shop and d.customer_id = p_customer_id) > 0 then
        raise exception 'has_debt' using errcode = 'KR001';
    end if;
    if exists (select 1 from public.orders o
                where o.shop_id = shop and o.customer_id = p_customer_id
                  and o.status in ('pending', 'accepted', 'preparing', 'ready')) then
        raise exception 'has_pending_orders' using errcode = 'KR001';
    end if;
    -- Order proofs count under their orders above.
    if exists (select 1 from public.payment_proofs pp
                where pp.shop_id = shop and pp.customer_id = p_customer_id
                  and pp.status = 'pending' and pp.type <> 'order') then
        raise exception 'has_pending_payments' using errcode = 'KR001';
    end if;
    update public.shop_customers set is_active = false, credit_enabled = false where id = m.id;
end
$function$;

CREATE OR REPLACE FUNCTION public.request_credit_book(p_shop_id uuid)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    membership uuid;
begin
    perform private.require_customer();
    membership := private.lock_active_membership(p_shop_id);
    if membership is null then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    if exists (select 1 from public.shop_customers sc where sc.id = membership and sc.credit_enabled)
       or exists (select 1 from public.credit_requests cr
                   where cr.shop_id = p_shop_id and cr.customer_id = auth.uid()
                     and cr.status = 'pending' and coalesce(cr.kind, 'open') = 'open') then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    insert into public.credit_requests (shop_id, customer_id, kind) values (p_shop_id, auth.uid(), 'open');
end
$function$;

CREATE OR REPLACE FUNCTION public.respond_credit_offer(p_request_id uuid, p_approve boolean)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    offer public.credit_requests;
begin
    perform private.require_customer();
    select * into offer from public.credit_requests cr
     where cr.id = p_request_id and cr.customer_id = auth.uid()
       and cr.kind = 'offer' and cr.status = 'pending'
       for update;
    if offer.id is null then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    if coalesce(p_approve, false) then
        if private.lock_active_membership(offer.shop_id) is null then
            raise exception 'not_member' using errcode = 'KR001';
        end if;
        update public.shop_customers
           set credit_enabled = true, credit_limit = coalesce(offer.offer_limit, 0),
               credit_expiry = offer.offer_expiry
         where shop_id = offer.shop_id and customer_id = auth.uid();
    end if;
    update public.credit_requests
       set status = case when coalesce(p_approve, false) then 'approved' else 'rejected' end,
           resolved_at = now()
     where id = offer.id;
end
$function$;

CREATE OR REPLACE FUNCTION public.respond_debt_request(p_request_id uuid, p_approve boolean)
 RETURNS uuid
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    request public.debt_requests;
    m public.shop_customers;
begin
    perform private.require_customer();
    select * into request from public.debt_requests dr
     where dr.id = p_request_id and dr.customer_id = auth.uid() and dr.status = 'pending'
       and dr.expires_at > now()
       for update;
    if request.id is null then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    if coalesce(p_approve, false) then
        select * into m from public.shop_customers sc
         where sc.shop_id = request.shop_id and sc.customer_id = auth.uid() and sc.is_active
           for update;
        if m.id is null then
            raise exception 'not_member' using errcode = 'KR001';
        end if;
        if not m.credit_enabled then
            raise exception 'credit_not_allowed' using errcode = 'KR001';
        end if;
        if m.credit_expiry is not null and m.credit_expiry::timestamp < localtimestamp then
            raise exception 'credit_expired' using errcode = 'KR001';
        end if;
        insert into public.debts (customer_id, shop_id, amount, description)
        values (auth.uid(), request.shop_id, request.amount,
                coalesce(nullif(request.description, ''), 'manual_debt'));
    end if;
    update public.debt_requests
       set status = case when coalesce(p_approve, false) then 'approved' else 'rejected' end
     where id = request.id;
    return request.shop_id;
end
$function$;

CREATE OR REPLACE FUNCTION public.restore_stock(p_product_id uuid, p_qty numeric, p_expiry date DEFAULT NULL::date)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    p public.products;
    qty numeric := case when private.finite(p_qty) then trim_scale(round(p_qty, 3)) end;
begin
    if qty is null or qty <= 0 then
        raise exception 'invalid_quantity' using errcode = 'KR001';
    end if;
    if p_expiry < current_date then
        raise exception 'expiry_in_past' using errcode = 'KR001';
    end if;
    select * into p from public.products where id = p_product_id for update;
    if not found or p.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    update public.products
       set stock = stock + qty, created_stock = qty, expiry_date = coalesce(p_expiry, expiry_date)
     where id = p.id;
end
$function$;

CREATE OR REPLACE FUNCTION public.set_bank_accounts(p_owner_pin text, p_accounts jsonb)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    refusal jsonb;
begin
    perform private.require_owner(true);
    if jsonb_typeof(p_accounts) is distinct from 'object' then
        raise exception 'invalid_input' using errcode = 'KR001';
    end if;
    if exists (select 1 from jsonb_each(p_accounts) a
               where a.key not in ('sedad', 'bankily', 'masrafi', 'bimbank', 'click')) then
        raise exception 'invalid_bank' using errcode = 'KR001';
    end if;
    if exists (select 1 from jsonb_each(p_accounts) a where jsonb_typeof(a.value) <> 'string') then
        raise exception 'invalid_input' using errcode = 'KR001';
    end if;
    refusal := private.owner_pin_refusal(p_owner_pin);
    if refusal is not null then
        return refusal;
    end if;
    delete from public.shop_bank_accounts where shop_id = auth.uid();
    insert into public.shop_bank_accounts (shop_id, bank, number)
    select auth.uid(), a.key, btrim(a.value)
      from jsonb_each_text(p_accounts) a
     where btrim(a.value) <> '';
    return null;
end
$function$;

CREATE OR REPLACE FUNCTION public.set_email_notifications(p_enabled boolean)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    perform private.require_account_writer(true);
    if p_enabled is null then
        raise exception 'invalid_input' using errcode = 'KR001';
    end if;
    update public.users set email_notifications = p_enabled where id = auth.uid();
end
$function$;

CREATE OR REPLACE FUNCTION public.set_staff_pin(p_owner_pin text, p_staff_pin text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    refusal jsonb;
begin
    perform private.require_owner(true);
    if not private.pin_format_ok(p_staff_pin) then
        raise exception 'pin_invalid' using errcode = 'KR001';
    end if;
    refusal := private.owner_pin_refusal(p_owner_pin);
    if refusal is not null then
        return refusal;
    end if;
    if p_staff_pin = p_owner_pin then
        return private.pin_refusal_answer(private.fn_error('staff_pin_same_as_owner', 409));
    end if;
    update private.user_secrets set staff_pin_hash = private.hash_secret(p_staff_pin), updated_at = now()
     where user_id = auth.uid();
    perform private.end_staff_sessions(auth.uid());
    return null;
end
$function$;

CREATE OR REPLACE FUNCTION public.settle_debt(p_customer_id uuid, p_amount numeric, p_description text DEFAULT NULL::text, p_request_key uuid DEFAULT NULL::uuid)
 RETURNS numeric
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    first jsonb;
    m public.shop_customers;
    paid numeric := case when private.finite(p_amount) then trim_scale(round(p_amount, 2)) end;
    owed numeric;
    deducted numeric;
begin
    first := private.request_replay('settle_debt', p_request_key,
                                    jsonb_build_object('customer', p_customer_id, 'amount', p_amount,
                                                       'description', p_description));
    if first is not null then
        return (first #>> '{}')::numeric;
    end if;
    -- The membership lock keeps two repayments from deducting the same balance.
    select * into m from public.shop_customers
     where shop_id = shop and customer_id = p_customer_id and is_active
       for update;
    if not found then
        raise exception 'not_member' using errcode = 'KR001';
    end if;
    if paid is null or paid <= 0 then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    select coalesce(sum(d.amount), 0) into owed from public.debts d
     where d.shop_id = shop and d.customer_id = p_customer_id;
    deducted := least(paid, greatest(owed, 0));
    if deducted > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (p_customer_id, shop, -deducted,
                coalesce(nullif(btrim(p_description), ''), 'manual_payment'));
    end if;
    perform private.request_result(p_request_key, to_jsonb(deducted));
    return deducted;
end
$function$;

CREATE OR REPLACE FUNCTION public.shop_return_order(p_order_id uuid, p_reason text)
 RETURNS text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    o public.orders;
begin
    select * into o from public.orders where id = p_order_id for update;
    if not found or o.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if o.status not in ('accepted', 'preparing', 'ready') then
        raise exception 'order_finalized' using errcode = 'KR001';
    end if;
    update public.orders set status = 'withdrawn', cancel_reason = nullif(btrim(p_reason), '')
     where id = o.id;
    return o.customer_id::text;
end
$function$;

CREATE OR REPLACE FUNCTION public.submit_payment_proof(p_shop_id uuid, p_order_id uuid, p_type text, p_bank text, p_bank_phone text, p_image_url text, p_amount numeric, p_request_key uuid DEFAULT NULL::uuid)
 RETURNS text
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    first jsonb;
    new_id uuid;
begin
    if auth.uid() is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    first := private.request_replay('submit_payment_proof', p_request_key,
                                    jsonb_build_object('shop', p_shop_id, 'order', p_order_id, 'type', p_type,
                                                       'bank', p_bank, 'bank_phone', p_bank_phone,
                                                       'amount', p_amount));
    if first is not null then
        return first #>> '{}';
    end if;
    insert into public.payment_proofs (shop_id, customer_id, order_id, type, bank, bank_phone, image_url, amount)
    values (p_shop_id, auth.uid(), p_order_id, p_type, p_bank, p_bank_phone, p_image_url, p_amount)
    returning id into new_id;
    perform private.request_result(p_request_key, to_jsonb(new_id::text));
    return new_id::text;
end
$function$;

CREATE OR REPLACE FUNCTION public.top_customers_by_purchases(p_from date, p_to date, p_payment text DEFAULT 'all'::text, p_kind text DEFAULT 'all'::text, p_limit integer DEFAULT 50)
 RETURNS json
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    result json;
begin
    if p_kind is null or p_kind not in ('all', 'online', 'offline') then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    with sales as (
        select * from private.ranking_orders(shop, p_from, p_to, p_payment) o
         where (o.customer_id is not null and p_kind in ('all', 'online'))
            or (o.offline_customer_id is not null and p_kind in ('all', 'offline'))
    ), ranked as (
        select s.customer_id, s.offline_customer_id,
               coalesce(max(u.name), max(oc.name), '') as customer_name,
               max(u.photo_url) as photo_url,
               s.customer_id is null as is_offline,
               sum(s.total) as total_purchases,
               count(*) as orders_count
          from sales s
          left join public.users u on u.id = s.customer_id
          left join public.offline_customers oc on oc.id = s.offline_customer_id
         group by s.customer_id, s.offline_customer_id
         order by total_purchases desc, orders_count desc, customer_name
         limit least(greatest(coalesce(p_limit, 50), 1), 200)
    )
    select coalesce(json_agg(json_build_object(
               'customer_id', r.customer_id, 'offline_customer_id', r.offline_customer_id,
               'customer_name', r.customer_name, 'photo_url', r.photo_url, 'is_offline', r.is_offline,
               'total_purchases', r.total_purchases, 'orders_count', r.orders_count)
               order by r.total_purchases desc, r.orders_count desc, r.customer_name), '[]'::json)
      into result from ranked r;
    return result;
end
$function$;

CREATE OR REPLACE FUNCTION public.undo_inventory_loss(p_id uuid)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    shop uuid := private.shop_caller();
    l public.inventory_losses;
begin
    select * into l from public.inventory_losses where id = p_id for update;
    if not found or l.shop_id is distinct from shop then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if l.is_deleted then
        raise exception 'already_resolved' using errcode = 'KR001';
    end if;
    update public.inventory_losses set is_deleted = true where id = l.id;
    update public.products set stock = stock + l.quantity where id = l.product_id;
end
$function$;

CREATE OR REPLACE FUNCTION public.verify_pin(p_pin text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    uid uuid := auth.uid();
    lock_end timestamptz;
    checked jsonb;
begin
    if uid is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    select s.locked_until into lock_end from private.user_secrets s where s.user_id = uid;
    if lock_end > now() then
        raise exception 'account_locked' using errcode = 'PT423', detail = to_jsonb(lock_end) #>> '{}';
    end if;
    if not private.pin_format_ok(p_pin) then
        return 'false';
    end if;
    checked := private.check_pin(uid, p_pin, false);
    if not checked ? 'error' then
        return 'true';
    end if;
    if checked ->> 'error' = 'account_locked' then
        perform set_config('response.status', '423', true);
        return jsonb_build_object('code', 'PT423', 'message', 'account_locked',
                                  'details', checked ->> 'locked_until', 'hint', null);
    end if;
    return 'false';
end
$function$;
