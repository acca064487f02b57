-- A message refused past its rate says when the sender may write again. The refusal carried no
-- wait, so the chat could only say "too many tries" and leave the sender guessing, for a minute
-- or for a day.
--
-- rate_limited now carries, as its detail, the whole seconds (at least 1) until the limits that
-- refused the message all let one more through: the oldest of the last 30 of the minute leaving
-- it, the oldest of the last 500 of the day, and for an image the oldest of the last 10 images.

CREATE OR REPLACE FUNCTION private.messages_guard()
 RETURNS trigger
 LANGUAGE plpgsql
 SET search_path TO ''
AS $function$
declare
    sent_minute integer;
    sent_day integer;
    images_day integer;
    free_at timestamptz;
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
        free_at := now();
        if sent_minute >= 30 then
            free_at := greatest(free_at, (
                select m.created_at + interval '1 minute' from public.messages m
                 where m.shop_id = new.shop_id and m.customer_id = new.customer_id
                   and m.sender_id = new.sender_id and m.created_at > now() - interval '1 minute'
                 order by m.created_at desc offset 29 limit 1));
        end if;
        if sent_day >= 500 then
            free_at := greatest(free_at, (
                select m.created_at + interval '24 hours' from public.messages m
                 where m.shop_id = new.shop_id and m.customer_id = new.customer_id
                   and m.sender_id = new.sender_id and m.created_at > now() - interval '24 hours'
                 order by m.created_at desc offset 499 limit 1));
        end if;
        if nullif(new.image_url, '') is not null and images_day >= 10 then
            free_at := greatest(free_at, (
                select m.created_at + interval '24 hours' from public.messages m
                 where m.shop_id = new.shop_id and m.customer_id = new.customer_id
                   and m.sender_id = new.sender_id and m.created_at > now() - interval '24 hours'
                   and nullif(m.image_url, '') is not null
                 order by m.created_at desc offset 9 limit 1));
        end if;
        raise exception 'rate_limited' using errcode = 'KR001',
            detail = greatest(1, ceil(extract(epoch from free_at - now())))::integer::text;
    end if;
    new.created_at := now();
    new.delivered_at := null;
    return new;
end
$function$;
