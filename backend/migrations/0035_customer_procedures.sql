-- The customer's own membership operations: previewing a shop by its invitation code, joining and
-- leaving, asking for or closing a credit book, and answering a shop's credit offer or debt
-- request. The customer is always the caller; a shop account is refused.

-- Raises the refusal of a caller who may not act as a customer.
create function private.require_customer() returns void
language plpgsql stable security definer
set search_path = ''
as $$
begin
    if auth.uid() is null or not exists (select 1 from public.users u where u.id = auth.uid()) then
        raise exception 'unauthorized';
    end if;
    if private.caller_banned() then
        raise exception 'account_banned';
    end if;
    if private.caller_role() is distinct from 'customer' then
        raise exception 'unauthorized';
    end if;
end
$$;

-- The caller's active membership row of p_shop, locked so that concurrent operations on the
-- same pair run one after the other; null when there is none.
create function private.lock_active_membership(p_shop uuid) returns uuid
language sql volatile security definer
set search_path = ''
as $$
    select sc.id from public.shop_customers sc
     where sc.shop_id = p_shop and sc.customer_id = auth.uid() and sc.is_active
       for update;
$$;

-- What the caller still owes p_shop (sum of the pair's entries).
create function private.caller_balance_at(p_shop uuid) returns numeric
language sql stable security definer
set search_path = ''
as $$
    select coalesce(sum(d.amount), 0) from public.debts d
     where d.shop_id = p_shop and d.customer_id = auth.uid();
$$;

-- Any signed-in account may look a code up; guessing is throttled per caller.
create function public.get_shop_preview(p_code text) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    code text := upper(trim(coalesce(p_code, '')));
    target public.shops;
begin
    if auth.uid() is null then
        raise exception 'unauthorized';
    end if;
    -- No invitation code is this long: answered without a lookup or a counted attempt.
    if length(code) > 32 then
        return null;
    end if;
    if private.rate_hit('shop_preview', auth.uid()::text, interval '10 minutes', 30) > 0 then
        raise exception 'rate_limited';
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
$$;

-- Makes or reactivates the caller's membership. The pair's unique index settles concurrent
-- joins into one row; an active membership is left as it is.
create function public.join_or_rejoin_shop(p_shop_id uuid, p_via text) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    perform private.require_customer();
    if p_via is null or p_via not in ('qr', 'code') then
        raise exception 'invalid_data';
    end if;
    if not exists (select 1 from public.shops s where s.id = p_shop_id) then
        raise exception 'shop_unavailable';
    end if;
    insert into public.shop_customers as sc (shop_id, customer_id, joined_via)
    values (p_shop_id, auth.uid(), p_via)
    on conflict (shop_id, customer_id) do update
        set is_active = true, joined_via = excluded.joined_via, joined_at = now()
        where not sc.is_active;
end
$$;

-- Ends the caller's membership once nothing is left open between the two. The row stays,
-- inactive and without credit, for the history.
create function public.leave_shop_now(p_shop_id uuid) returns boolean
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    membership uuid;
begin
    perform private.require_customer();
    membership := private.lock_active_membership(p_shop_id);
    if membership is null then
        raise exception 'not_member';
    end if;
    if private.caller_balance_at(p_shop_id) > 0 then
        raise exception 'has_debt';
    end if;
    if exists (select 1 from public.orders o
                where o.shop_id = p_shop_id and o.customer_id = auth.uid()
                  and o.status in ('pending', 'accepted', 'preparing', 'ready')) then
        raise exception 'has_pending_orders';
    end if;
    if exists (select 1 from public.payment_proofs pp
                where pp.shop_id = p_shop_id and pp.customer_id = auth.uid()
                  and pp.status = 'pending' and pp.type <> 'order') then
        raise exception 'has_pending_payments';
    end if;
    update public.shop_customers set is_active = false, credit_enabled = false where id = membership;
    return true;
end
$$;

create function public.request_credit_book(p_shop_id uuid) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    membership uuid;
begin
    perform private.require_customer();
    membership := private.lock_active_membership(p_shop_id);
    if membership is null then
        raise exception 'not_member';
    end if;
    if exists (select 1 from public.shop_customers sc where sc.id = membership and sc.credit_enabled)
       or exists (select 1 from public.credit_requests cr
                   where cr.shop_id = p_shop_id and cr.customer_id = auth.uid()
                     and cr.status = 'pending' and coalesce(cr.kind, 'open') = 'open') then
        raise exception 'already_resolved';
    end if;
    insert into public.credit_requests (shop_id, customer_id, kind) values (p_shop_id, auth.uid(), 'open');
end
$$;

-- Asks the shop to close the book; only with nothing owed and no credit order under way. A
-- request already waiting is not doubled.
create function public.close_credit_book(p_shop_id uuid) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    membership uuid;
begin
    perform private.require_customer();
    membership := private.lock_active_membership(p_shop_id);
    if membership is null
       or not exists (select 1 from public.shop_customers sc
                       where sc.id = membership and sc.credit_enabled) then
        raise exception 'credit_not_allowed';
    end if;
    if private.caller_balance_at(p_shop_id) > 0 then
        raise exception 'has_debt';
    end if;
    if exists (select 1 from public.orders o
                where o.shop_id = p_shop_id and o.customer_id = auth.uid()
                  and o.status in ('pending', 'accepted', 'preparing', 'ready') and o.credit_amount > 0) then
        raise exception 'pending_credit_orders';
    end if;
    if not exists (select 1 from public.credit_requests cr
                    where cr.shop_id = p_shop_id and cr.customer_id = auth.uid()
                      and cr.status = 'pending' and cr.kind = 'close') then
        insert into public.credit_requests (shop_id, customer_id, kind)
        values (p_shop_id, auth.uid(), 'close');
    end if;
end
$$;

create function public.respond_credit_offer(p_request_id uuid, p_approve boolean) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    offer public.credit_requests;
begin
    perform private.require_customer();
    select * into offer from public.credit_requests cr
     where cr.id = p_request_id and cr.customer_id = auth.uid()
       and cr.kind = 'offer' and cr.status = 'pending'
       for update;
    if offer.id is null then
        raise exception 'already_resolved';
    end if;
    if coalesce(p_approve, false) then
        if private.lock_active_membership(offer.shop_id) is null then
            raise exception 'not_member';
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
$$;

-- Answers the shop that asked. A lapsed request can no longer be answered.
create function public.respond_debt_request(p_request_id uuid, p_approve boolean) returns uuid
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    request public.debt_requests;
begin
    perform private.require_customer();
    select * into request from public.debt_requests dr
     where dr.id = p_request_id and dr.customer_id = auth.uid() and dr.status = 'pending'
       and dr.expires_at > now()
       for update;
    if request.id is null then
        raise exception 'already_resolved';
    end if;
    if coalesce(p_approve, false) then
        if private.lock_active_membership(request.shop_id) is null then
            raise exception 'not_member';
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
$$;

revoke execute on function private.require_customer(), private.lock_active_membership(uuid),
    private.caller_balance_at(uuid) from public;
revoke execute on function public.get_shop_preview(text), public.join_or_rejoin_shop(uuid, text),
    public.leave_shop_now(uuid), public.request_credit_book(uuid), public.close_credit_book(uuid),
    public.respond_credit_offer(uuid, boolean), public.respond_debt_request(uuid, boolean) from public;
grant execute on function public.get_shop_preview(text), public.join_or_rejoin_shop(uuid, text),
    public.leave_shop_now(uuid), public.request_credit_book(uuid), public.close_credit_book(uuid),
    public.respond_credit_offer(uuid, boolean), public.respond_debt_request(uuid, boolean) to authenticated;
