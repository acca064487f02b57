-- What enabling the scheduler (pg_cron) adds to a hosted project, as far as a migration sees it:
-- the job table and cron.schedule, which `postgres` may call. Jobs are only recorded here.
create schema cron authorization supabase_admin;
grant usage on schema cron to postgres;
create table cron.job (
    jobid bigserial primary key,
    schedule text not null,
    command text not null,
    database text not null default current_database(),
    username text not null default current_user,
    active boolean not null default true,
    jobname text unique
);
grant select on cron.job to postgres;
-- A job of the same name is replaced, as the real one does.
create function cron.schedule(job_name text, schedule text, command text) returns bigint
language sql security definer set search_path = pg_catalog as $$
    insert into cron.job (schedule, command, username, jobname)
    values (schedule, command, session_user, job_name)
    on conflict (jobname) do update set schedule = excluded.schedule, command = excluded.command
    returning jobid
$$;
revoke all on function cron.schedule(text, text, text) from public;
grant execute on function cron.schedule(text, text, text) to postgres;
