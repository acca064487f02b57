-- Who may run the shop's procedures: a shop (its owner or its staff) that is not banned. Answers
-- the shop's id, which is the caller's; kept for every shop procedure.
create function private.shop_caller() returns uuid
language plpgsql stable security definer
set search_path = ''
as $$
begin
    if auth.uid() is null or private.caller_role() is distinct from 'shop' then
        raise exception 'shop_only';
    end if;
    if private.caller_banned() then
        raise exception 'account_banned';
    end if;
    return auth.uid();
end
$$;

revoke execute on function private.shop_caller() from public;
