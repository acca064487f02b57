-- The shop's orders read by what is live and by pages of history, so a shop with years of orders
-- reads as much as a new one. The live read takes the orders in progress and those created since
-- the start of the shop's day; the history is read newest created first in pages keyed by
-- (created_at, id), each page an index range scan that starts where the last one ended.

create index orders_shop_history_idx on public.orders (shop_id, created_at desc, id desc)
    where status in ('completed', 'cancelled', 'withdrawn');

create index orders_shop_live_idx on public.orders (shop_id, created_at desc, id desc)
    where not is_archived and status in ('pending', 'accepted', 'preparing', 'ready');
