-- A scheduled deletion is the owner's decision: only the owner's own session withdraws it. A staff
-- session could not ask for it and now cannot undo it either (the app's staff sign-in no longer
-- tries).

create or replace function public.cancel_account_deletion() returns boolean
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    if auth.uid() is null then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    if private.is_staff_session() then
        raise exception 'unauthorized' using errcode = 'KR001';
    end if;
    delete from private.account_deletions where user_id = auth.uid();
    return found;
end
$$;
