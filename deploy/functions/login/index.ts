// "login": Sign-in with a username and the owner's or the staff PIN; the session comes from the
// auth service, a staff one marked as such.
import { serve, sqlFunction } from "../_shared/server_function.ts";
import { withSession } from "../_shared/sessions.ts";

serve(sqlFunction("login", { after: withSession }));
