-- A repayment the shop confirms is in the book whole.
--
-- Before: a confirmation deducted at most the book of that moment and marked the receipt confirmed
-- whatever it deducted. A receipt filed within the book (as filing requires) and confirmed after
-- the book fell (the order it paid for rejected, returned or cancelled, a settlement in between)
-- read "confirmed" while the customer's money was booked only in part, or not at all.
--
-- Now the confirmation books the receipt's whole amount, or, when the book no longer holds it, is
-- refused with balance_changed and changes nothing: the receipt stays pending for the shop to
-- reject, which tells the customer.
--
-- Receipts confirmed before with less booked. The confirmation wrote the receipt's status and a
-- 'repayment' entry of the pair in one transaction, naming no receipt; nothing else writes that
-- description but text a shop typed (a settlement's, or an offline book's entry carried over when
-- its customer joined). So, per shop and customer, the confirmed repayment receipts less the
-- 'repayment' entries is what confirmations left out (typed text can only make it look smaller,
-- never larger). That difference is booked now as the
-- repayment the shop confirmed; the book may go below zero, as a return after a repayment takes
-- it: the shop holds that much of the customer's money. Each pair brought right is kept in
-- private.repayments_booked_late, with the receipts whose own transaction booked less than their
-- amount (the only per-receipt trace; a restored dump loses it, the totals do not).

create or replace function public.confirm_payment_proof(p_proof_id uuid, p_amount numeric default null)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    proof public.payment_proofs := private.pending_repayment_proof(p_proof_id);
begin
    if p_amount is not null and round(p_amount, 2) is distinct from proof.amount then
        raise exception 'amount_changed' using errcode = 'KR001';
    end if;
    -- The membership lock keeps two confirmations from deducting the same balance.
    perform 1 from public.shop_customers sc
     where sc.shop_id = proof.shop_id and sc.customer_id = proof.customer_id
       for update;
    if private.balance(proof.shop_id, proof.customer_id) < proof.amount then
        raise exception 'balance_changed' using errcode = 'KR001';
    end if;
    update public.payment_proofs set status = 'confirmed' where id = proof.id;
    insert into public.debts (customer_id, shop_id, amount, description)
    values (proof.customer_id, proof.shop_id, -proof.amount, 'repayment');
end
$$;

create table private.repayments_booked_late (
    shop_id     uuid not null,
    customer_id uuid not null,
    confirmed   numeric not null,
    booked      numeric not null,
    added       numeric not null,
    -- Receipts whose confirming transaction booked less than their amount: [{id, amount, booked}].
    receipts    jsonb not null,
    created_at  timestamptz not null default now(),
    primary key (shop_id, customer_id, created_at)
);
revoke all on private.repayments_booked_late from public;

with confirmed as (
    select p.shop_id, p.customer_id, sum(p.amount) as amount
      from public.payment_proofs p
     where p.type = 'debt' and p.status = 'confirmed'
     group by p.shop_id, p.customer_id
), booked as (
    select d.shop_id, d.customer_id, -sum(d.amount) as amount
      from public.debts d
     where d.description = 'repayment'
     group by d.shop_id, d.customer_id
), short as (
    select c.shop_id, c.customer_id, c.amount as confirmed, coalesce(b.amount, 0) as booked,
           c.amount - coalesce(b.amount, 0) as added
      from confirmed c
      left join booked b on b.shop_id = c.shop_id and b.customer_id = c.customer_id
     where c.amount > coalesce(b.amount, 0)
)
insert into private.repayments_booked_late (shop_id, customer_id, confirmed, booked, added, receipts)
select s.shop_id, s.customer_id, s.confirmed, s.booked, s.added,
       coalesce((select jsonb_agg(jsonb_build_object('id', p.id, 'amount', p.amount, 'booked', w.booked)
                                  order by p.created_at, p.id)
                   from public.payment_proofs p
                  cross join lateral (
                      select coalesce(-sum(d.amount), 0) as booked
                        from public.debts d
                       where d.shop_id = p.shop_id and d.customer_id = p.customer_id
                         and d.description = 'repayment' and d.xmin = p.xmin) w
                  where p.shop_id = s.shop_id and p.customer_id = s.customer_id
                    and p.type = 'debt' and p.status = 'confirmed' and w.booked < p.amount),
                '[]'::jsonb)
  from short s;

insert into public.debts (customer_id, shop_id, amount, description)
select r.customer_id, r.shop_id, -r.added, 'repayment'
  from private.repayments_booked_late r
 where r.created_at = now();
