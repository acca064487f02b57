-- The "notify" server function: one user's notice to another. The sender is the token's user,
-- never a body field; private.notify_refusal decides who may notify whom, with what.

create function functions.notify(body jsonb) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    sender uuid := auth.uid();
    recipient uuid := private.try_uuid(body ->> 'user_id');
    kind text := body ->> 'type';
    title text := coalesce(body ->> 'title', '');
    message text := coalesce(body ->> 'body', '');
    payload jsonb := body -> 'data';
    refusal text;
begin
    if jsonb_typeof(body -> 'user_id') is distinct from 'string' then
        recipient := null;
    end if;
    -- A signed-out caller is refused before the recipient is looked up.
    if sender is null then
        return private.fn_error('unauthorized', 403);
    end if;
    if jsonb_typeof(body -> 'type') is distinct from 'string'
       or (body ? 'title' and jsonb_typeof(body -> 'title') <> 'string')
       or (body ? 'body' and jsonb_typeof(body -> 'body') <> 'string') then
        return private.fn_error('invalid_data', 400);
    end if;
    if recipient is null then
        return private.fn_error('user_not_found', 404);
    end if;
    refusal := private.notify_refusal(sender, recipient, kind, title, message, payload);
    if refusal is null then
        insert into public.notifications (user_id, type, title, body, data, is_read)
        values (recipient, kind, title, message, payload, false);
        return '{}'::jsonb;
    end if;
    if refusal like 'rate_limited:%' then
        return private.fn_error('rate_limited', 429,
                                jsonb_build_object('retry_in', split_part(refusal, ':', 2)::integer));
    end if;
    return case refusal
               when 'user_not_found' then private.fn_error(refusal, 404)
               when 'invalid_data' then private.fn_error(refusal, 400)
               else private.fn_error(refusal, 403)
           end;
end
$$;

revoke execute on function functions.notify(jsonb) from public;
grant execute on function functions.notify(jsonb) to service_role;
