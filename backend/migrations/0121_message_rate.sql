-- Messages have a rate no person typing reaches. Only images were held (10 a day); one POST of
-- 200 texts of 1,000 characters stored all 200, each a live change on the other side.
--
-- - A sender's messages to one conversation (texts and images alike): at most 30 in a minute and
--   500 in 24 hours, refused past that with rate_limited, as images are past their 10 a day.
-- - One request writes one message: a client's insert of several rows is refused (invalid_data).
-- Each count runs under a lock of the sender and conversation, so messages sent at once count
-- the ones before.

CREATE OR REPLACE FUNCTION private.messages_guard()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    sent_minute integer;
    sent_day integer;
    images_day integer;
begin
    if not private.is_api_caller() then
        return new;
    end if;
    if exists (select 1 from public.conversation_blocks b
               where b.shop_id = new.shop_id and b.customer_id = new.customer_id
                 and (b.blocked_until is null or b.blocked_until > now())) then
        raise exception 'conversation_blocked' using errcode = 'KR001';
    end if;
    perform pg_advisory_xact_lock(hashtextextended(
        'messages:' || new.shop_id || ':' || new.customer_id || ':' || new.sender_id, 0));
    select count(*) filter (where m.created_at > now() - interval '1 minute'),
           count(*),
           count(*) filter (where nullif(m.image_url, '') is not null)
      into sent_minute, sent_day, images_day
      from public.messages m
     where m.shop_id = new.shop_id and m.customer_id = new.customer_id
       and m.sender_id = new.sender_id and m.created_at > now() - interval '24 hours';
    if sent_minute >= 30 or sent_day >= 500
       or (nullif(new.image_url, '') is not null and images_day >= 10) then
        raise exception 'rate_limited' using errcode = 'KR001';
    end if;
    new.created_at := now();
    new.delivered_at := null;
    return new;
end
$function$;

create function private.messages_one_per_request() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if private.is_api_caller() and (select count(*) from written) > 1 then
        raise exception 'invalid_data' using errcode = 'KR001';
    end if;
    return null;
end
$$;
create trigger messages_one_per_request after insert on public.messages
    referencing new table as written
    for each statement execute function private.messages_one_per_request();

revoke execute on function private.messages_one_per_request() from public;
