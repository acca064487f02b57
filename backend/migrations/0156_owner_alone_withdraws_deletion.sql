-- A scheduled deletion is withdrawn by its owner alone: new debt the owner takes on is using the
-- account, as signing in is; a debt written by anyone else (the shop at its counter) leaves the
-- schedule, and the purge waits while the account owes.
CREATE OR REPLACE FUNCTION private.withdraw_deletion_on_debt()
 RETURNS trigger
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO ''
AS $function$
begin
    if new.amount > 0 and new.customer_id = auth.uid() then
        delete from private.account_deletions where user_id = new.customer_id;
    end if;
    return null;
end
$function$;
