-- The service key writes the tables it is granted. Server-side code and administration use that
-- key (the `service_role`, which passes the row rules), but since 0009 took every private function
-- back from PUBLIC, its writes stopped in the tables' triggers and defaults: the field forms, the
-- guards and the ban checks call private helpers (is_api_caller first) that only the API roles
-- could run, so `from('users').insert(...)` with the service key answered 42501 "permission denied
-- for function is_api_caller", and a shop row could not take its invitation code.
--
-- The service role may run every private helper the API roles may run (each answers for the
-- caller of a session, which a service call has none of, so the guards let it through) and the
-- helper that makes a shop's invitation code. The two read views of the shop are for reading: the
-- service role loses the writes their default grants gave it.

do $$
declare
    f regprocedure;
begin
    for f in select p.oid::regprocedure
               from pg_proc p
              where p.pronamespace = 'private'::regnamespace
                and (has_function_privilege('authenticated', p.oid, 'execute')
                     or has_function_privilege('anon', p.oid, 'execute'))
    loop
        execute format('grant execute on function %s to service_role', f);
    end loop;
end
$$;
grant execute on function private.new_invite_code() to service_role;

revoke insert, update, delete, truncate on public.shop_products, public.shop_order_profits from service_role;
