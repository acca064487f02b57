-- Row rules and grants. The API roles start with nothing; each table gets exactly the verbs and
-- columns the app uses, and row-level security decides which rows. Ids that name the caller are
-- checked against (select auth.uid()), read once per statement rather than once per row.
-- Procedures run as their owner and check the caller themselves.

revoke all on all tables in schema public from anon, authenticated;
grant usage on schema public to anon, authenticated, service_role;
grant all on all tables in schema public to service_role;
alter default privileges in schema public grant all on tables to service_role;

do $$
declare
    t text;
begin
    for t in select tablename from pg_tables where schemaname = 'public' loop
        execute format('alter table public.%I enable row level security', t);
    end loop;
end
$$;

-- users: public columns of related accounts; the caller's own profile comes from a procedure.
grant select (id, name, phone, photo_url, last_seen) on public.users to authenticated;
grant update (last_seen, fcm_token, name, phone, photo_url, language) on public.users to authenticated;
create policy users_select on public.users for select to authenticated
    using (private.caller_related_to(id));
create policy users_update on public.users for update to authenticated
    using (id = (select auth.uid())) with check (id = (select auth.uid()));

-- shops
grant select on public.shops to authenticated;
grant update (shop_name, photo_url, is_open) on public.shops to authenticated;
create policy shops_select on public.shops for select to authenticated
    using (private.caller_sees_shop(id));
create policy shops_update on public.shops for update to authenticated
    using (id = (select auth.uid())) with check (id = (select auth.uid()));

-- shop_customers: memberships are made by procedures; the shop edits the credit settings.
grant select on public.shop_customers to authenticated;
grant update (credit_enabled, credit_limit, credit_expiry) on public.shop_customers to authenticated;
create policy shop_customers_select on public.shop_customers for select to authenticated
    using (shop_id = (select auth.uid()) or customer_id = (select auth.uid()));
create policy shop_customers_update on public.shop_customers for update to authenticated
    using (shop_id = (select auth.uid())) with check (shop_id = (select auth.uid()));

-- offline_customers: the shop's own book.
grant select, delete on public.offline_customers to authenticated;
grant insert (shop_id, name, phone, credit_enabled, credit_limit, credit_expiry)
    on public.offline_customers to authenticated;
grant update (name, phone, credit_enabled, credit_limit, credit_expiry)
    on public.offline_customers to authenticated;
create policy offline_customers_all on public.offline_customers for all to authenticated
    using (shop_id = (select auth.uid())) with check (shop_id = (select auth.uid()));

-- offline ledger and log: append-only, into the caller's own offline customers.
grant select on public.offline_debts, public.offline_logs to authenticated;
grant insert (offline_customer_id, shop_id, amount, description) on public.offline_debts to authenticated;
grant insert (offline_customer_id, shop_id, type) on public.offline_logs to authenticated;
create policy offline_debts_select on public.offline_debts for select to authenticated
    using (shop_id = (select auth.uid()));
create policy offline_debts_insert on public.offline_debts for insert to authenticated
    with check (shop_id = (select auth.uid()) and exists (
        select 1 from public.offline_customers oc
        where oc.id = offline_customer_id and oc.shop_id = (select auth.uid())));
create policy offline_logs_select on public.offline_logs for select to authenticated
    using (shop_id = (select auth.uid()));
create policy offline_logs_insert on public.offline_logs for insert to authenticated
    with check (shop_id = (select auth.uid()) and exists (
        select 1 from public.offline_customers oc
        where oc.id = offline_customer_id and oc.shop_id = (select auth.uid())));

-- products: the client makes the id; availability and stock history are the backend's.
grant select, delete on public.products to authenticated;
grant insert (id, shop_id, name_ar, name_fr, price, unit_type, stock, photo_url, barcode,
              capital_cost, profit, discount_active, discount_value, debt_banned, sell_by_half,
              low_stock_threshold, expiry_date) on public.products to authenticated;
grant update (name_ar, name_fr, price, unit_type, stock, photo_url, barcode, capital_cost, profit,
              discount_active, discount_value, debt_banned, sell_by_half, low_stock_threshold,
              expiry_date) on public.products to authenticated;
create policy products_select on public.products for select to authenticated
    using (shop_id = (select auth.uid()) or private.caller_member_of(shop_id, true));
create policy products_insert on public.products for insert to authenticated
    with check (shop_id = (select auth.uid()));
create policy products_update on public.products for update to authenticated
    using (shop_id = (select auth.uid())) with check (shop_id = (select auth.uid()));
create policy products_delete on public.products for delete to authenticated
    using (shop_id = (select auth.uid()));

-- orders: written by procedures, except two status moves checked by a trigger.
grant select on public.orders to authenticated;
grant update (status) on public.orders to authenticated;
create policy orders_select on public.orders for select to authenticated
    using (shop_id = (select auth.uid()) or customer_id = (select auth.uid()));
create policy orders_update_shop on public.orders for update to authenticated
    using (shop_id = (select auth.uid()) and status = 'preparing')
    with check (shop_id = (select auth.uid()) and status = 'ready');
create policy orders_update_customer on public.orders for update to authenticated
    using (customer_id = (select auth.uid()) and status = 'pending')
    with check (customer_id = (select auth.uid()) and status = 'cancelled');

grant select on public.order_items to authenticated;
create policy order_items_select on public.order_items for select to authenticated
    using (exists (select 1 from public.orders o where o.id = order_id));

-- payment_proofs: the customer files and edits its own pending proofs; status is the shop's.
grant select, delete on public.payment_proofs to authenticated;
grant insert (shop_id, customer_id, order_id, type, bank, bank_phone, image_url, amount)
    on public.payment_proofs to authenticated;
grant update (bank, bank_phone, amount, image_url) on public.payment_proofs to authenticated;
create policy payment_proofs_select on public.payment_proofs for select to authenticated
    using (shop_id = (select auth.uid()) or customer_id = (select auth.uid()));
create policy payment_proofs_insert on public.payment_proofs for insert to authenticated
    with check (customer_id = (select auth.uid())
        and private.caller_member_of(shop_id, true)
        and (order_id is null or exists (
            select 1 from public.orders o
            where o.id = order_id and o.customer_id = (select auth.uid()) and o.shop_id = payment_proofs.shop_id)));
create policy payment_proofs_update on public.payment_proofs for update to authenticated
    using (customer_id = (select auth.uid()) and status = 'pending')
    with check (customer_id = (select auth.uid()) and status = 'pending');
create policy payment_proofs_delete on public.payment_proofs for delete to authenticated
    using (customer_id = (select auth.uid()) and status = 'pending');

-- debts: read-only for both parties.
grant select on public.debts to authenticated;
create policy debts_select on public.debts for select to authenticated
    using (shop_id = (select auth.uid()) or customer_id = (select auth.uid()));

-- debt_requests: the shop asks an active customer; status and expiry come from defaults.
grant select on public.debt_requests to authenticated;
grant insert (shop_id, customer_id, amount, description) on public.debt_requests to authenticated;
create policy debt_requests_select on public.debt_requests for select to authenticated
    using (shop_id = (select auth.uid()) or customer_id = (select auth.uid()));
create policy debt_requests_insert on public.debt_requests for insert to authenticated
    with check (shop_id = (select auth.uid()) and private.caller_has_member(customer_id, true));

-- credit_requests: the shop answers a pending closing request directly; the rest is procedures.
grant select on public.credit_requests to authenticated;
grant update (status, resolved_at) on public.credit_requests to authenticated;
create policy credit_requests_select on public.credit_requests for select to authenticated
    using (shop_id = (select auth.uid()) or customer_id = (select auth.uid()));
create policy credit_requests_update on public.credit_requests for update to authenticated
    using (shop_id = (select auth.uid()) and kind = 'close' and status = 'pending')
    with check (shop_id = (select auth.uid()) and kind = 'close' and status in ('approved', 'rejected'));

-- messages: the two parties of an active membership; the sender is the caller; only the
-- recipient stamps read_at.
grant select on public.messages to authenticated;
grant insert (shop_id, customer_id, sender_id, content, image_url) on public.messages to authenticated;
grant update (read_at) on public.messages to authenticated;
create policy messages_select on public.messages for select to authenticated
    using ((select auth.uid()) in (shop_id, customer_id));
create policy messages_insert on public.messages for insert to authenticated
    with check (sender_id = (select auth.uid())
        and (select auth.uid()) in (shop_id, customer_id)
        and exists (select 1 from public.shop_customers sc
                    where sc.shop_id = messages.shop_id and sc.customer_id = messages.customer_id
                      and sc.is_active));
create policy messages_update on public.messages for update to authenticated
    using ((select auth.uid()) in (shop_id, customer_id) and sender_id <> (select auth.uid()) and read_at is null)
    with check ((select auth.uid()) in (shop_id, customer_id) and sender_id <> (select auth.uid()));

-- notifications: the recipient reads, marks and deletes; rows are written by the backend.
grant select, delete on public.notifications to authenticated;
grant update (is_read) on public.notifications to authenticated;
create policy notifications_select on public.notifications for select to authenticated
    using (user_id = (select auth.uid()));
create policy notifications_update on public.notifications for update to authenticated
    using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy notifications_delete on public.notifications for delete to authenticated
    using (user_id = (select auth.uid()));

-- shop_expenses: soft delete only.
grant select on public.shop_expenses to authenticated;
grant insert (shop_id, name, amount, expense_date, description, category, receipt_url)
    on public.shop_expenses to authenticated;
grant update (name, amount, expense_date, description, category, receipt_url, is_archived,
              is_deleted, updated_at) on public.shop_expenses to authenticated;
create policy shop_expenses_select on public.shop_expenses for select to authenticated
    using (shop_id = (select auth.uid()));
create policy shop_expenses_insert on public.shop_expenses for insert to authenticated
    with check (shop_id = (select auth.uid()));
create policy shop_expenses_update on public.shop_expenses for update to authenticated
    using (shop_id = (select auth.uid())) with check (shop_id = (select auth.uid()));

-- inventory_losses: recorded and undone by procedures; the shop archives.
grant select on public.inventory_losses to authenticated;
grant update (is_archived) on public.inventory_losses to authenticated;
create policy inventory_losses_select on public.inventory_losses for select to authenticated
    using (shop_id = (select auth.uid()));
create policy inventory_losses_update on public.inventory_losses for update to authenticated
    using (shop_id = (select auth.uid())) with check (shop_id = (select auth.uid()));

-- reports: insert-only; the roles are filled in by a trigger.
grant insert (reporter_id, context, reason, reporter_role, target_role, target_user_id, order_id,
              payment_id, details, message_id, context_snapshot) on public.reports to authenticated;
create policy reports_insert on public.reports for insert to authenticated
    with check (reporter_id = (select auth.uid()));

-- user_feedback: own notes; limits and appeal checks in a trigger.
grant select on public.user_feedback to authenticated;
grant insert (user_id, user_type, message, image_url, kind, ban_history_id)
    on public.user_feedback to authenticated;
create policy user_feedback_select on public.user_feedback for select to authenticated
    using (user_id = (select auth.uid()));
create policy user_feedback_insert on public.user_feedback for insert to authenticated
    with check (user_id = (select auth.uid()));

grant select on public.ban_history to authenticated;
create policy ban_history_select on public.ban_history for select to authenticated
    using (user_id = (select auth.uid()));

grant select on public.conversation_blocks to authenticated;
create policy conversation_blocks_select on public.conversation_blocks for select to authenticated
    using (shop_id = (select auth.uid()) or customer_id = (select auth.uid()));

-- app_settings: read before sign-in too.
grant select on public.app_settings to anon, authenticated;
create policy app_settings_select on public.app_settings for select to anon, authenticated
    using (true);

-- customer_logs: the shop writes the three credit-setting entries for its customers.
grant select on public.customer_logs to authenticated;
grant insert (shop_id, customer_id, type, description) on public.customer_logs to authenticated;
create policy customer_logs_select on public.customer_logs for select to authenticated
    using (shop_id = (select auth.uid()) or customer_id = (select auth.uid()));
create policy customer_logs_insert on public.customer_logs for insert to authenticated
    with check (shop_id = (select auth.uid())
        and type in ('credit_enabled', 'credit_limit_changed', 'credit_expiry_changed')
        and private.caller_has_member(customer_id, false));

-- shop_bank_accounts: written by a procedure; read by the shop and its active customers.
grant select on public.shop_bank_accounts to authenticated;
create policy shop_bank_accounts_select on public.shop_bank_accounts for select to authenticated
    using (shop_id = (select auth.uid()) or private.caller_member_of(shop_id, true));
