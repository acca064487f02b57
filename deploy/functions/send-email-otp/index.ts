// "send-email-otp": A code by e-mail: to verify the account's address, or to reset a forgotten PIN.
import { serve, sqlFunction } from "../_shared/server_function.ts";

serve(sqlFunction("send-email-otp"));
