-- An order's details read the proof sent for that order alone, not every proof of the shop.
create index payment_proofs_order_idx on public.payment_proofs (order_id, created_at desc)
    where order_id is not null;
