-- While an order waits for its receipt, its receipts are not there for its shop either, as the
-- order is not (0107): the shop read a waiting order's receipt, with the order's id, the customer
-- and the amount, from `payment_proofs` (and from its live changes, which follow the same rule) and
-- from its data export. Its customer sees them as before.

-- Whether the order p_order waits for its receipt (and so is its customer's alone).
create function private.order_waits_for_receipt(p_order uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
    select coalesce((select o.awaiting_proof from public.orders o where o.id = p_order), false);
$$;
revoke execute on function private.order_waits_for_receipt(uuid) from public;
grant execute on function private.order_waits_for_receipt(uuid) to authenticated;

alter policy payment_proofs_select on public.payment_proofs
    using (customer_id = (select auth.uid())
           or (shop_id = (select auth.uid())
               and (order_id is null or not private.order_waits_for_receipt(order_id))));

CREATE OR REPLACE FUNCTION public.export_my_data()
 RETURNS jsonb
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO ''
AS $function$
declare
    uid uuid := auth.uid();
    me public.users%rowtype;
    fr boolean;
    orders jsonb;
    debts jsonb;
    payments jsonb;
    messages jsonb;
    answer jsonb;
begin
    select * into me from public.users u where u.id = uid;
    if not found then
        return null;
    end if;
    fr := me.language = 'fr';

    select coalesce(jsonb_agg(jsonb_build_object(
               'date', o.created_at,
               'counterparty', case when me.role = 'shop' then coalesce(cu.name, oc.name, '')
                                    else s.shop_name end,
               'status', o.status, 'total', o.total, 'paid', o.is_paid,
               'items', (select coalesce(jsonb_agg(jsonb_build_object(
                                    'product', case when fr then i.product_name_fr else i.product_name_ar end,
                                    'qty', i.quantity) order by i.id), '[]')
                           from public.order_items i where i.order_id = o.id))
               order by o.created_at desc, o.id), '[]')
      into orders
      from public.orders o
      join public.shops s on s.id = o.shop_id
      left join public.users cu on cu.id = o.customer_id
      left join public.offline_customers oc on oc.id = o.offline_customer_id
     -- An order waiting for its receipt is its customer's alone.
     where (me.role = 'shop' and o.shop_id = uid and not o.awaiting_proof)
        or (me.role = 'customer' and o.customer_id = uid);

    -- A shop's book holds its app customers and its offline customers.
    select coalesce(jsonb_agg(jsonb_build_object('date', d.happened, 'counterparty', d.party,
                                                 'amount', d.amount, 'description', d.description)
                              order by d.happened desc, d.id), '[]')
      into debts
      from (select x.id, x.created_at as happened, x.amount, x.description,
                   case when me.role = 'shop' then cu.name else s.shop_name end as party
              from public.debts x
              join public.shops s on s.id = x.shop_id
              join public.users cu on cu.id = x.customer_id
             where (me.role = 'shop' and x.shop_id = uid) or (me.role = 'customer' and x.customer_id = uid)
            union all
            select x.id, x.created_at, x.amount, x.description, oc.name
              from public.offline_debts x
              join public.offline_customers oc on oc.id = x.offline_customer_id
             where me.role = 'shop' and x.shop_id = uid) d;

    select coalesce(jsonb_agg(jsonb_build_object('date', p.created_at, 'type', p.type, 'bank', p.bank,
                                                 'amount', p.amount, 'status', p.status)
                              order by p.created_at desc, p.id), '[]')
      into payments
      from public.payment_proofs p
     -- So are the receipts of that order.
     where (me.role = 'shop' and p.shop_id = uid
            and (p.order_id is null or not private.order_waits_for_receipt(p.order_id)))
        or (me.role = 'customer' and p.customer_id = uid);

    select coalesce(jsonb_agg(jsonb_build_object('date', m.created_at, 'from_me', m.sender_id = uid,
                                                 'content', coalesce(m.content, ''),
                                                 'has_image', coalesce(m.image_url, '') <> '')
                              order by m.created_at desc, m.id), '[]')
      into messages
      from public.messages m
     where (me.role = 'shop' and m.shop_id = uid) or (me.role = 'customer' and m.customer_id = uid);

    answer := jsonb_build_object(
        'profile', jsonb_build_object('name', me.name, 'phone', me.phone, 'role', me.role,
                                      'language', me.language, 'created_at', me.created_at),
        'orders', orders, 'debts', debts, 'payments', payments, 'messages', messages,
        'summary', jsonb_build_object(
            'orders_total', jsonb_array_length(orders),
            'debts_count', jsonb_array_length(debts),
            'debts_sum', (select coalesce(sum((d ->> 'amount')::numeric), 0)
                            from jsonb_array_elements(debts) d),
            'messages_total', jsonb_array_length(messages)));
    if me.role = 'shop' then
        answer := answer || jsonb_build_object('products', (
            select coalesce(jsonb_agg(jsonb_build_object('name_ar', p.name_ar, 'price', p.price,
                                                         'stock', p.stock, 'available', p.is_available)
                                      order by p.created_at desc, p.id), '[]')
              from public.products p where p.shop_id = uid));
    else
        answer := answer || jsonb_build_object('memberships', (
            select coalesce(jsonb_agg(jsonb_build_object('shop', s.shop_name, 'joined_at', sc.joined_at,
                                                         'credit_enabled', sc.credit_enabled,
                                                         'credit_limit', sc.credit_limit)
                                      order by sc.joined_at desc, sc.id), '[]')
              from public.shop_customers sc
              join public.shops s on s.id = sc.shop_id
             where sc.customer_id = uid));
    end if;
    return answer;
end
$function$;
