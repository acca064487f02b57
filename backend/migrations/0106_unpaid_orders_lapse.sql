-- An order waiting for its receipt ends by itself, and never blocks its shop.
--
-- A cash order that its customer places and never files a receipt for was the customer's alone,
-- for ever: the shop never saw it, yet its own checks counted it, so `remove_customer` and the
-- shop's `request_account_deletion` answered has_pending_orders (and the purge skipped the shop)
-- as long as the order lived.
--
-- - A wait lasts at most 24 hours: the hourly upkeep (`purge_deleted_accounts`, which the gateway's
--   timer runs every hour and at start) cancels every pending order whose receipt has been awaited
--   that long, with a reason in the customer's language, and tells the customer with an in-app
--   notification of type "order_cancelled" that opens the order. Cancelling gives its credit part
--   back like any other cancel. 24 hours leave a customer the evening and the next morning to make
--   the transfer and send its receipt, while no order, and no credit part it holds on the
--   customer's book, outlives a day unpaid.
-- - The shop's checks count only the orders the shop can see: removing a customer, the shop's
--   deletion request and the purge of a shop leave waiting orders out.

create index orders_awaiting_proof_idx on public.orders (coalesce(awaiting_proof_since, created_at))
    where awaiting_proof and status = 'pending';

create function private.cancel_lapsed_orders() returns integer
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    o record;
    fr boolean;
    shop_title text;
    reference text;
    n integer := 0;
begin
    for o in select x.id, x.shop_id, x.customer_id
               from public.orders x
              where x.awaiting_proof and x.status = 'pending'
                and coalesce(x.awaiting_proof_since, x.created_at) <= now() - interval '24 hours'
              order by x.id
                for update skip locked
    loop
        select u.language = 'fr' into fr from public.users u where u.id = o.customer_id;
        -- The reference and the shop's name are isolated runs inside the text (U+2068 .. U+2069).
        select chr(8296) || coalesce(s.shop_name, '') || chr(8297) into shop_title
          from public.shops s where s.id = o.shop_id;
        reference := chr(8296) || upper(left(replace(o.id::text, '-', ''), 8)) || chr(8297);
        update public.orders
           set status = 'cancelled',
               cancel_reason = case when fr then 'Reçu du virement non reçu sous 24 heures'
                                    else 'لم يصل إيصال التحويل خلال 24 ساعة' end
         where id = o.id;
        if o.customer_id is not null then
            insert into public.notifications (user_id, type, title, body, data)
            values (o.customer_id, 'order_cancelled',
                    case when fr then 'Commande annulée' else 'تم إلغاء طلبك' end,
                    case when fr then 'Votre commande ' || reference || ' chez ' || coalesce(shop_title, '')
                                      || ' est annulée : son reçu de virement n''est pas arrivé'
                                      || ' sous 24 heures.'
                         else 'أُلغي طلبك ' || reference || ' من ' || coalesce(shop_title, '')
                              || ' لأن إيصال التحويل لم يصل خلال 24 ساعة.' end,
                    jsonb_build_object('order_id', o.id::text, 'route', '/customer/orders'));
        end if;
        n := n + 1;
    end loop;
    return n;
end
$$;

CREATE OR REPLACE FUNCTION private.purge_deleted_accounts()
 RETURNS integer
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    due uuid[];
begin
    perform private.forget_request_keys();
    perform private.cancel_lapsed_orders();
    -- Locked, so a debt written meanwhile (which withdraws the schedule) waits for the purge.
    perform 1 from private.account_deletions d where d.delete_after <= now() for update;
    select coalesce(array_agg(d.user_id), '{}') into due
      from private.account_deletions d
     where d.delete_after <= now() and not private.account_has_open_business(d.user_id);
    delete from private.ratings r
     where (r.kind in ('shop', 'customer') and r.target_id = any (due))
        or (r.kind = 'order'
            and r.target_id in (select o.id from public.orders o where o.shop_id = any (due)));
    delete from auth.users a where a.id = any (due);
    return cardinality(due);
end
$function$;

CREATE OR REPLACE FUNCTION private.account_has_open_business(p_user uuid)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
    select exists (select 1 from public.debts d where d.customer_id = p_user
                    group by d.shop_id having sum(d.amount) > 0)
        or exists (select 1 from public.orders o
                    where ((o.shop_id = p_user and not o.awaiting_proof) or o.customer_id = p_user)
                      and o.status in ('pending', 'accepted', 'preparing', 'ready'));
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
                where o.shop_id = shop and o.customer_id = p_customer_id and not o.awaiting_proof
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

CREATE OR REPLACE FUNCTION public.request_account_deletion(p_pin text)
 RETURNS text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    uid uuid := auth.uid();
    pin text := btrim(p_pin);
    checked jsonb;
begin
    perform private.require_account_writer(true);
    if not private.pin_format_ok(pin) then
        return 'wrong_pin';
    end if;
    checked := private.check_pin(uid, pin, false);
    if checked ? 'error' then
        return case when checked ->> 'error' = 'account_locked' then 'account_locked' else 'wrong_pin' end;
    end if;
    if private.caller_role() = 'customer'
       and exists (select 1 from public.debts d where d.customer_id = uid
                   group by d.shop_id having sum(d.amount) > 0) then
        return 'has_debt';
    end if;
    if exists (select 1 from public.orders o
               where ((o.shop_id = uid and not o.awaiting_proof) or o.customer_id = uid)
                 and o.status in ('pending', 'accepted', 'preparing', 'ready')) then
        return 'has_pending_orders';
    end if;
    insert into private.account_deletions (user_id, requested_at, delete_after)
    values (uid, now(), now() + interval '30 days')
    on conflict (user_id) do update set requested_at = excluded.requested_at,
                                        delete_after = excluded.delete_after;
    return 'ok';
end
$function$;

revoke execute on function private.cancel_lapsed_orders() from public;
