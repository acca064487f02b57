// "register": A new account (shop or customer) with its owner PIN. Its auth user is made first
// (the auth service's admin API) and goes again when the SQL refuses; the session comes from the
// auth service.
import { serve, sqlFunction } from "../_shared/server_function.ts";
import { createAuthUser, deleteAuthUser, withSession } from "../_shared/sessions.ts";

serve(sqlFunction("register", {
  prepare: async (ctx) => {
    const id = await createAuthUser(ctx);
    return { context: { auth_user_id: id }, undo: () => deleteAuthUser(ctx, id) };
  },
  after: withSession,
}));
