-- Notices the app depends on are no longer starved by the chat. Every notice spent one budget of
-- 30 an hour per sender and recipient: after 30 chat messages a customer's credit-book request
-- and an order's news were refused (rate_limited) and stored nothing.
--
-- Budgets now per kind of notice, each with the limits it had:
-- - chat ("new_message"): 30 an hour per sender and recipient, 100 per 10 minutes per sender;
-- - new products: one per product and customer, 30 an hour per shop and customer;
-- - every other type (orders, payments, credit books, debts): 30 an hour per sender and recipient,
--   100 per 10 minutes per sender; neither the chat nor the announcements spend them.

create or replace function private.notify_refusal(p_sender uuid, p_recipient uuid, p_type text, p_title text,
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
    budget text;
begin
    select u.role into v_sender_role from public.users u where u.id = p_sender;
    select u.role into v_recipient_role from public.users u where u.id = p_recipient;
    if v_sender_role is null then
        return 'unauthorized';
    end if;
    if exists (select 1 from public.users u where u.id = p_sender and u.is_banned
                                               and (u.banned_until is null or u.banned_until > now())) then
        return 'account_banned';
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

    -- Each kind of notice has budgets of its own, so that a conversation or a run of new products
    -- never spends what an order's news or a credit request needs between the same two people.
    budget := case p_type when 'new_message' then 'chat' when 'new_product' then 'product' else 'news' end;
    if budget = 'product' then
        -- A new product goes to every customer of the shop at once: one per product and customer.
        wait := private.rate_hit('notify_new_product',
                                 p_sender::text || '/' || p_recipient::text || '/' || coalesce(p_data ->> 'productId', ''),
                                 interval '1 hour', 1);
    else
        wait := private.rate_hit(case budget when 'chat' then 'notify_chat' else 'notify' end,
                                 p_sender::text, interval '10 minutes', 100);
    end if;
    if wait > 0 then
        return 'rate_limited:' || wait;
    end if;
    -- Within each budget one sender reaches one recipient at most 30 times an hour.
    wait := private.rate_hit(case budget when 'chat' then 'notify_chat_pair'
                                         when 'product' then 'notify_product_pair'
                                         else 'notify_pair' end,
                             p_sender::text || '/' || p_recipient::text, interval '1 hour', 30);
    if wait > 0 then
        return 'rate_limited:' || wait;
    end if;
    return null;
end
$$;
