// "send-email-otp": A code by e-mail: to verify the account's address, or to reset a forgotten PIN.
// The mail the SQL queued is delivered at once when a mail server is configured.
import { deliverSoon } from "../_shared/mail.ts";
import { serve, sqlFunction } from "../_shared/server_function.ts";

serve(sqlFunction("send-email-otp", {
  after: (outcome, ctx) => {
    deliverSoon(ctx.platform);
    return Promise.resolve(outcome);
  },
}));
