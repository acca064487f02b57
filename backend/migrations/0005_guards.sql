-- Triggers that keep backend-owned values right and refuse what a row rule cannot express.
-- Checks aimed at API callers look at current_user, so procedures (running as their owner) and
-- the service role pass through.

create function private.is_api_caller() returns boolean
language sql stable
set search_path = ''
as $$
    select current_user in ('anon', 'authenticated');
$$;

-- A user under a ban keeps a session to read and appeal, but changes nothing else.
create function private.refuse_when_banned() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if private.is_api_caller() and private.caller_banned() then
        raise exception 'account_banned';
    end if;
    return case when tg_op = 'DELETE' then old else new end;
end
$$;

do $$
declare
    t text;
begin
    foreach t in array array['shops', 'shop_customers', 'offline_customers', 'offline_debts',
                             'offline_logs', 'products', 'orders', 'payment_proofs',
                             'debt_requests', 'credit_requests', 'messages', 'shop_expenses',
                             'inventory_losses', 'reports', 'customer_logs'] loop
        execute format('create trigger refuse_when_banned before insert or update or delete on public.%I '
                       'for each row execute function private.refuse_when_banned()', t);
    end loop;
end
$$;

-- users: presence and push token stay writable under a ban; staff sessions cannot change the
-- owner's identity.
create function private.users_guard() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if not private.is_api_caller() then
        return new;
    end if;
    if private.caller_banned()
       and (new.name is distinct from old.name or new.phone is distinct from old.phone
            or new.photo_url is distinct from old.photo_url or new.language is distinct from old.language) then
        raise exception 'account_banned';
    end if;
    if private.is_staff_session()
       and (new.name is distinct from old.name or new.phone is distinct from old.phone
            or new.photo_url is distinct from old.photo_url) then
        raise exception 'unauthorized';
    end if;
    return new;
end
$$;
create trigger users_guard before update on public.users
    for each row execute function private.users_guard();

create function private.shops_guard() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if private.is_api_caller() and private.is_staff_session()
       and (new.shop_name is distinct from old.shop_name or new.photo_url is distinct from old.photo_url) then
        raise exception 'unauthorized';
    end if;
    return new;
end
$$;
create trigger shops_guard before update on public.shops
    for each row execute function private.shops_guard();

-- products: availability follows the stock; the first stock is what was offered; the moment a
-- product ran out is kept until it is restocked.
create function private.products_stock_state() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    new.is_available := new.stock > 0;
    if tg_op = 'INSERT' then
        new.created_stock := coalesce(new.created_stock, new.stock);
        new.created_at := coalesce(new.created_at, now());
    end if;
    if new.stock > 0 then
        new.out_of_stock_at := null;
    elsif tg_op = 'INSERT' or old.stock > 0 or old.out_of_stock_at is null then
        new.out_of_stock_at := now();
    else
        new.out_of_stock_at := old.out_of_stock_at;
    end if;
    return new;
end
$$;
create trigger products_stock_state before insert or update on public.products
    for each row execute function private.products_stock_state();

-- orders: the only moves a client may make by itself are the shop's preparing -> ready and the
-- customer's pending -> cancelled; every update stamps updated_at.
create function private.orders_guard() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if private.is_api_caller() then
        if not ((old.status = 'preparing' and new.status = 'ready' and old.shop_id = auth.uid())
                or (old.status = 'pending' and new.status = 'cancelled' and old.customer_id = auth.uid())) then
            raise exception 'order_finalized';
        end if;
    end if;
    new.updated_at := now();
    return new;
end
$$;
create trigger orders_guard before update on public.orders
    for each row execute function private.orders_guard();

-- An order that ends cancelled or withdrawn gives back its credit part and, when its stock had
-- been taken, its lines. Procedures only change the status; this does the rest once.
create function private.orders_reverse() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
    if new.credit_amount > 0 then
        if new.customer_id is not null then
            insert into public.debts (customer_id, shop_id, amount, description)
            values (new.customer_id, new.shop_id, -new.credit_amount, 'order_' || new.status);
        elsif new.offline_customer_id is not null then
            insert into public.offline_debts (offline_customer_id, shop_id, amount, description)
            values (new.offline_customer_id, new.shop_id, -new.credit_amount, 'order_' || new.status);
        end if;
    end if;
    if exists (select 1 from private.order_stock s where s.order_id = new.id) then
        update public.products p
           set stock = p.stock + l.qty
          from (select oi.product_id, sum(oi.quantity) as qty
                  from public.order_items oi
                 where oi.order_id = new.id and oi.product_id is not null
                 group by oi.product_id) l
         where p.id = l.product_id;
        delete from private.order_stock s where s.order_id = new.id;
    end if;
    return null;
end
$$;
create trigger orders_reverse after update of status on public.orders
    for each row
    when (new.status in ('cancelled', 'withdrawn') and old.status not in ('cancelled', 'withdrawn'))
    execute function private.orders_reverse();

-- messages: no sending into a blocked conversation; at most ten images a day per sender and
-- conversation.
create function private.messages_guard() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if not private.is_api_caller() then
        return new;
    end if;
    if exists (select 1 from public.conversation_blocks b
               where b.shop_id = new.shop_id and b.customer_id = new.customer_id
                 and (b.blocked_until is null or b.blocked_until > now())) then
        raise exception 'conversation_blocked';
    end if;
    if nullif(new.image_url, '') is not null
       and (select count(*) from public.messages m
            where m.shop_id = new.shop_id and m.customer_id = new.customer_id
              and m.sender_id = new.sender_id and nullif(m.image_url, '') is not null
              and m.created_at > now() - interval '24 hours') >= 10 then
        raise exception 'rate_limited';
    end if;
    new.created_at := now();
    new.delivered_at := null;
    return new;
end
$$;
create trigger messages_guard before insert on public.messages
    for each row execute function private.messages_guard();

-- Triggers that must check as the caller (current_user) but read rows the caller cannot see
-- hand the new row to an owner-run helper: inside such a helper current_user is its owner.

-- reports: the roles come from the accounts, not from the client; the same report twice in a
-- day is refused.
create function private.reports_prepare(r public.reports) returns public.reports
language plpgsql security definer
set search_path = ''
as $$
declare
    my_role text;
    target text;
begin
    select u.role into my_role from public.users u where u.id = r.reporter_id;
    select u.role into target from public.users u where u.id = r.target_user_id;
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
        raise exception 'duplicate_report';
    end if;
    return r;
end
$$;

create function private.reports_fill() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if private.is_api_caller() then
        new := private.reports_prepare(new);
    end if;
    return new;
end
$$;
create trigger reports_fill before insert on public.reports
    for each row execute function private.reports_fill();

-- user_feedback: the type is the account's role; three notes a day; an appeal only against the
-- caller's own ban still in force, once.
create function private.user_feedback_prepare(f public.user_feedback) returns public.user_feedback
language plpgsql security definer
set search_path = ''
as $$
begin
    f.user_type := (select u.role from public.users u where u.id = f.user_id);
    if f.kind = 'ban_appeal' then
        if f.ban_history_id is null or not exists (
               select 1 from public.ban_history b
               where b.id = f.ban_history_id and b.user_id = f.user_id and b.lifted_at is null) then
            raise exception 'unauthorized';
        end if;
        if exists (select 1 from public.user_feedback x
                   where x.ban_history_id = f.ban_history_id and x.kind = 'ban_appeal') then
            raise exception 'duplicate_report';
        end if;
    else
        f.ban_history_id := null;
        if (select count(*) from public.user_feedback x
            where x.user_id = f.user_id and x.kind is null
              and x.created_at > now() - interval '24 hours') >= 3 then
            raise exception 'rate_limited';
        end if;
    end if;
    return f;
end
$$;

create function private.user_feedback_guard() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if private.is_api_caller() then
        new := private.user_feedback_prepare(new);
    end if;
    return new;
end
$$;
create trigger user_feedback_guard before insert on public.user_feedback
    for each row execute function private.user_feedback_guard();

grant execute on function private.is_api_caller(), private.reports_prepare(public.reports),
    private.user_feedback_prepare(public.user_feedback) to anon, authenticated;

-- Under a ban, the appeal is the one note that may still be sent.
create function private.user_feedback_banned() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if private.is_api_caller() and private.caller_banned() and new.kind is distinct from 'ban_appeal' then
        raise exception 'account_banned';
    end if;
    return new;
end
$$;
create trigger user_feedback_banned before insert on public.user_feedback
    for each row execute function private.user_feedback_banned();
