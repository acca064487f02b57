// What every edge function shares: each is a thin door onto the SQL server function of its name,
// run through public.run_server_function with the service key, so that a rule lives only in SQL.
// Answers are those of the local gateway's own functions: a JSON object with status < 400, or
// status >= 400 with {"error": <code>, ...}.

export type Json = Record<string, unknown>;
export type Handler = (request: Request) => Promise<Response>;

export interface Platform {
  url: string;
  serviceKey: string;
  publishableKey: string;
}

function env(name: string): string {
  return Deno.env.get(name) ?? "";
}

// The new key settings are JSON dictionaries of named keys; the legacy ones a single key.
function firstKey(dictionary: string): string {
  if (!dictionary) return "";
  try {
    const keys = JSON.parse(dictionary) as Record<string, string>;
    return keys.default ?? Object.values(keys)[0] ?? "";
  } catch {
    return "";
  }
}

export function platform(): Platform {
  return {
    url: env("SUPABASE_URL").replace(/\/+$/, ""),
    serviceKey: firstKey(env("SUPABASE_SECRET_KEYS")) || env("SUPABASE_SERVICE_ROLE_KEY"),
    publishableKey: firstKey(env("SUPABASE_PUBLISHABLE_KEYS")) || env("SUPABASE_ANON_KEY"),
  };
}

export function answer(status: number, body: Json, headers: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { "Content-Type": "application/json; charset=utf-8", ...headers },
  });
}

export function refusal(status: number, code: string, extra: Json = {}): Response {
  return answer(status, { ...extra, error: code }, status === 503 ? { "Retry-After": "1" } : {});
}

export const unavailable = () => refusal(503, "service_unavailable");

// Raised when a platform service cannot be reached or fails; answered 503 or 500.
export class PlatformError extends Error {
  constructor(readonly status: number, message: string) {
    super(message);
  }
}

export function serviceHeaders(p: Platform): Record<string, string> {
  return {
    apikey: p.serviceKey,
    Authorization: `Bearer ${p.serviceKey}`,
    "Content-Type": "application/json",
    Accept: "application/json",
  };
}

export async function call(url: string, init: RequestInit): Promise<Response> {
  try {
    return await fetch(url, init);
  } catch (e) {
    throw new PlatformError(503, `unreachable: ${url}: ${e}`);
  }
}

// Runs a procedure over the REST API as the service; a refusal or an unreachable database is a
// PlatformError (503 when the database is unavailable).
export async function rpc(p: Platform, name: string, args: Json): Promise<unknown> {
  const r = await call(`${p.url}/rest/v1/rpc/${name}`, {
    method: "POST",
    headers: serviceHeaders(p),
    body: JSON.stringify(args),
  });
  const text = await r.text();
  if (!r.ok) throw new PlatformError(r.status >= 500 ? 503 : 500, `${name} answered ${r.status}`);
  return text ? JSON.parse(text) : null;
}

// Constant time, so that the key cannot be guessed a character at a time.
function sameText(a: string, b: string): boolean {
  const encoder = new TextEncoder();
  const x = encoder.encode(a), y = encoder.encode(b);
  let diff = x.length ^ y.length;
  for (let i = 0; i < Math.max(x.length, y.length); ++i) diff |= (x[i] ?? 0) ^ (y[i] ?? 0);
  return diff === 0 && b.length > 0;
}

// Every service key of the project: each of its secret keys, and the legacy one.
function serviceKeys(p: Platform): string[] {
  let secrets: string[] = [];
  try {
    secrets = Object.values(JSON.parse(env("SUPABASE_SECRET_KEYS") || "{}") as Record<string, string>);
  } catch {
    secrets = [];
  }
  return [p.serviceKey, ...secrets, env("SUPABASE_SERVICE_ROLE_KEY")].filter((k) => typeof k === "string" && k);
}

// Whether the request carries a service key (the gateway, or the project's schedule, whichever of
// the project's service keys it was given): the functions only the server runs answer nobody else.
export function fromService(request: Request, p: Platform): boolean {
  const bearer = /^Bearer\s+(.+)$/i.exec(request.headers.get("authorization") ?? "")?.[1]?.trim() ?? "";
  const apikey = request.headers.get("apikey") ?? "";
  let found = false;
  for (const key of serviceKeys(p)) found = sameText(apikey, key) || sameText(bearer, key) || found;
  return found;
}

function claimsOf(token: string): Json | null {
  const parts = token.split(".");
  if (parts.length !== 3) return null;
  try {
    const b64 = parts[1].replace(/-/g, "+").replace(/_/g, "/");
    const text = new TextDecoder().decode(
      Uint8Array.from(atob(b64 + "=".repeat((4 - (b64.length % 4)) % 4)), (c) => c.charCodeAt(0)),
    );
    const claims = JSON.parse(text);
    return claims && typeof claims === "object" && !Array.isArray(claims) ? claims : null;
  } catch {
    return null;
  }
}

const invalidJwt = () => answer(401, { code: 401, message: "Invalid JWT" });

// The caller's token claims: none for a key alone; a user's token is checked by the auth service
// (signature, expiry and a live session) before its claims are believed.
async function caller(request: Request, p: Platform): Promise<Json | Response> {
  const match = /^Bearer\s+(.+)$/i.exec(request.headers.get("authorization") ?? "");
  if (!match) return {};
  const token = match[1].trim();
  const apikey = request.headers.get("apikey") ?? "";
  if (token === apikey || token.startsWith("sb_")) return {};
  const claims = claimsOf(token);
  if (!claims) return invalidJwt();
  const r = await call(`${p.url}/auth/v1/user`, {
    headers: { apikey: apikey || p.publishableKey, Authorization: `Bearer ${token}` },
  });
  if (r.status >= 500) throw new PlatformError(503, `auth answered ${r.status}`);
  if (r.status !== 200) {
    await r.body?.cancel();
    return invalidJwt();
  }
  const user = await r.json() as Json;
  if (user.id !== claims.sub) return invalidJwt();
  return claims;
}

function headersOf(request: Request): Json {
  const out: Json = {};
  request.headers.forEach((value, name) => {
    out[name.toLowerCase()] = value;
  });
  return out;
}

export interface Context {
  request: Request;
  platform: Platform;
  claims: Json;
  body: Json;
  // What the server adds to the request for the SQL (never the client).
  context: Json;
}

// What the SQL answered, as a status and a body.
export interface Outcome {
  status: number;
  body: Json;
}

// Runs the SQL server function `name` for the request; refusals raised in SQL become answers as
// the gateway gives them.
export async function runSql(name: string, ctx: Context): Promise<Outcome> {
  const r = await call(`${ctx.platform.url}/rest/v1/rpc/run_server_function`, {
    method: "POST",
    headers: serviceHeaders(ctx.platform),
    body: JSON.stringify({
      p_name: name,
      p_body: ctx.body,
      p_claims: ctx.claims,
      p_headers: headersOf(ctx.request),
      p_context: ctx.context,
    }),
  });
  const text = await r.text();
  let data: unknown = null;
  try {
    data = text ? JSON.parse(text) : null;
  } catch {
    data = null;
  }
  if (r.ok) {
    const out = data && typeof data === "object" && !Array.isArray(data) ? { ...(data as Json) } : {};
    if ("error" in out) {
      const status = typeof out.status === "number" ? out.status : 400;
      delete out.status;
      return { status: status >= 400 ? status : 400, body: out };
    }
    return { status: 200, body: out };
  }
  const error = (data ?? {}) as Json;
  const code = typeof error.code === "string" ? error.code : "";
  const message = typeof error.message === "string" ? error.message : "";
  // A refusal (state KR001) or any other raise answers its message as the error code.
  if (code === "KR001" || code === "P0001") return { status: 400, body: { error: message } };
  if (r.status === 503 || r.status === 504) throw new PlatformError(503, `database unavailable (${code})`);
  if (code === "42501") return { status: 403, body: { error: "forbidden" } };
  if (code.startsWith("22")) return { status: 400, body: { error: "invalid_input" } };
  return { status: 500, body: { error: "internal_error" } };
}

export interface Steps {
  // Before the SQL runs: what the server adds to the request, and how to take it back when the
  // SQL refuses.
  prepare?: (ctx: Context) => Promise<{ context: Json; undo: () => Promise<void> }>;
  // Completes a success (e.g. opens the session the SQL named).
  after?: (outcome: Outcome, ctx: Context) => Promise<Outcome>;
}

// The request handler of the SQL server function `name`.
export function sqlFunction(name: string, steps: Steps = {}): Handler {
  return async (request: Request) => {
    try {
      const p = platform();
      const text = await request.text();
      let body: Json = {};
      if (text.trim() !== "") {
        let parsed: unknown;
        try {
          parsed = JSON.parse(text);
        } catch {
          return refusal(400, "invalid_json");
        }
        if (parsed === null || typeof parsed !== "object") return refusal(400, "invalid_json");
        if (!Array.isArray(parsed)) body = parsed as Json;
      }
      const claims = await caller(request, p);
      if (claims instanceof Response) return claims;
      const ctx: Context = { request, platform: p, claims, body, context: {} };
      let undo = async () => {};
      if (steps.prepare) ({ context: ctx.context, undo } = await steps.prepare(ctx));
      let outcome: Outcome;
      try {
        outcome = await runSql(name, ctx);
      } catch (e) {
        await undo().catch(() => {});
        throw e;
      }
      if (outcome.status >= 400) await undo();
      else if (steps.after) outcome = await steps.after(outcome, ctx);
      return answer(outcome.status, outcome.body, outcome.status === 503 ? { "Retry-After": "1" } : {});
    } catch (e) {
      if (e instanceof PlatformError && e.status === 503) return unavailable();
      console.error(`${name}: ${e}`);
      return refusal(500, "internal_error");
    }
  };
}

// Serves a function: on the platform each function is its own server; the local runner
// (_local/serve.ts) loads them all into one and takes the handler instead.
export function serve(handler: Handler): void {
  const runner = (globalThis as { korvaniRunner?: { take(handler: Handler): void } }).korvaniRunner;
  if (runner) runner.take(handler);
  else Deno.serve(handler);
}
