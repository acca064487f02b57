// "verify-email-otp": The e-mailed code checked: the address verified, or the PIN reset (which
// signs the account in, with a session from the auth service).
import { serve, sqlFunction } from "../_shared/server_function.ts";
import { withSession } from "../_shared/sessions.ts";

serve(sqlFunction("verify-email-otp", { after: withSession }));
