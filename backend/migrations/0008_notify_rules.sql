-- Who may notify whom, with which type and route: the allow-list the "notify" function applies.
-- Backend-only types (security, alerts, summaries) are absent, so no client can send them.

create table private.notify_types (
    sender_role     text not null check (sender_role in ('shop', 'customer')),
    type            text not null,
    -- 'any': a membership row of the pair, active or not; 'active': an active membership.
    membership      text not null check (membership in ('any', 'active')),
    primary key (sender_role, type)
);

insert into private.notify_types (sender_role, type, membership) values
    ('shop', 'order_preparing', 'any'), ('shop', 'order_ready', 'any'),
    ('shop', 'order_rejected', 'any'), ('shop', 'order_returned', 'any'),
    ('shop', 'payment_confirmed', 'any'), ('shop', 'payment_rejected', 'any'),
    ('shop', 'credit_opened', 'any'), ('shop', 'credit_rejected', 'any'),
    ('shop', 'close_ledger_rejected', 'any'), ('shop', 'credit_disabled', 'any'),
    ('shop', 'debt_request', 'any'), ('shop', 'debt_deducted', 'any'),
    ('shop', 'removed_from_shop', 'any'), ('shop', 'new_product', 'any'),
    ('shop', 'new_message', 'any'),
    ('customer', 'new_order', 'active'), ('customer', 'payment_proof', 'active'),
    ('customer', 'order_completed', 'active'), ('customer', 'debt_approved', 'active'),
    ('customer', 'debt_rejected', 'active'), ('customer', 'credit_open_request', 'active'),
    ('customer', 'new_message', 'active');

create table private.notify_routes (
    recipient_role text not null check (recipient_role in ('shop', 'customer')),
    route          text not null,
    primary key (recipient_role, route)
);

insert into private.notify_routes (recipient_role, route) values
    ('customer', '/customer/orders'), ('customer', '/customer/debts'),
    ('customer', '/customer/shops'), ('customer', '/customer/catalog'),
    ('customer', '/customer/messages/chat'),
    ('shop', '/shop/orders'), ('shop', '/shop/debts'), ('shop', '/shop/clients'),
    ('shop', '/shop/messages');

-- Keys a notification's data may carry besides "route"; every value is text.
create table private.notify_data_keys (
    key text primary key
);

insert into private.notify_data_keys (key) values
    ('order_id'), ('highlightOrderId'), ('shopId'), ('productId'), ('shop_id'), ('shop_name'),
    ('tab'), ('customerId');

-- Checks one notification from p_sender. Answers null when it may be sent, else the refusal
-- code: user_not_found, unauthorized, not_member, invalid_data or rate_limited (with the wait
-- in seconds after a colon, e.g. "rate_limited:42").
create function private.notify_refusal(p_sender uuid, p_recipient uuid, p_type text, p_title text,
                                       p_body text, p_data jsonb) returns text
language plpgsql volatile
set search_path = ''
as $$
declare
    v_sender_role text;
    v_recipient_role text;
    rule private.notify_types;
    shop uuid;
    customer uuid;
    entry record;
    wait integer;
begin
    select u.role into v_sender_role from public.users u where u.id = p_sender;
    select u.role into v_recipient_role from public.users u where u.id = p_recipient;
    if v_sender_role is null then
        return 'unauthorized';
    end if;
    if v_recipient_role is null then
        return 'user_not_found';
    end if;
    if v_recipient_role = v_sender_role or p_sender = p_recipient then
        return 'unauthorized';
    end if;
    select * into rule from private.notify_types t where t.sender_role = v_sender_role
                                                    and t.type = p_type;
    if not found then
        return 'unauthorized';
    end if;

    if v_sender_role = 'shop' then
        shop := p_sender;
        customer := p_recipient;
    else
        shop := p_recipient;
        customer := p_sender;
    end if;
    if not exists (select 1 from public.shop_customers sc
                   where sc.shop_id = shop and sc.customer_id = customer
                     and (sc.is_active or rule.membership = 'any')) then
        return 'not_member';
    end if;

    if p_data is null or jsonb_typeof(p_data) <> 'object'
       or jsonb_typeof(p_data -> 'route') is distinct from 'string'
       or not exists (select 1 from private.notify_routes r
                      where r.recipient_role = v_recipient_role
                        and r.route = p_data ->> 'route')
       or char_length(coalesce(p_title, '')) > 200 or char_length(coalesce(p_body, '')) > 1000 then
        return 'invalid_data';
    end if;
    for entry in select e.key, e.value from jsonb_each(p_data) e where e.key <> 'route' loop
        if jsonb_typeof(entry.value) <> 'string' or char_length(entry.value #>> '{}') > 200
           or not exists (select 1 from private.notify_data_keys k where k.key = entry.key) then
            return 'invalid_data';
        end if;
    end loop;

    -- A new product goes to every customer of the shop at once: one per product and customer.
    if p_type = 'new_product' then
        wait := private.rate_hit('notify_new_product',
                                 p_sender::text || '/' || p_recipient::text || '/' || coalesce(p_data ->> 'productId', ''),
                                 interval '1 hour', 1);
    else
        wait := private.rate_hit('notify', p_sender::text, interval '10 minutes', 100);
    end if;
    if wait > 0 then
        return 'rate_limited:' || wait;
    end if;
    return null;
end
$$;
