-- One entry through which the hosted platform's edge functions run the server functions: an edge
-- function calls it over the REST API with the service key, naming the function, the request
-- body, the caller's token claims (already checked by the auth service) and the request headers
-- (the client's address among them, for the throttles), and what the server itself adds (the
-- auth user it made for a registration). The function then runs as it does behind the local
-- gateway: auth.uid() is the caller, and a refusal comes back as {"error", "status"}.

create function public.run_server_function(p_name text, p_body jsonb, p_claims jsonb default '{}',
                                           p_headers jsonb default '{}', p_context jsonb default '{}')
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    proc text := replace(coalesce(p_name, ''), '-', '_');
    answer jsonb;
begin
    if proc !~ '^[a-z][a-z0-9_]{0,62}$'
       or not exists (select 1 from pg_proc p join pg_namespace n on n.oid = p.pronamespace
                       where n.nspname = 'functions' and p.proname = proc) then
        return private.fn_error('not_found', 404);
    end if;
    p_claims := case when jsonb_typeof(p_claims) = 'object' then p_claims else '{}' end;
    perform set_config('request.jwt.claims', p_claims::text, true);
    -- The older per-claim settings, which the platform's auth.uid(), auth.role() and auth.jwt()
    -- read first when set.
    perform set_config('request.jwt.claim', p_claims::text, true);
    perform set_config('request.jwt.claim.sub', coalesce(p_claims ->> 'sub', ''), true);
    perform set_config('request.jwt.claim.role', coalesce(p_claims ->> 'role', ''), true);
    perform set_config('request.headers',
                       case when jsonb_typeof(p_headers) = 'object' then p_headers else '{}' end::text, true);
    perform set_config('korvani.server_context',
                       case when jsonb_typeof(p_context) = 'object' then p_context else '{}' end::text, true);
    execute format('select functions.%I($1)', proc)
       into answer
      using case when jsonb_typeof(p_body) = 'object' then p_body else '{}' end;
    return answer;
end
$$;

revoke execute on function public.run_server_function(text, jsonb, jsonb, jsonb, jsonb) from public, anon, authenticated;
grant execute on function public.run_server_function(text, jsonb, jsonb, jsonb, jsonb) to service_role;

-- What the server added to the request (never the client: only the entry above and the gateway's
-- own function runner set it).
create function private.server_context() returns jsonb
language sql stable
set search_path = ''
as $$
    select coalesce(nullif(current_setting('korvani.server_context', true), ''), '{}')::jsonb;
$$;

revoke execute on function private.server_context() from public;
