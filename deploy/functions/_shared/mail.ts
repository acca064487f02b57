// The one mail sender: takes the due mails of private.mail_outbox (public.mail_claim, with a lease,
// so that two senders never take the same mail), hands each to the SMTP server of the
// KORVANI_SMTP_* settings and reports the server's answer (public.mail_sent only after the 250
// that follows the data; public.mail_failed otherwise, which schedules the next attempt). Nothing
// of a mail's text, nor the password, is ever logged.
import { type Platform, PlatformError, rpc } from "./server_function.ts";

export interface SmtpSettings {
  host: string;
  port: number;
  // "starttls" (upgrade after connecting, never sent in clear when the server offers none),
  // "tls" (implicit, e.g. port 465), or "none" (a relay on the same machine; no password then).
  security: "starttls" | "tls" | "none";
  user: string;
  password: string;
  // The sender address, optionally with a display name: "Korvani <no-reply@example.com>".
  from: string;
}

export interface OutboxMail {
  id: number;
  lease: string;
  to: string;
  language: string;
  subject: string;
  body: string;
  message_id: string;
}

const env = (name: string) => (Deno.env.get(name) ?? "").trim();

// The settings, or null when no server is configured (mails then stay queued).
export function smtpSettings(): SmtpSettings | null {
  const host = env("KORVANI_SMTP_HOST");
  const from = env("KORVANI_MAIL_FROM");
  if (!host || !from) return null;
  const security = (env("KORVANI_SMTP_SECURITY") || "starttls").toLowerCase();
  if (security !== "starttls" && security !== "tls" && security !== "none") return null;
  const port = Number(env("KORVANI_SMTP_PORT")) ||
    (security === "tls" ? 465 : security === "starttls" ? 587 : 25);
  const user = env("KORVANI_SMTP_USER");
  return { host, port, security, user, password: Deno.env.get("KORVANI_SMTP_PASSWORD") ?? "", from };
}

// ---- The message -------------------------------------------------------------------------------

const utf8 = new TextEncoder();

function base64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

// A header value: as it is when plain printable ASCII, else RFC 2047 encoded words of whole
// characters, each short enough for a 76-character line, folded one per line.
export function encodeHeader(value: string): string {
  if (/^[\x20-\x7e]*$/.test(value) && value.length <= 66) return value;
  const words: string[] = [];
  let chunk = "";
  for (const ch of value) {
    if (utf8.encode(chunk + ch).length > 39) {
      words.push(chunk);
      chunk = "";
    }
    chunk += ch;
  }
  if (chunk) words.push(chunk);
  return words.map((w) => `=?UTF-8?B?${base64(utf8.encode(w))}?=`).join("\r\n ");
}

function addressOf(from: string): string {
  const m = /<([^<>]+)>\s*$/.exec(from);
  return (m ? m[1] : from).trim();
}

function fromHeader(from: string): string {
  const m = /^(.*?)\s*<([^<>]+)>\s*$/.exec(from);
  if (!m || !m[1]) return `<${addressOf(from)}>`;
  return `${encodeHeader(m[1].replace(/^"|"$/g, ""))} <${m[2].trim()}>`;
}

const safeAddress = (a: string) => /^[^\s<>@",;:]+@[^\s<>@",;:]+$/.test(a);

// The whole message, CRLF line ends, plain UTF-8 text in base64 lines.
export function buildMessage(from: string, mail: OutboxMail, date = new Date()): string {
  const domain = addressOf(from).split("@")[1] ?? "localhost";
  const body = base64(utf8.encode(mail.body.replace(/\r\n?/g, "\n").replace(/\n/g, "\r\n")));
  const lines = [
    `Date: ${date.toUTCString().replace(/GMT$/, "+0000")}`,
    `From: ${fromHeader(from)}`,
    `To: <${mail.to}>`,
    `Subject: ${encodeHeader(mail.subject)}`,
    `Message-ID: <${mail.message_id}@${domain}>`,
    "MIME-Version: 1.0",
    "Content-Type: text/plain; charset=UTF-8",
    "Content-Transfer-Encoding: base64",
    `Content-Language: ${mail.language === "fr" ? "fr" : "ar"}`,
    "",
    ...(body.match(/.{1,76}/g) ?? []),
  ];
  return lines.join("\r\n") + "\r\n";
}

// The DATA section: a line starting with a dot gets another, and the lone dot ends it.
export function dotStuffed(message: string): string {
  return message.replace(/(^|\r\n)\./g, "$1..") + ".\r\n";
}

// ---- SMTP --------------------------------------------------------------------------------------

// The server answered with a refusal (4xx/5xx), or could not be reached or understood: `answer`
// is what goes to the outbox row. `session` false = the connection is still usable.
class SmtpFailure extends Error {
  constructor(readonly answer: string, readonly session: boolean) {
    super(answer);
  }
}

interface Reply {
  code: number;
  lines: string[];
}

// A failure of the connection itself (refused, TLS): its kind and the runtime's words about it.
const errorText = (e: unknown) => `${(e as Error).name}: ${(e as Error).message}`.slice(0, 300);
const replyText = (r: Reply) => `${r.code} ${r.lines.join(" ")}`.trim();
const kStepMs = 30_000;

class SmtpSession {
  private buffer = new Uint8Array(0);
  private secure: boolean;
  private extensions: string[] = [];

  private constructor(private conn: Deno.Conn, secure: boolean, private settings: SmtpSettings) {
    this.secure = secure;
  }

  static async open(s: SmtpSettings): Promise<SmtpSession> {
    let conn: Deno.Conn;
    try {
      conn = s.security === "tls"
        ? await Deno.connectTls({ hostname: s.host, port: s.port })
        : await Deno.connect({ hostname: s.host, port: s.port });
    } catch (e) {
      throw new SmtpFailure(`no connection to ${s.host}:${s.port} (${errorText(e)})`, true);
    }
    const session = new SmtpSession(conn, s.security === "tls", s);
    try {
      await session.expect(await session.reply(), 220);
      await session.hello();
      if (s.security === "starttls") {
        if (!session.extensions.includes("STARTTLS")) {
          throw new SmtpFailure("the server offers no STARTTLS", true);
        }
        await session.expect(await session.command("STARTTLS"), 220);
        session.conn = await Deno.startTls(conn as Deno.TcpConn, { hostname: s.host });
        session.buffer = new Uint8Array(0);
        session.secure = true;
        await session.hello();
      }
      if (s.user) await session.login();
      return session;
    } catch (e) {
      session.close();
      throw e instanceof SmtpFailure ? new SmtpFailure(e.answer, true) : new SmtpFailure(errorText(e), true);
    }
  }

  private async hello() {
    const domain = addressOf(this.settings.from).split("@")[1] || "localhost";
    const r = await this.command(`EHLO ${domain}`);
    this.expect(r, 250);
    this.extensions = r.lines.slice(1).map((l) => l.toUpperCase());
  }

  private async login() {
    const s = this.settings;
    if (!this.secure) throw new SmtpFailure("no password is sent without TLS", true);
    const auth = this.extensions.find((l) => l.startsWith("AUTH")) ?? "AUTH PLAIN";
    if (/\bPLAIN\b/.test(auth) || !/\bLOGIN\b/.test(auth)) {
      const plain = base64(utf8.encode(`\0${s.user}\0${s.password}`));
      this.expect(await this.command(`AUTH PLAIN ${plain}`), 235);
      return;
    }
    this.expect(await this.command("AUTH LOGIN"), 334);
    this.expect(await this.command(base64(utf8.encode(s.user))), 334);
    this.expect(await this.command(base64(utf8.encode(s.password))), 235);
  }

  expect(r: Reply, code: number) {
    if (r.code !== code) throw new SmtpFailure(replyText(r), false);
  }

  async send(mail: OutboxMail, message: string) {
    this.expect(await this.command(`MAIL FROM:<${addressOf(this.settings.from)}>`), 250);
    const rcpt = await this.command(`RCPT TO:<${mail.to}>`);
    if (rcpt.code !== 250 && rcpt.code !== 251) throw new SmtpFailure(replyText(rcpt), false);
    this.expect(await this.command("DATA"), 354);
    await this.write(dotStuffed(message));
    this.expect(await this.reply(), 250);
  }

  async reset() {
    this.expect(await this.command("RSET"), 250);
  }

  async quit() {
    try {
      await this.command("QUIT");
    } catch {
      // Delivered already; the goodbye does not matter.
    }
    this.close();
  }

  close() {
    try {
      this.conn.close();
    } catch {
      // Closed already.
    }
  }

  async command(line: string): Promise<Reply> {
    await this.write(line + "\r\n");
    return await this.reply();
  }

  private async write(text: string) {
    let bytes = utf8.encode(text);
    while (bytes.length) {
      const n = await this.bounded(this.conn.write(bytes));
      bytes = bytes.subarray(n);
    }
  }

  private async bounded<T>(step: Promise<T>): Promise<T> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const late = new Promise<never>((_, reject) => {
      timer = setTimeout(() => {
        this.close();
        reject(new SmtpFailure("the server did not answer in time", true));
      }, kStepMs);
    });
    try {
      return await Promise.race([step, late]);
    } finally {
      clearTimeout(timer);
    }
  }

  private async line(): Promise<string> {
    for (;;) {
      const end = this.buffer.indexOf(10);
      if (end >= 0) {
        const text = new TextDecoder().decode(this.buffer.subarray(0, end)).replace(/\r$/, "");
        this.buffer = this.buffer.slice(end + 1);
        return text;
      }
      if (this.buffer.length > 8192) throw new SmtpFailure("the server's answer is too long", true);
      const chunk = new Uint8Array(4096);
      const n = await this.bounded(this.conn.read(chunk));
      if (n === null) throw new SmtpFailure("the server closed the connection", true);
      const joined = new Uint8Array(this.buffer.length + n);
      joined.set(this.buffer);
      joined.set(chunk.subarray(0, n), this.buffer.length);
      this.buffer = joined;
    }
  }

  async reply(): Promise<Reply> {
    const lines: string[] = [];
    for (;;) {
      const l = await this.line();
      const m = /^(\d{3})([ -]?)(.*)$/.exec(l);
      if (!m) throw new SmtpFailure("the server's answer is not SMTP", true);
      lines.push(m[3]);
      if (m[2] !== "-") return { code: Number(m[1]), lines };
    }
  }
}

// ---- The outbox --------------------------------------------------------------------------------

// Delivers every due mail, a few at a time; answers how many went and how many were refused.
export async function deliverOutbox(
  p: Platform,
  s: SmtpSettings,
): Promise<{ sent: number; failed: number }> {
  const outcome = { sent: 0, failed: 0 };
  // Bounded: a mail that fails is not due again before its next attempt.
  for (let round = 0; round < 50; ++round) {
    const mails = await rpc(p, "mail_claim", { p_limit: 5 }) as OutboxMail[];
    if (!Array.isArray(mails) || mails.length === 0) break;
    let session: SmtpSession | null = null;
    // The server could not be reached or refused the session: the rest of the batch fails alike.
    let unreachable: SmtpFailure | null = null;
    try {
      for (const mail of mails) {
        let opening = false;
        try {
          if (unreachable) throw unreachable;
          if (!safeAddress(mail.to)) throw new SmtpFailure("the address cannot be written in a mail", false);
          if (!session) {
            opening = true;
            session = await SmtpSession.open(s);
            opening = false;
          }
          await session.send(mail, buildMessage(s.from, mail));
          await rpc(p, "mail_sent", { p_id: mail.id, p_lease: mail.lease });
          outcome.sent++;
        } catch (e) {
          if (e instanceof PlatformError) throw e;
          const failure = e instanceof SmtpFailure ? e : new SmtpFailure(errorText(e), true);
          console.error(`send-mail: mail ${mail.id} not delivered: ${failure.answer}`);
          await rpc(p, "mail_failed", { p_id: mail.id, p_lease: mail.lease, p_answer: failure.answer });
          outcome.failed++;
          if (opening) unreachable = failure;
          if (failure.session) {
            session?.close();
            session = null;
          } else if (session) {
            const open: SmtpSession = session;
            await open.reset().catch(() => {
              open.close();
              session = null;
            });
          }
        }
      }
      await session?.quit();
    } finally {
      session?.close();
    }
  }
  return outcome;
}

// After a function wrote a mail: delivers it now, the answer not waiting (on the platform the
// runtime is asked to let it finish).
export function deliverSoon(p: Platform): void {
  const s = smtpSettings();
  if (!s) return;
  const work = deliverOutbox(p, s).then(
    () => {},
    (e) => console.error(`send-mail: ${(e as Error).message}`),
  );
  (globalThis as { EdgeRuntime?: { waitUntil(p: Promise<unknown>): void } }).EdgeRuntime?.waitUntil(work);
}

