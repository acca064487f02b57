-- One balance and one membership lock. A customer's balance at a shop is the sum of their ledger
-- (debts positive, repayments negative), whatever the state of the book; every procedure that
-- needs it asks private.balance. Every procedure that acts on an active membership locks it with
-- private.lock_membership, which refuses the call when there is none; the lock keeps two calls
-- from spending or deducting the same balance. The procedures below are their latest definitions
-- with the two helpers in place of their own sums and lock preambles, at the same points.

create function private.balance(p_shop uuid, p_customer uuid) returns numeric
language sql stable
set search_path = ''
as $$
    select coalesce(sum(d.amount), 0) from public.debts d
     where d.shop_id = p_shop and d.customer_id = p_customer;
$$;

-- Locks the customer's active membership of the shop and answers it. Without one it raises
-- p_refusal, or answers an empty row when p_refusal is null.
create function private.lock_membership(p_shop uuid, p_customer uuid, p_refusal text default 'not_member')
returns public.shop_customers
language plpgsql volatile
set search_path = ''
as $$
declare
    m public.shop_customers;
begin
    select * into m from public.shop_customers sc
     where sc.shop_id = p_shop and sc.customer_id = p_customer and sc.is_active
       for update;
    if m.id is null and p_refusal is not null then
        raise exception '%', p_refusal using errcode = 'KR001';
    end if;
    return m;
end
$$;

revoke execute on function private.balance(uuid, uuid), private.lock_membership(uuid, uuid, text) from public;

CREATE OR REPLACE FUNCTION private.caller_balance_at(p_shop uuid)
 RETURNS numeric
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
    select private.balance(p_shop, auth.uid());
$function$;

CREATE OR REPLACE FUNCTION private.lock_active_membership(p_shop uuid)
 RETURNS uuid
 LANGUAGE sql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
    select m.id from private.lock_membership(p_shop, auth.uid(), null) m;
$function$;

CREATE OR REPLACE FUNCTION private.check_credit(p_shop uuid, p_increase numeric, p_banned boolean)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    m public.shop_customers;
begin
    m := private.lock_membership(p_shop, auth.uid(), 'credit_not_allowed');
    if not m.credit_enabled then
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

CREATE OR REPLACE FUNCTION private.repayment_fits(p_shop uuid, p_proof uuid, p_amount numeric)
 RETURNS boolean
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    perform 1 from public.shop_customers sc
     where sc.shop_id = p_shop and sc.customer_id = auth.uid()
       for update;
    return coalesce(p_amount, 0)
           + (select coalesce(sum(pp.amount), 0) from public.payment_proofs pp
               where pp.shop_id = p_shop and pp.customer_id = auth.uid() and pp.type = 'debt'
                 and pp.status = 'pending' and pp.id is distinct from p_proof)
           <= private.balance(p_shop, auth.uid());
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
    m := private.lock_membership(shop, p_customer_id);
    if paid is null or paid <= 0 then
        raise exception 'invalid_amount' using errcode = 'KR001';
    end if;
    owed := private.balance(shop, p_customer_id);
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
    m := private.lock_membership(shop, p_customer_id);
    if private.balance(shop, p_customer_id) > 0 then
        raise exception 'has_debt' using errcode = 'KR001';
    end if;
    update public.shop_customers set credit_enabled = false where id = m.id;
    insert into public.customer_logs (shop_id, customer_id, type)
    values (shop, p_customer_id, 'credit_disabled');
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
    m := private.lock_membership(shop, p_customer_id);
    if private.balance(shop, p_customer_id) > 0 then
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
    owed := private.balance(proof.shop_id, proof.customer_id);
    deducted := least(proof.amount, greatest(owed, 0));
    update public.payment_proofs set status = 'confirmed' where id = proof.id;
    if deducted > 0 then
        insert into public.debts (customer_id, shop_id, amount, description)
        values (proof.customer_id, proof.shop_id, -deducted, 'repayment');
    end if;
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
        m := private.lock_membership(shop, p_customer_id);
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
            private.balance(shop, p_customer_id), debt);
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
    m := private.lock_membership(r.shop_id, r.customer_id);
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
    perform private.lock_membership(shop, p_customer_id);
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
        m := private.lock_membership(request.shop_id, auth.uid());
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
