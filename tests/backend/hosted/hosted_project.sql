-- A database laid out as a hosted project is, built by the cluster's superuser (supabase_admin)
-- before the app's migrations are pushed as `postgres`. It holds only what the platform gives
-- every project: its roles, the auth, storage and realtime schemas owned by the platform's own
-- roles, the extensions schema, the `supabase_realtime` publication and the default privileges
-- that hand every new public object to the API roles. Run in that database with
-- psql -v db=<its name>.

do $$
declare
    r text[];
begin
    foreach r slice 1 in array array[
            ['postgres', 'login createrole createdb replication bypassrls'],
            ['anon', 'nologin noinherit'],
            ['authenticated', 'nologin noinherit'],
            ['service_role', 'nologin noinherit bypassrls'],
            ['authenticator', 'login noinherit'],
            ['supabase_auth_admin', 'login noinherit createrole'],
            ['supabase_storage_admin', 'login noinherit createrole']] loop
        if not exists (select 1 from pg_roles where rolname = r[1]) then
            execute format('create role %I %s', r[1], r[2]);
        end if;
    end loop;
end
$$;
grant anon, authenticated, service_role to authenticator;
grant anon, authenticated, service_role to postgres;

alter database :"db" owner to postgres;
grant usage on schema public to anon, authenticated, service_role;

-- Every object `postgres` makes in public is the API roles' until a migration says otherwise.
alter default privileges for role postgres in schema public
    grant all on tables to anon, authenticated, service_role;
alter default privileges for role postgres in schema public
    grant all on functions to anon, authenticated, service_role;
alter default privileges for role postgres in schema public
    grant all on sequences to anon, authenticated, service_role;

create schema extensions;
grant usage on schema extensions to postgres, anon, authenticated, service_role;
create extension pgcrypto with schema extensions;
create extension "uuid-ossp" with schema extensions;

-- auth: what row rules and keys use; the auth service owns the rest.
create schema auth authorization supabase_admin;
grant usage on schema auth to postgres, anon, authenticated, service_role, supabase_auth_admin;
create table auth.users (
    instance_id uuid,
    id uuid primary key,
    aud varchar(255),
    role varchar(255),
    email varchar(255),
    encrypted_password varchar(255),
    email_confirmed_at timestamptz,
    raw_app_meta_data jsonb,
    raw_user_meta_data jsonb,
    banned_until timestamptz,
    created_at timestamptz,
    updated_at timestamptz,
    deleted_at timestamptz,
    is_anonymous boolean not null default false
);
create table auth.sessions (
    id uuid primary key,
    user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz,
    updated_at timestamptz,
    not_after timestamptz
);
create table auth.refresh_tokens (
    id bigserial primary key,
    token varchar(255),
    user_id varchar(255),
    session_id uuid references auth.sessions (id) on delete cascade,
    revoked boolean,
    created_at timestamptz
);
create function auth.uid() returns uuid language sql stable as $f$
    select coalesce(nullif(current_setting('request.jwt.claim.sub', true), ''),
                    (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub'))::uuid
$f$;
create function auth.role() returns text language sql stable as $f$
    select coalesce(nullif(current_setting('request.jwt.claim.role', true), ''),
                    (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'role'))::text
$f$;
create function auth.email() returns text language sql stable as $f$
    select coalesce(nullif(current_setting('request.jwt.claim.email', true), ''),
                    (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'email'))::text
$f$;
create function auth.jwt() returns jsonb language sql stable as $f$
    select coalesce(nullif(current_setting('request.jwt.claim', true), ''),
                    nullif(current_setting('request.jwt.claims', true), ''))::jsonb
$f$;
alter table auth.users owner to supabase_auth_admin;
alter table auth.sessions owner to supabase_auth_admin;
alter table auth.refresh_tokens owner to supabase_auth_admin;
alter function auth.uid() owner to supabase_auth_admin;
alter function auth.role() owner to supabase_auth_admin;
alter function auth.email() owner to supabase_auth_admin;
alter function auth.jwt() owner to supabase_auth_admin;
grant all on all tables in schema auth to postgres with grant option;
grant all on all sequences in schema auth to postgres with grant option;
grant execute on all functions in schema auth to postgres, anon, authenticated, service_role;

-- storage: the storage service's tables, row security on, every API role granted.
create schema storage authorization supabase_admin;
grant usage on schema storage to postgres, anon, authenticated, service_role, supabase_storage_admin;
create table storage.buckets (
    id text primary key,
    name text not null,
    owner uuid,
    owner_id text,
    public boolean default false,
    avif_autodetection boolean default false,
    file_size_limit bigint,
    allowed_mime_types text[],
    created_at timestamptz default now(),
    updated_at timestamptz default now()
);
create table storage.objects (
    id uuid primary key default gen_random_uuid(),
    bucket_id text references storage.buckets (id),
    name text,
    owner uuid,
    owner_id text,
    metadata jsonb,
    user_metadata jsonb,
    path_tokens text[] generated always as (string_to_array(name, '/')) stored,
    version text,
    created_at timestamptz default now(),
    updated_at timestamptz default now(),
    last_accessed_at timestamptz default now()
);
create unique index bucketid_objname on storage.objects (bucket_id, name);
alter table storage.buckets enable row level security;
alter table storage.objects enable row level security;
create function storage.foldername(name text) returns text[] language plpgsql immutable as $f$
declare
    _parts text[];
begin
    select string_to_array(name, '/') into _parts;
    return _parts[1:array_length(_parts, 1) - 1];
end
$f$;
create function storage.filename(name text) returns text language plpgsql immutable as $f$
declare
    _parts text[];
begin
    select string_to_array(name, '/') into _parts;
    return _parts[array_length(_parts, 1)];
end
$f$;
create function storage.extension(name text) returns text language plpgsql immutable as $f$
declare
    _parts text[];
    _filename text;
begin
    select string_to_array(name, '/') into _parts;
    select _parts[array_length(_parts, 1)] into _filename;
    return reverse(split_part(reverse(_filename), '.', 1));
end
$f$;
alter table storage.buckets owner to supabase_storage_admin;
alter table storage.objects owner to supabase_storage_admin;
alter function storage.foldername(text) owner to supabase_storage_admin;
alter function storage.filename(text) owner to supabase_storage_admin;
alter function storage.extension(text) owner to supabase_storage_admin;
grant all on storage.buckets, storage.objects to anon, authenticated, service_role;
grant all on storage.buckets, storage.objects to postgres with grant option;

-- realtime: the service's own schema, nothing of the project's in it; tables join its
-- publication to be streamed.
create schema realtime authorization supabase_admin;
grant usage on schema realtime to postgres, anon, authenticated, service_role;
create publication supabase_realtime;
alter publication supabase_realtime owner to postgres;

-- The platform lets `postgres` create, change and drop policies on the storage and auth tables it
-- does not own (an extension of its that vanilla PostgreSQL lacks); here the table is lent to
-- `postgres` for that one statement. Nothing else on them (ALTER TABLE, triggers) is allowed.
create schema policy_grants authorization supabase_admin;
revoke all on schema policy_grants from public;
create table policy_grants.lent (tbl regclass primary key, owner name not null);
create function policy_grants.lend() returns event_trigger
language plpgsql security definer set search_path = pg_catalog as $f$
declare
    t regclass;
begin
    if session_user <> 'postgres' then
        return;
    end if;
    foreach t in array array['storage.objects'::regclass, 'storage.buckets'::regclass] loop
        if current_query() ~* ('\mon\s+' || replace(t::text, '.', '\.') || '\M') then
            insert into policy_grants.lent values (t, (select c.relowner::regrole::name
                                                          from pg_class c where c.oid = t));
            execute format('alter table %s owner to postgres', t);
        end if;
    end loop;
end
$f$;
create function policy_grants.give_back() returns event_trigger
language plpgsql security definer set search_path = pg_catalog as $f$
declare
    r record;
begin
    for r in delete from policy_grants.lent returning tbl, owner loop
        execute format('alter table %s owner to %I', r.tbl, r.owner);
    end loop;
end
$f$;
create event trigger policy_grants_lend on ddl_command_start
    when tag in ('CREATE POLICY', 'ALTER POLICY', 'DROP POLICY') execute function policy_grants.lend();
create event trigger policy_grants_give_back on ddl_command_end
    when tag in ('CREATE POLICY', 'ALTER POLICY', 'DROP POLICY') execute function policy_grants.give_back();
