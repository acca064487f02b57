-- Delivery of private.mail_outbox through an SMTP server. A sender (deploy/functions/send-mail,
-- run by the local gateway or on a hosted project) claims due mails with a lease, hands each to
-- the server and reports the server's answer: a mail is "sent" only once the server accepted it;
-- a refusal or an unreachable server is tried again later, five attempts in all, then "failed"
-- with the server's last answer. A mail carrying a code is "expired" instead of being sent after
-- the code's end, or once a newer code replaced it. Without a configured server mails stay
-- "queued", as before.

alter table private.mail_outbox
    add column status          text not null default 'queued'
                               check (status in ('queued', 'sent', 'failed', 'expired')),
    add column attempts        integer not null default 0,
    add column next_attempt_at timestamptz not null default now(),
    add column lease           uuid,
    add column leased_until    timestamptz,
    add column sent_at         timestamptz,
    add column last_error      text,
    add column expires_at      timestamptz,
    add column message_id      uuid not null default gen_random_uuid();

-- Codes queued before delivery existed live ten minutes from their mail.
update private.mail_outbox set expires_at = created_at + interval '10 minutes'
 where purpose in ('verify', 'reset');

create index mail_outbox_due_idx on private.mail_outbox (next_attempt_at, id) where status = 'queued';

-- A code's mail ends with the code; an older mail of the same code purpose carries a code that
-- no longer works.
create function private.mail_outbox_code_life() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    select c.expires_at into new.expires_at
      from private.email_codes c
     where c.user_id = new.user_id and c.purpose = new.purpose and c.consumed_at is null;
    if found then
        update private.mail_outbox
           set status = 'expired', last_error = 'replaced by a newer code', lease = null, leased_until = null
         where user_id = new.user_id and purpose = new.purpose and status = 'queued'
           and (leased_until is null or leased_until <= now());
    end if;
    return new;
end
$$;

create trigger mail_outbox_code_life before insert on private.mail_outbox
for each row execute function private.mail_outbox_code_life();

-- Wakes a sender that listens (the local gateway); nothing listens on a hosted project.
create function private.mail_outbox_wake() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    perform pg_notify('korvani_mail', '');
    return null;
end
$$;

create trigger mail_outbox_wake after insert on private.mail_outbox
for each statement execute function private.mail_outbox_wake();

-- Takes up to p_limit due mails for one sender for p_lease_seconds: rows another sender holds are
-- skipped, never waited for. Answers [{id, lease, to, language, subject, body, message_id}].
create function public.mail_claim(p_limit integer default 10, p_lease_seconds integer default 120)
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    taken uuid := gen_random_uuid();
    claimed jsonb;
begin
    update private.mail_outbox
       set status = 'expired', last_error = 'the code ended before delivery'
     where status = 'queued' and expires_at <= now() and (leased_until is null or leased_until <= now());
    with due as (
        select m.id
          from private.mail_outbox m
         where m.status = 'queued' and m.next_attempt_at <= now()
           and (m.leased_until is null or m.leased_until <= now())
         order by m.next_attempt_at, m.id
         limit greatest(1, least(coalesce(p_limit, 10), 100))
           for update skip locked
    ), held as (
        update private.mail_outbox m
           set lease = taken,
               leased_until = now() + make_interval(
                   secs => greatest(30, least(coalesce(p_lease_seconds, 120), 600)))
          from due
         where m.id = due.id
        returning m.id, m.to_address, m.language, m.subject, m.body, m.message_id
    )
    select coalesce(jsonb_agg(jsonb_build_object('id', h.id, 'lease', taken, 'to', h.to_address,
                                                 'language', h.language, 'subject', h.subject,
                                                 'body', h.body, 'message_id', h.message_id)
                              order by h.id), '[]')
      into claimed
      from held h;
    return claimed;
end
$$;

-- The server accepted the mail (250 after its data). False when the lease was lost meanwhile.
create function public.mail_sent(p_id bigint, p_lease uuid) returns boolean
language sql volatile security definer
set search_path = ''
as $$
    with done as (
        update private.mail_outbox
           set status = 'sent', sent_at = now(), attempts = attempts + 1, last_error = null,
               lease = null, leased_until = null
         where id = p_id and lease = p_lease and status = 'queued'
        returning 1
    )
    select exists (select 1 from done);
$$;

-- The server refused the mail or could not be reached: tried again after 1, 2, 4 then 8 minutes,
-- "failed" after the fifth attempt. Answers the mail's status, null when the lease was lost.
create function public.mail_failed(p_id bigint, p_lease uuid, p_answer text) returns text
language sql volatile security definer
set search_path = ''
as $$
    update private.mail_outbox
       set attempts = attempts + 1,
           status = case when attempts + 1 >= 5 then 'failed' else 'queued' end,
           next_attempt_at = now() + interval '1 minute' * power(2, attempts),
           last_error = left(coalesce(nullif(btrim(p_answer), ''), 'no answer'), 500),
           lease = null, leased_until = null
     where id = p_id and lease = p_lease and status = 'queued'
    returning status;
$$;

revoke execute on function public.mail_claim(integer, integer), public.mail_sent(bigint, uuid),
    public.mail_failed(bigint, uuid, text) from public, anon, authenticated;
grant execute on function public.mail_claim(integer, integer), public.mail_sent(bigint, uuid),
    public.mail_failed(bigint, uuid, text) to service_role;
revoke execute on function private.mail_outbox_code_life(), private.mail_outbox_wake() from public;
