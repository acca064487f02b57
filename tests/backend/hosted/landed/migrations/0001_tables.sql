-- Public schema of the app: every table the client reads or writes, with the foreign keys its
-- embeds resolve through and the uniqueness the readers rely on.

-- Zone-less local times written by the client are read as UTC. A database cloned from a
-- template does not inherit this setting, so the server configuration sets TimeZone as well.
do $$
begin
    execute format('alter database %I set timezone to %L', current_database(), 'UTC');
end
$$;

-- Internal stores and helpers; the API roles reach nothing here but a few granted functions.
create schema if not exists private;
revoke all on schema private from public;
alter default privileges in schema private revoke execute on functions from public;

create table public.users (
    id                   uuid primary key references auth.users (id) on delete cascade,
    username             text not null unique check (username ~ '^[a-z0-9._]{3,20}$'),
    phone                text,
    email                text,
    email_verified       boolean not null default false,
    role                 text not null check (role in ('shop', 'customer')),
    name                 text not null default '',
    photo_url            text,
    language             text not null default 'ar' check (language in ('ar', 'fr')),
    username_changed_at  timestamptz,
    is_banned            boolean not null default false,
    banned_until         timestamptz,
    ban_reason           text,
    banned_at            timestamptz,
    email_notifications  boolean not null default true,
    terms_accepted_at    timestamptz,
    user_uid             text,
    onboarding_completed boolean not null default false,
    fcm_token            text,
    created_at           timestamptz not null default now(),
    last_seen            timestamptz
);
-- The profile form may write an empty phone; only real numbers must be unique.
create unique index users_phone_key on public.users (phone) where phone is not null and phone <> '';

-- Invitation codes: KV-XXXX-XXXX over [A-Z0-9], drawn until unused.
create function private.new_invite_code() returns text
language plpgsql volatile
set search_path = ''
as $$
declare
    alphabet constant text := 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
    bytes bytea;
    code text;
    i integer;
begin
    loop
        -- Bytes 0-5 and 10-11 of a v4 uuid are random.
        bytes := decode(replace(gen_random_uuid()::text, '-', ''), 'hex');
        code := 'KV-';
        foreach i in array array[0, 1, 2, 3, 4, 5, 10, 11] loop
            if i = 4 then
                code := code || '-';
            end if;
            code := code || substr(alphabet, 1 + (get_byte(bytes, i) % 36), 1);
        end loop;
        exit when not exists (select 1 from public.shops s where s.invite_code = code);
    end loop;
    return code;
end
$$;

create table public.shops (
    id          uuid primary key references public.users (id) on delete cascade,
    shop_name   text not null,
    shop_type   text not null default 'grocery',
    photo_url   text,
    invite_code text not null unique default private.new_invite_code()
                check (invite_code ~ '^KV-[A-Z0-9]{4}-[A-Z0-9]{4}$'),
    is_open     boolean not null default false,
    created_at  timestamptz not null default now()
);

-- Uniqueness of the pair is an index, not a constraint: a composite key over two foreign keys
-- would make the table look like a junction and turn shops->users embeds ambiguous.
create table public.shop_customers (
    id             uuid primary key default gen_random_uuid(),
    shop_id        uuid not null references public.shops (id) on delete cascade,
    customer_id    uuid not null references public.users (id) on delete cascade,
    joined_via     text not null default 'code' check (joined_via in ('qr', 'code')),
    joined_at      timestamptz not null default now(),
    is_active      boolean not null default true,
    credit_enabled boolean not null default false,
    credit_limit   numeric not null default 0 check (credit_limit >= 0),
    credit_expiry  date
);
create unique index shop_customers_pair_key on public.shop_customers (shop_id, customer_id);
create index shop_customers_customer_idx on public.shop_customers (customer_id);

create table public.offline_customers (
    id             uuid primary key default gen_random_uuid(),
    shop_id        uuid not null references public.shops (id) on delete cascade,
    name           text not null,
    phone          text,
    credit_enabled boolean not null default true,
    credit_limit   numeric not null default 0 check (credit_limit >= 0),
    credit_expiry  date,
    created_at     timestamptz not null default now()
);
create index offline_customers_shop_idx on public.offline_customers (shop_id);

create table public.offline_debts (
    id                  uuid primary key default gen_random_uuid(),
    offline_customer_id uuid not null references public.offline_customers (id) on delete cascade,
    shop_id             uuid not null references public.shops (id) on delete cascade,
    amount              numeric not null check (amount <> 0),
    description         text not null default '',
    created_at          timestamptz not null default now()
);
create index offline_debts_customer_idx on public.offline_debts (offline_customer_id);
create index offline_debts_shop_idx on public.offline_debts (shop_id, created_at);

create table public.offline_logs (
    id                  uuid primary key default gen_random_uuid(),
    offline_customer_id uuid not null references public.offline_customers (id) on delete cascade,
    shop_id             uuid not null references public.shops (id) on delete cascade,
    type                text not null check (type in ('credit_enabled', 'credit_disabled')),
    created_at          timestamptz not null default now()
);
create index offline_logs_customer_idx on public.offline_logs (offline_customer_id);

create table public.products (
    id                  uuid primary key default gen_random_uuid(),
    shop_id             uuid not null references public.shops (id) on delete cascade,
    name_ar             text not null,
    name_fr             text not null,
    price               numeric not null default 0 check (price >= 0),
    unit_type           text not null default 'par_unite',
    stock               numeric not null default 0,
    photo_url           text,
    barcode             text,
    capital_cost        numeric not null default 0,
    profit              numeric not null default 0,
    discount_active     boolean not null default false,
    discount_value      numeric not null default 0,
    debt_banned         boolean not null default false,
    sell_by_half        boolean not null default false,
    low_stock_threshold integer not null default 0,
    expiry_date         date,
    is_available        boolean not null default false,
    created_at          timestamptz not null default now(),
    created_stock       numeric,
    out_of_stock_at     timestamptz
);
create index products_shop_idx on public.products (shop_id);
create index products_barcode_idx on public.products (shop_id, barcode);

create table public.orders (
    id                  uuid primary key default gen_random_uuid(),
    shop_id             uuid not null references public.shops (id) on delete cascade,
    customer_id         uuid references public.users (id) on delete set null,
    offline_customer_id uuid references public.offline_customers (id) on delete set null,
    status              text not null default 'pending'
                        check (status in ('pending', 'accepted', 'preparing', 'ready', 'completed',
                                          'cancelled', 'withdrawn')),
    total               numeric not null default 0 check (total >= 0),
    note                text,
    is_paid             boolean not null default false,
    is_credit           boolean not null default false,
    is_manual           boolean not null default false,
    credit_amount       numeric not null default 0,
    prep_deadline       timestamptz,
    cancel_reason       text,
    cancel_note         text,
    created_at          timestamptz not null default now(),
    updated_at          timestamptz not null default now(),
    is_archived         boolean not null default false,
    constraint orders_credit_amount_check check (credit_amount >= 0 and credit_amount <= total)
);
create index orders_shop_idx on public.orders (shop_id, created_at);
create index orders_customer_idx on public.orders (customer_id, created_at);
create index orders_offline_customer_idx on public.orders (offline_customer_id);

create table public.order_items (
    id              uuid primary key default gen_random_uuid(),
    order_id        uuid not null references public.orders (id) on delete cascade,
    product_id      uuid references public.products (id) on delete set null,
    product_name_ar text not null,
    product_name_fr text not null,
    unit_type       text not null,
    quantity        numeric not null check (quantity > 0),
    unit_price      numeric not null check (unit_price >= 0),
    subtotal        numeric not null check (subtotal >= 0),
    photo_url       text,
    profit          numeric not null default 0
);
create index order_items_order_idx on public.order_items (order_id);
create index order_items_product_idx on public.order_items (product_id);

create table public.payment_proofs (
    id            uuid primary key default gen_random_uuid(),
    shop_id       uuid not null references public.shops (id) on delete cascade,
    customer_id   uuid not null references public.users (id) on delete cascade,
    order_id      uuid references public.orders (id) on delete set null,
    type          text not null check (type in ('order', 'debt')),
    bank          text not null check (bank in ('sedad', 'bankily', 'masrafi', 'bimbank', 'click')),
    bank_phone    text not null default '',
    image_url     text not null,
    amount        numeric not null check (amount > 0),
    status        text not null default 'pending' check (status in ('pending', 'confirmed', 'rejected')),
    reject_reason text,
    created_at    timestamptz not null default now()
);
create index payment_proofs_shop_idx on public.payment_proofs (shop_id, status);
create index payment_proofs_customer_idx on public.payment_proofs (customer_id);

create table public.debts (
    id          uuid primary key default gen_random_uuid(),
    customer_id uuid not null references public.users (id) on delete cascade,
    shop_id     uuid not null references public.shops (id) on delete cascade,
    amount      numeric not null check (amount <> 0),
    description text,
    created_at  timestamptz not null default now()
);
create index debts_pair_idx on public.debts (shop_id, customer_id);
create index debts_customer_idx on public.debts (customer_id);

create table public.debt_requests (
    id          uuid primary key default gen_random_uuid(),
    shop_id     uuid not null references public.shops (id) on delete cascade,
    customer_id uuid not null references public.users (id) on delete cascade,
    amount      numeric not null check (amount > 0),
    description text,
    expires_at  timestamptz not null default now() + interval '48 hours',
    status      text not null default 'pending' check (status in ('pending', 'approved', 'rejected')),
    created_at  timestamptz not null default now()
);
create index debt_requests_shop_idx on public.debt_requests (shop_id);
create index debt_requests_customer_idx on public.debt_requests (customer_id);

create table public.credit_requests (
    id           uuid primary key default gen_random_uuid(),
    shop_id      uuid not null references public.shops (id) on delete cascade,
    customer_id  uuid not null references public.users (id) on delete cascade,
    kind         text check (kind in ('open', 'close', 'offer')),
    status       text not null default 'pending' check (status in ('pending', 'approved', 'rejected')),
    created_at   timestamptz not null default now(),
    resolved_at  timestamptz,
    offer_limit  numeric check (offer_limit >= 0),
    offer_expiry date
);
create index credit_requests_pair_idx on public.credit_requests (shop_id, customer_id, status);
create index credit_requests_customer_idx on public.credit_requests (customer_id);

create table public.messages (
    id           uuid primary key default gen_random_uuid(),
    shop_id      uuid not null references public.shops (id) on delete cascade,
    customer_id  uuid not null references public.users (id) on delete cascade,
    sender_id    uuid not null references public.users (id) on delete cascade,
    content      text check (char_length(content) <= 1000),
    image_url    text,
    read_at      timestamptz,
    created_at   timestamptz not null default now(),
    delivered_at timestamptz,
    constraint messages_not_empty check (nullif(content, '') is not null or nullif(image_url, '') is not null)
);
create index messages_pair_idx on public.messages (shop_id, customer_id, created_at);
create index messages_customer_idx on public.messages (customer_id, created_at);

create table public.notifications (
    id         uuid primary key default gen_random_uuid(),
    user_id    uuid not null references public.users (id) on delete cascade,
    type       text not null default 'general',
    title      text not null default '',
    body       text not null default '',
    data       jsonb not null default '{}' check (jsonb_typeof(data) = 'object'),
    is_read    boolean not null default false,
    created_at timestamptz not null default now()
);
create index notifications_user_idx on public.notifications (user_id, created_at desc);

create table public.shop_expenses (
    id           uuid primary key default gen_random_uuid(),
    shop_id      uuid not null references public.shops (id) on delete cascade,
    name         text not null,
    amount       numeric not null check (amount > 0),
    expense_date date not null,
    description  text,
    category     text,
    receipt_url  text,
    is_archived  boolean not null default false,
    is_deleted   boolean not null default false,
    created_at   timestamptz not null default now(),
    updated_at   timestamptz
);
create index shop_expenses_shop_idx on public.shop_expenses (shop_id, expense_date);

create table public.inventory_losses (
    id           uuid primary key default gen_random_uuid(),
    shop_id      uuid not null references public.shops (id) on delete cascade,
    product_id   uuid references public.products (id) on delete set null,
    product_name text not null default '',
    quantity     numeric not null check (quantity > 0),
    cost_price   numeric not null default 0,
    reason       text not null,
    loss_date    date not null default current_date,
    is_archived  boolean not null default false,
    is_deleted   boolean not null default false,
    created_at   timestamptz not null default now()
);
create index inventory_losses_shop_idx on public.inventory_losses (shop_id, loss_date);

create table public.ban_history (
    id         uuid primary key default gen_random_uuid(),
    user_id    uuid not null references public.users (id) on delete cascade,
    reason     text,
    created_at timestamptz not null default now(),
    lifted_at  timestamptz
);
create index ban_history_user_idx on public.ban_history (user_id, created_at);

create table public.reports (
    id               uuid primary key default gen_random_uuid(),
    created_at       timestamptz not null default now(),
    reporter_id      uuid not null references public.users (id) on delete cascade,
    context          text not null,
    reason           text not null,
    reporter_role    text,
    target_role      text,
    target_user_id   uuid references public.users (id) on delete set null,
    order_id         uuid references public.orders (id) on delete set null,
    payment_id       uuid references public.payment_proofs (id) on delete set null,
    details          text check (char_length(details) <= 2000),
    message_id       text,
    context_snapshot jsonb check (context_snapshot is null or jsonb_typeof(context_snapshot) = 'object')
);
create index reports_reporter_idx on public.reports (reporter_id, created_at);

create table public.user_feedback (
    id             uuid primary key default gen_random_uuid(),
    user_id        uuid not null references public.users (id) on delete cascade,
    user_type      text check (user_type in ('shop', 'customer')),
    message        text not null check (char_length(message) <= 1000),
    image_url      text,
    kind           text check (kind = 'ban_appeal'),
    ban_history_id uuid references public.ban_history (id) on delete set null,
    created_at     timestamptz not null default now()
);
create index user_feedback_user_idx on public.user_feedback (user_id, created_at);
-- One appeal per ban record.
create unique index user_feedback_appeal_key on public.user_feedback (ban_history_id)
    where kind = 'ban_appeal';

create table public.conversation_blocks (
    id            uuid primary key default gen_random_uuid(),
    shop_id       uuid not null references public.shops (id) on delete cascade,
    customer_id   uuid not null references public.users (id) on delete cascade,
    blocked_until timestamptz,
    created_at    timestamptz not null default now()
);
create unique index conversation_blocks_pair_key on public.conversation_blocks (shop_id, customer_id);

create table public.app_settings (
    key   text primary key,
    value jsonb not null default '{}' check (jsonb_typeof(value) = 'object')
);

create table public.customer_logs (
    id          uuid primary key default gen_random_uuid(),
    shop_id     uuid not null references public.shops (id) on delete cascade,
    customer_id uuid not null references public.users (id) on delete cascade,
    type        text not null check (type in ('credit_enabled', 'credit_limit_changed',
                                              'credit_expiry_changed', 'credit_disabled', 'pos_sale')),
    description text,
    created_at  timestamptz not null default now()
);
create index customer_logs_pair_idx on public.customer_logs (shop_id, customer_id, created_at);

create table public.shop_bank_accounts (
    shop_id uuid not null references public.shops (id) on delete cascade,
    bank    text not null check (bank in ('sedad', 'bankily', 'masrafi', 'bimbank', 'click')),
    number  text not null default '',
    primary key (shop_id, bank)
);
