-- The shop's conversations a page at a time: the newest message of each customer since p_since,
-- newest first by (created_at, id), after the cursor (p_before_at, p_before_id) when one is given.
-- Run with the caller's rights, so the row rules of messages and users still decide.

-- The page walks the shop's messages newest first and keeps those with no newer one in their pair
-- (that probe uses the customer's index).
create index messages_shop_newest_idx on public.messages (shop_id, created_at desc, id desc);

create function public.shop_conversations_page(p_shop_id uuid, p_since timestamptz,
                                               p_before_at timestamptz default null,
                                               p_before_id uuid default null,
                                               p_limit integer default 50)
returns json
language sql stable
set search_path = ''
as $$
    select coalesce(json_agg(to_jsonb(m) || jsonb_build_object('users',
                        case when u.id is null then null
                             else jsonb_build_object('name', u.name, 'photo_url', u.photo_url) end)
                    order by m.created_at desc, m.id desc), '[]'::json)
      from (select * from public.messages m
             where m.shop_id = p_shop_id and m.created_at >= p_since
               and (p_before_at is null
                    or (m.created_at, m.id)
                       < (p_before_at, coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid)))
               and not exists (select 1 from public.messages n
                                where n.shop_id = m.shop_id and n.customer_id = m.customer_id
                                  and (n.created_at, n.id) > (m.created_at, m.id))
             order by m.created_at desc, m.id desc
             limit least(greatest(coalesce(p_limit, 50), 1), 200)) m
      left join public.users u on u.id = m.customer_id;
$$;

revoke execute on function public.shop_conversations_page(uuid, timestamptz, timestamptz, uuid, integer)
    from public;
grant execute on function public.shop_conversations_page(uuid, timestamptz, timestamptz, uuid, integer)
    to authenticated;
