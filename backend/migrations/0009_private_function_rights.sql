-- A per-schema default cannot take back the execute right every new function grants to PUBLIC,
-- so functions made after the stores (the notify check among them) were open to the API roles.
-- Take it back from all of them; the helpers the row rules call keep their explicit grants.
revoke execute on all functions in schema private from public;
