-- The credit a waiting order carries is new debt when the order reaches its shop, and keeps the
-- book's rules then as any new debt does:
-- - the order reaches the shop with its credit only while the book is open, not expired and has
--   room for it; otherwise the call that would bring it (its receipt, an edit) is refused with
--   the book's refusal, and the customer moves the part back to cash or lets the order end. The
--   shop had closed the book, or lowered its limit, on the balance it saw;
-- - the credit limit never counts less than the book: a part taken back from an order the shop
--   saw leaves the book as it is until the order reaches the shop, and gives no room before.

CREATE OR REPLACE FUNCTION private.credit_in_use(p_shop uuid, p_customer uuid)
 RETURNS numeric
 LANGUAGE sql
 STABLE
 SET search_path TO ''
AS $function$
    select private.balance(p_shop, p_customer)
           + coalesce((select sum(greatest(k.kept, 0))
                         from (select sum(w.amount) as kept
                                 from private.waiting_credit w
                                 join public.orders o on o.id = w.order_id
                                where o.shop_id = p_shop and o.customer_id = p_customer
                                  and o.awaiting_proof and o.status = 'pending'
                                group by w.order_id) k), 0);
$function$;

CREATE OR REPLACE FUNCTION private.orders_book_waiting_credit()
 RETURNS trigger
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    kept numeric := (select coalesce(sum(w.amount), 0) from private.waiting_credit w where w.order_id = new.id);
    m public.shop_customers;
begin
    if kept > 0 and new.customer_id is not null then
        -- The order no longer waits, so what the limit counts leaves its part out: added here.
        m := private.lock_membership(new.shop_id, new.customer_id, 'credit_not_allowed');
        if not m.credit_enabled then
            raise exception 'credit_not_allowed' using errcode = 'KR001';
        end if;
        if m.credit_expiry is not null and m.credit_expiry::timestamp < localtimestamp then
            raise exception 'credit_expired' using errcode = 'KR001';
        end if;
        if private.credit_in_use(new.shop_id, new.customer_id) + kept > m.credit_limit then
            raise exception 'credit_limit' using errcode = 'KR001';
        end if;
    end if;
    if new.customer_id is not null then
        insert into public.debts (customer_id, shop_id, amount, description, order_id)
        select new.customer_id, new.shop_id, w.amount, w.description, new.id
          from private.waiting_credit w
         where w.order_id = new.id
         order by w.id;
    end if;
    delete from private.waiting_credit w where w.order_id = new.id;
    return null;
end
$function$;
