-- The purge's queue of objects to remove, drained where the storage is not the gateway's own.
--
-- On a hosted project nothing read private.storage_removals: a purged account's pictures stayed
-- public. The server function "drain-storage-removals" (deploy/functions) now takes queued
-- objects with a lease (public.storage_removals_claim, FOR UPDATE SKIP LOCKED, so two drains never
-- take the same object), removes them through the storage API as the service and reports each
-- (public.storage_removals_done; an object already gone counts as removed), or reports the
-- storage's refusal (public.storage_removals_failed): the object stays queued and is tried again
-- after 1, 2, 4 ... minutes, never more than an hour apart, with the last answer kept, until it
-- goes. The local gateway's own drain (private.take_storage_removals) leaves alone what a drain
-- holds and what is not due yet.
--
-- Where the database has a scheduler (pg_cron), it calls the function every ten minutes through
-- pg_net, with the project's address and service key from Vault (README, "Hosted project").

alter table private.storage_removals
    add column attempts        integer not null default 0,
    add column next_attempt_at timestamptz not null default now(),
    add column lease           uuid,
    add column leased_until    timestamptz,
    add column last_error      text;

create index storage_removals_due_idx on private.storage_removals (next_attempt_at, queued_at);

-- Takes up to p_limit due objects for one drain for p_lease_seconds: objects another drain holds
-- are skipped, never waited for. Answers {"lease", "objects": [{"bucket", "name"}]}.
create function public.storage_removals_claim(p_limit integer default 100, p_lease_seconds integer default 120)
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    taken constant uuid := gen_random_uuid();
    claimed jsonb;
begin
    with due as (
        select r.bucket_id, r.name
          from private.storage_removals r
         where r.next_attempt_at <= now() and (r.leased_until is null or r.leased_until <= now())
         order by r.next_attempt_at, r.queued_at, r.bucket_id, r.name
         limit greatest(1, least(coalesce(p_limit, 100), 500))
           for update skip locked
    ), held as (
        update private.storage_removals r
           set lease = taken,
               leased_until = now() + make_interval(
                   secs => greatest(30, least(coalesce(p_lease_seconds, 120), 600)))
          from due
         where r.bucket_id = due.bucket_id and r.name = due.name
        returning r.bucket_id, r.name
    )
    select coalesce(jsonb_agg(jsonb_build_object('bucket', h.bucket_id, 'name', h.name)
                              order by h.bucket_id, h.name), '[]')
      into claimed
      from held h;
    return jsonb_build_object('lease', taken, 'objects', claimed);
end
$$;

-- The storage removed the objects (or had them no more). Answers how many left the queue: an
-- object whose lease another drain took meanwhile is that drain's to report.
create function public.storage_removals_done(p_lease uuid, p_objects jsonb) returns integer
language sql volatile security definer
set search_path = ''
as $$
    with gone as (
        delete from private.storage_removals r
         using jsonb_to_recordset(coalesce(p_objects, '[]')) as o(bucket text, name text)
         where r.lease = p_lease and r.bucket_id = o.bucket and r.name = o.name
        returning 1
    )
    select count(*)::integer from gone;
$$;

-- The storage refused the removal or could not be reached: tried again after 1, 2, 4, 8, 16, 32
-- then every 60 minutes. Answers how many were held by this lease.
create function public.storage_removals_failed(p_lease uuid, p_objects jsonb, p_answer text) returns integer
language sql volatile security definer
set search_path = ''
as $$
    with later as (
        update private.storage_removals r
           set attempts = r.attempts + 1,
               next_attempt_at = now() + interval '1 minute' * least(power(2, least(r.attempts, 6)), 60),
               last_error = left(coalesce(nullif(btrim(p_answer), ''), 'no answer'), 500),
               lease = null, leased_until = null
          from jsonb_to_recordset(coalesce(p_objects, '[]')) as o(bucket text, name text)
         where r.lease = p_lease and r.bucket_id = o.bucket and r.name = o.name
        returning 1
    )
    select count(*)::integer from later;
$$;

revoke execute on function public.storage_removals_claim(integer, integer),
    public.storage_removals_done(uuid, jsonb), public.storage_removals_failed(uuid, jsonb, text)
    from public, anon, authenticated;
grant execute on function public.storage_removals_claim(integer, integer),
    public.storage_removals_done(uuid, jsonb), public.storage_removals_failed(uuid, jsonb, text)
    to service_role;

-- The gateway's own drain: what another drain holds, or what failed there and is not due yet,
-- stays for that drain or for later.
create or replace function private.take_storage_removals(p_limit integer) returns table (bucket_id text, name text)
language sql volatile security definer
set search_path = ''
as $$
    with taken as (
        delete from private.storage_removals r
         where (r.bucket_id, r.name) in (select q.bucket_id, q.name from private.storage_removals q
                                          where q.next_attempt_at <= now()
                                            and (q.leased_until is null or q.leased_until <= now())
                                          order by q.queued_at limit greatest(p_limit, 0)
                                          for update skip locked)
        returning r.bucket_id, r.name
    ), gone as (
        delete from storage.objects o using taken t
         where o.bucket_id = t.bucket_id and o.name = t.name
        returning o.bucket_id, o.name
    )
    select t.bucket_id, t.name from taken t;
$$;

-- Calls this project's server function p_name as the service, as a schedule does: pg_net sends
-- the request once the calling transaction commits (its answer lands in net._http_response). The
-- project's address and service key are the Vault secrets korvani_project_url and
-- korvani_service_key; without pg_net or those secrets the call fails with a message saying so,
-- which the scheduler's run log keeps.
create function private.call_server_function(p_name text) returns bigint
language plpgsql volatile
set search_path = ''
as $$
declare
    address text;
    key text;
begin
    if p_name is null or p_name !~ '^[a-z][a-z0-9-]{0,62}$' then
        raise exception 'not a server function name: %', p_name;
    end if;
    if to_regprocedure('net.http_post(text,jsonb,jsonb,jsonb,integer)') is null then
        raise exception 'pg_net is not enabled: % was not called', p_name;
    end if;
    if to_regclass('vault.decrypted_secrets') is null then
        raise exception 'Vault is not enabled: % was not called', p_name;
    end if;
    select (select s.decrypted_secret from vault.decrypted_secrets s where s.name = 'korvani_project_url'),
           (select s.decrypted_secret from vault.decrypted_secrets s where s.name = 'korvani_service_key')
      into address, key;
    address := rtrim(btrim(coalesce(address, '')), '/');
    key := btrim(coalesce(key, ''));
    if address !~ '^https?://[^/?#]+$' or key = '' then
        raise exception 'korvani_project_url and korvani_service_key must be in Vault: % was not called', p_name;
    end if;
    return net.http_post(
        url := address || '/functions/v1/' || p_name,
        body := '{}'::jsonb,
        headers := jsonb_build_object('Content-Type', 'application/json', 'apikey', key,
                                      'Authorization', 'Bearer ' || key),
        timeout_milliseconds := 60000);
end
$$;

revoke execute on function private.call_server_function(text) from public;

do $$
begin
    if to_regprocedure('cron.schedule(text,text,text)') is not null then
        perform cron.schedule('korvani-storage-removals', '*/10 * * * *',
                              'select private.call_server_function(''drain-storage-removals'')');
    end if;
end
$$;
