-- The hourly upkeep (account purge, lapsed receipt waits, old request keys): where the database
-- has a scheduler (pg_cron, enabled on a hosted project), the database runs it itself. The local
-- gateway runs the same function on its own timer, and a database without a scheduler is left
-- as it is.
do $$
begin
    if to_regprocedure('cron.schedule(text,text,text)') is not null then
        perform cron.schedule('korvani-hourly-upkeep', '0 * * * *', 'select private.purge_deleted_accounts()');
    end if;
end
$$;
