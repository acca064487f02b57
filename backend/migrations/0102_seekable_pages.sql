-- The page procedures of 0095, 0096 and 0101 ran their query with a plan made for any arguments,
-- where "no cursor (null) or after the cursor" is no index condition: each page walked the list
-- from its start down to the cursor. Rewritten to work out the bounds first (a missing cursor or
-- day limit stands for the end of time), so each page seeks its start in the index.

create or replace function public.shop_expenses_page(p_shop_id uuid, p_from date default null,
                                                     p_to date default null,
                                                     p_archived boolean default false,
                                                     p_before_day date default null,
                                                     p_before_at timestamptz default null,
                                                     p_before_id uuid default null,
                                                     p_limit integer default 50)
returns json
language plpgsql stable
set search_path = ''
as $$
declare
    v_from date := coalesce(p_from, '-infinity'::date);
    v_to date := coalesce(p_to, 'infinity'::date);
    v_archived boolean := coalesce(p_archived, false);
    v_day date := coalesce(p_before_day, 'infinity'::date);
    v_at timestamptz := coalesce(p_before_at, 'infinity'::timestamptz);
    v_id uuid := coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid);
    v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
begin
    return (
        select coalesce(json_agg(to_json(e) order by e.expense_date desc, e.created_at desc, e.id desc),
                        '[]'::json)
          from (select * from public.shop_expenses e
                 where e.shop_id = p_shop_id and not e.is_deleted and e.is_archived = v_archived
                   and e.expense_date between v_from and v_to
                   and (e.expense_date, e.created_at, e.id) < (v_day, v_at, v_id)
                 order by e.expense_date desc, e.created_at desc, e.id desc
                 limit v_limit) e);
end;
$$;

create or replace function public.shop_losses_page(p_shop_id uuid, p_expiry boolean default false,
                                                   p_from date default null, p_to date default null,
                                                   p_archived boolean default false,
                                                   p_before_day date default null,
                                                   p_before_at timestamptz default null,
                                                   p_before_id uuid default null,
                                                   p_limit integer default 50)
returns json
language plpgsql stable
set search_path = ''
as $$
declare
    v_expiry boolean := coalesce(p_expiry, false);
    v_from date := coalesce(p_from, '-infinity'::date);
    v_to date := coalesce(p_to, 'infinity'::date);
    v_archived boolean := coalesce(p_archived, false);
    v_day date := coalesce(p_before_day, 'infinity'::date);
    v_at timestamptz := coalesce(p_before_at, 'infinity'::timestamptz);
    v_id uuid := coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid);
    v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
begin
    return (
        select coalesce(json_agg(to_json(l) order by l.loss_date desc, l.created_at desc, l.id desc),
                        '[]'::json)
          from (select * from public.inventory_losses l
                 where l.shop_id = p_shop_id and not l.is_deleted and l.is_archived = v_archived
                   and (l.reason = 'expiry') = v_expiry
                   and l.loss_date between v_from and v_to
                   and (l.loss_date, l.created_at, l.id) < (v_day, v_at, v_id)
                 order by l.loss_date desc, l.created_at desc, l.id desc
                 limit v_limit) l);
end;
$$;

create or replace function public.shop_payment_proofs_page(p_shop_id uuid, p_status text default null,
                                                           p_before_at timestamptz default null,
                                                           p_before_id uuid default null,
                                                           p_limit integer default 50)
returns json
language plpgsql stable
set search_path = ''
as $$
declare
    v_at timestamptz := coalesce(p_before_at, 'infinity'::timestamptz);
    v_id uuid := coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid);
    v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
begin
    if p_status is null then
        return (
            select coalesce(json_agg(to_jsonb(p) || jsonb_build_object('users',
                                case when u.id is null then null
                                     else jsonb_build_object('name', u.name, 'photo_url', u.photo_url) end)
                            order by p.created_at desc, p.id desc), '[]'::json)
              from (select * from public.payment_proofs p
                     where p.shop_id = p_shop_id and p.type <> 'order'
                       and (p.created_at, p.id) < (v_at, v_id)
                     order by p.created_at desc, p.id desc
                     limit v_limit) p
              left join public.users u on u.id = p.customer_id);
    end if;
    return (
        select coalesce(json_agg(to_jsonb(p) || jsonb_build_object('users',
                            case when u.id is null then null
                                 else jsonb_build_object('name', u.name, 'photo_url', u.photo_url) end)
                        order by p.created_at desc, p.id desc), '[]'::json)
          from (select * from public.payment_proofs p
                 where p.shop_id = p_shop_id and p.type <> 'order' and p.status = p_status
                   and (p.created_at, p.id) < (v_at, v_id)
                 order by p.created_at desc, p.id desc
                 limit v_limit) p
          left join public.users u on u.id = p.customer_id);
end;
$$;

create or replace function public.shop_conversations_page(p_shop_id uuid, p_since timestamptz,
                                                          p_before_at timestamptz default null,
                                                          p_before_id uuid default null,
                                                          p_limit integer default 50)
returns json
language plpgsql stable
set search_path = ''
as $$
declare
    v_at timestamptz := coalesce(p_before_at, 'infinity'::timestamptz);
    v_id uuid := coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid);
    v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
begin
    return (
        select coalesce(json_agg(to_jsonb(m) || jsonb_build_object('users',
                            case when u.id is null then null
                                 else jsonb_build_object('name', u.name, 'photo_url', u.photo_url) end)
                        order by m.created_at desc, m.id desc), '[]'::json)
          from (select * from public.messages m
                 where m.shop_id = p_shop_id and m.created_at >= p_since
                   and (m.created_at, m.id) < (v_at, v_id)
                   and not exists (select 1 from public.messages n
                                    where n.shop_id = m.shop_id and n.customer_id = m.customer_id
                                      and (n.created_at, n.id) > (m.created_at, m.id))
                 order by m.created_at desc, m.id desc
                 limit v_limit) m
          left join public.users u on u.id = m.customer_id);
end;
$$;
