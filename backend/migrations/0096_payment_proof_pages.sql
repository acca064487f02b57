-- The shop's repayment proofs (never those that paid an order) a page at a time, newest first by
-- (created_at, id), of one status or of all, after the cursor (p_before_at, p_before_id) when one
-- is given. Run with the caller's rights, so the row rules of payment_proofs and users still decide.

create index payment_proofs_shop_newest_idx on public.payment_proofs (shop_id, created_at desc, id desc);
create index payment_proofs_shop_status_newest_idx
    on public.payment_proofs (shop_id, status, created_at desc, id desc);

create function public.shop_payment_proofs_page(p_shop_id uuid, p_status text default null,
                                                p_before_at timestamptz default null,
                                                p_before_id uuid default null,
                                                p_limit integer default 50)
returns json
language sql stable
set search_path = ''
as $$
    select coalesce(json_agg(to_jsonb(p) || jsonb_build_object('users',
                        case when u.id is null then null
                             else jsonb_build_object('name', u.name, 'photo_url', u.photo_url) end)
                    order by p.created_at desc, p.id desc), '[]'::json)
      from (select * from public.payment_proofs p
             where p.shop_id = p_shop_id and p.type <> 'order'
               and (p_status is null or p.status = p_status)
               and (p_before_at is null
                    or (p.created_at, p.id)
                       < (p_before_at, coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid)))
             order by p.created_at desc, p.id desc
             limit least(greatest(coalesce(p_limit, 50), 1), 200)) p
      left join public.users u on u.id = p.customer_id;
$$;

revoke execute on function public.shop_payment_proofs_page(uuid, text, timestamptz, uuid, integer)
    from public;
grant execute on function public.shop_payment_proofs_page(uuid, text, timestamptz, uuid, integer)
    to authenticated;
