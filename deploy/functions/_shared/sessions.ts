// Sessions come from the auth service: the SQL function names the account ("session": {"user_id",
// "mode"}) and the session is opened with the auth service's password grant. Each account's
// password there is derived from its id with the server's secret (KORVANI_SESSION_SECRET), so it
// is stored nowhere and known to no client. A staff session is marked by its id, and the
// access-token hook (public.custom_access_token_hook) puts the mark into each of its tokens.
import { call, type Context, type Json, type Outcome, PlatformError, serviceHeaders } from "./server_function.ts";

export function accountEmail(userId: string): string {
  return `${userId}@accounts.korvani.invalid`;
}

export async function accountPassword(userId: string): Promise<string> {
  const secret = Deno.env.get("KORVANI_SESSION_SECRET") ?? "";
  if (!secret) throw new PlatformError(500, "KORVANI_SESSION_SECRET is not set");
  const key = await crypto.subtle.importKey(
    "raw",
    new TextEncoder().encode(secret),
    { name: "HMAC", hash: "SHA-256" },
    false,
    ["sign"],
  );
  const mac = new Uint8Array(await crypto.subtle.sign("HMAC", key, new TextEncoder().encode(userId)));
  return Array.from(mac, (b) => b.toString(16).padStart(2, "0")).join("");
}

async function checked(r: Response, what: string): Promise<Json> {
  const text = await r.text();
  if (r.status >= 500) throw new PlatformError(503, `${what}: ${r.status} ${text}`);
  if (!r.ok) throw new PlatformError(500, `${what}: ${r.status} ${text}`);
  return text ? JSON.parse(text) : {};
}

// Makes the auth user a registration needs; answers its id.
export async function createAuthUser(ctx: Context): Promise<string> {
  const id = crypto.randomUUID();
  const r = await call(`${ctx.platform.url}/auth/v1/admin/users`, {
    method: "POST",
    headers: serviceHeaders(ctx.platform),
    body: JSON.stringify({
      id,
      email: accountEmail(id),
      password: await accountPassword(id),
      email_confirm: true,
    }),
  });
  const user = await checked(r, "admin user creation");
  const made = typeof user.id === "string" ? user.id : "";
  if (!made) throw new PlatformError(500, "admin user creation answered no id");
  // An auth service that picks the id itself gets the password of that id.
  if (made !== id) await setAccountPassword(ctx, made);
  return made;
}

export async function deleteAuthUser(ctx: Context, id: string): Promise<void> {
  const r = await call(`${ctx.platform.url}/auth/v1/admin/users/${id}`, {
    method: "DELETE",
    headers: serviceHeaders(ctx.platform),
  });
  await checked(r, "admin user deletion");
}

async function setAccountPassword(ctx: Context, userId: string): Promise<void> {
  const r = await call(`${ctx.platform.url}/auth/v1/admin/users/${userId}`, {
    method: "PUT",
    headers: serviceHeaders(ctx.platform),
    body: JSON.stringify({
      email: accountEmail(userId),
      password: await accountPassword(userId),
      email_confirm: true,
    }),
  });
  await checked(r, "admin user update");
}

async function passwordGrant(ctx: Context, userId: string): Promise<Response> {
  const key = ctx.platform.publishableKey || ctx.platform.serviceKey;
  return await call(`${ctx.platform.url}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { apikey: key, Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
    body: JSON.stringify({ email: accountEmail(userId), password: await accountPassword(userId) }),
  });
}

function sessionIdOf(accessToken: string): string {
  const b64 = (accessToken.split(".")[1] ?? "").replace(/-/g, "+").replace(/_/g, "/");
  const claims = JSON.parse(atob(b64 + "=".repeat((4 - (b64.length % 4)) % 4)));
  return typeof claims.session_id === "string" ? claims.session_id : "";
}

// Opens the session the SQL named; answers its refresh token (its first access token is not
// handed out: the client refreshes, and from then on the hook sees the mark).
export async function openSession(ctx: Context, session: Json): Promise<string> {
  const userId = String(session.user_id ?? "");
  let r = await passwordGrant(ctx, userId);
  if (r.status === 400) {
    // An account made without its auth password (before sessions came from the auth service, or
    // by hand): it gets it now.
    await r.body?.cancel();
    await setAccountPassword(ctx, userId);
    r = await passwordGrant(ctx, userId);
  }
  const opened = await checked(r, "password grant");
  const refreshToken = String(opened.refresh_token ?? "");
  if (session.mode === "staff") {
    const mark = await call(`${ctx.platform.url}/rest/v1/rpc/mark_staff_session`, {
      method: "POST",
      headers: serviceHeaders(ctx.platform),
      body: JSON.stringify({ p_session_id: sessionIdOf(String(opened.access_token ?? "")), p_user_id: userId }),
    });
    await checked(mark, "staff mark");
  }
  return refreshToken;
}

// Completes a success that names a session: the session's refresh token in its place.
export async function withSession(outcome: Outcome, ctx: Context): Promise<Outcome> {
  const session = outcome.body.session;
  if (!session || typeof session !== "object") return outcome;
  const body = { ...outcome.body };
  delete body.session;
  body.refresh_token = await openSession(ctx, session as Json);
  return { status: outcome.status, body };
}
