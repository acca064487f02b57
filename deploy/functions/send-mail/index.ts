// "send-mail": delivers the due mails of the outbox through the configured SMTP server. Only the
// service key may call it: the local gateway does on each new mail and on its timer, a hosted
// project on its schedule. Answers {"sent", "failed"}, or {"configured": false} without a server.
import { deliverOutbox, smtpSettings } from "../_shared/mail.ts";
import { answer, fromService, platform, PlatformError, refusal, serve, unavailable } from "../_shared/server_function.ts";

serve(async (request) => {
  const p = platform();
  await request.text();
  if (!fromService(request, p)) return refusal(401, "unauthorized");
  const settings = smtpSettings();
  if (!settings) return answer(200, { configured: false, sent: 0, failed: 0 });
  try {
    return answer(200, { configured: true, ...await deliverOutbox(p, settings) });
  } catch (e) {
    if (e instanceof PlatformError && e.status === 503) return unavailable();
    console.error(`send-mail: ${(e as Error).message}`);
    return refusal(500, "internal_error");
  }
});
