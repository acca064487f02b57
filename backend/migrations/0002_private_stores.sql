-- Backend-only state: secrets, codes, counters, ratings, support requests, deletion schedule.
-- Nothing here is granted to anon or authenticated; procedures reach it as the schema owner.

-- Owner and staff PIN hashes (bcrypt through pgcrypto's crypt) and the lock-out state.
create table private.user_secrets (
    user_id           uuid primary key references public.users (id) on delete cascade,
    pin_hash          text not null,
    staff_pin_hash    text,
    failed_attempts   integer not null default 0 check (failed_attempts >= 0),
    locked_until      timestamptz,
    terms_version     text,
    updated_at        timestamptz not null default now()
);

-- Six-digit e-mail codes, stored hashed. A new code for the same user and purpose replaces the
-- old one; check-only verification leaves consumed_at empty.
create table private.email_codes (
    id             uuid primary key default gen_random_uuid(),
    user_id        uuid not null references public.users (id) on delete cascade,
    purpose        text not null check (purpose in ('verify', 'reset')),
    code_hash      text not null,
    email          text not null,
    attempts       integer not null default 0 check (attempts >= 0),
    expires_at     timestamptz not null default now() + interval '10 minutes',
    next_resend_at timestamptz not null default now() + interval '60 seconds',
    consumed_at    timestamptz,
    created_at     timestamptz not null default now()
);
create unique index email_codes_user_purpose_key on private.email_codes (user_id, purpose);

-- When a verified address last changed (address changes are rate-limited to one a week).
create table private.email_changes (
    user_id    uuid primary key references public.users (id) on delete cascade,
    changed_at timestamptz not null default now()
);

-- Fixed-window rate counters keyed by what is limited (bucket) and who (subject: user id,
-- username or address).
create table private.rate_counters (
    bucket       text not null,
    subject      text not null,
    window_start timestamptz not null,
    hits         integer not null default 0,
    primary key (bucket, subject, window_start)
);

-- Counts one hit and answers the seconds to wait when the limit is already reached (0 = allowed).
create function private.rate_hit(p_bucket text, p_subject text, p_window interval, p_max integer)
returns integer
language plpgsql volatile
set search_path = ''
as $$
declare
    win_start timestamptz;
    used integer;
    secs double precision := extract(epoch from p_window);
begin
    win_start := to_timestamp(floor(extract(epoch from now()) / secs) * secs);
    insert into private.rate_counters as c (bucket, subject, window_start, hits)
    values (p_bucket, p_subject, win_start, 1)
    on conflict (bucket, subject, window_start) do update set hits = c.hits + 1
    returning c.hits into used;
    if used <= p_max then
        return 0;
    end if;
    return greatest(1, ceil(extract(epoch from (win_start + p_window - now())))::integer);
end
$$;

-- Old windows are worthless; procedures may call this now and then.
create function private.rate_prune() returns void
language sql volatile
set search_path = ''
as $$
    delete from private.rate_counters where window_start < now() - interval '2 days';
$$;

-- One final rating per rater and rated item.
create table private.ratings (
    id         uuid primary key default gen_random_uuid(),
    rater_id   uuid not null references public.users (id) on delete cascade,
    kind       text not null check (kind in ('order', 'shop', 'customer')),
    target_id  uuid not null,
    stars      integer not null check (stars between 1 and 5),
    created_at timestamptz not null default now(),
    unique (rater_id, kind, target_id)
);
create index ratings_target_idx on private.ratings (kind, target_id);

-- PIN-recovery requests made before sign-in; at most one open request per username and reason.
create table private.support_requests (
    id         uuid primary key default gen_random_uuid(),
    username   text not null,
    user_id    uuid references public.users (id) on delete set null,
    reason     text not null default 'pin_recovery',
    status     text not null default 'open' check (status in ('open', 'closed')),
    created_at timestamptz not null default now(),
    closed_at  timestamptz
);
create unique index support_requests_open_key on private.support_requests (username, reason)
    where status = 'open';

-- Accounts scheduled for deletion; signing in again within 30 days cancels it.
create table private.account_deletions (
    user_id      uuid primary key references public.users (id) on delete cascade,
    requested_at timestamptz not null default now(),
    delete_after timestamptz not null default now() + interval '30 days'
);

-- Orders whose stock has been taken, with nothing else to say: a cancellation or a return puts
-- the lines back only when this row exists, then drops it.
create table private.order_stock (
    order_id uuid primary key references public.orders (id) on delete cascade,
    taken_at timestamptz not null default now()
);

revoke all on all tables in schema private from public;
revoke all on all functions in schema private from public;
