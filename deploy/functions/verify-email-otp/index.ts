// "verify-email-otp": The e-mailed code checked: the address verified, or the PIN reset.
import { serve, sqlFunction } from "../_shared/server_function.ts";

serve(sqlFunction("verify-email-otp"));
