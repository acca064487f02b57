-- Daily limits hold against notes sent at once: each count runs under a lock of its sender (an
-- advisory lock held to the end of the transaction), so the next note counts the one before.

create or replace function private.messages_guard() returns trigger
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
    if nullif(new.image_url, '') is not null then
        perform pg_advisory_xact_lock(hashtextextended(
            'message_images:' || new.shop_id || ':' || new.customer_id || ':' || new.sender_id, 0));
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

create or replace function private.reports_prepare(r public.reports) returns public.reports
language plpgsql security definer
set search_path = ''
as $$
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
        raise exception 'duplicate_report';
    end if;
    return r;
end
$$;

create or replace function private.user_feedback_prepare(f public.user_feedback) returns public.user_feedback
language plpgsql security definer
set search_path = ''
as $$
begin
    perform pg_advisory_xact_lock(hashtextextended('user_feedback:' || f.user_id, 0));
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
