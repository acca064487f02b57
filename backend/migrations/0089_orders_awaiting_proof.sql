-- A customer's cash order is paid by a transfer whose receipt follows it. Until that receipt is
-- filed the order is the customer's alone: listed for the customer (to send the receipt again or
-- cancel it) and hidden from the shop, which learns of the order with its receipt. The order is
-- placed once; a receipt sent again attaches to it.

alter table public.orders add column awaiting_proof boolean not null default false;

drop policy orders_select on public.orders;
create policy orders_select on public.orders for select to authenticated
    using ((shop_id = (select auth.uid()) and not awaiting_proof)
           or customer_id = (select auth.uid()));

CREATE OR REPLACE FUNCTION public.place_order(p_shop_id uuid, p_items jsonb, p_note text,
                                              p_payment_kind text, p_request_key uuid DEFAULT NULL::uuid)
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
                                    jsonb_build_object('shop', p_shop_id,
                                                       'items', private.request_lines(p_items),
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
    -- A cash order waits for its transfer's receipt before the shop sees it.
    insert into public.orders (shop_id, customer_id, status, total, note, is_credit, credit_amount,
                               awaiting_proof)
    values (p_shop_id, auth.uid(), 'pending', total, nullif(p_note, ''), on_credit and total > 0,
            case when on_credit then total else 0 end, not on_credit)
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

-- The receipt of an order brings the order to its shop.
create function private.payment_proofs_release_order() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    update public.orders set awaiting_proof = false
     where id = new.order_id and awaiting_proof;
    return null;
end
$$;
create trigger payment_proofs_release_order after insert on public.payment_proofs
    for each row when (new.order_id is not null and new.type = 'order')
    execute function private.payment_proofs_release_order();

revoke execute on function private.payment_proofs_release_order() from public;
