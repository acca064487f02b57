// Runs every function of deploy/functions in one Deno process, as the platform's edge runtime
// would serve them one by one: /<name> reaches deploy/functions/<name>/index.ts. The local gateway
// starts this in its edge-function mode and hands /functions/v1/<name> to it.
//
//   deno run --allow-net --allow-env --allow-read serve.ts [port]
//
// Prints "listening on <port>" once ready; ends when its standard input closes (the gateway
// that started it is gone).
import type { Handler } from "../_shared/server_function.ts";

const handlers = new Map<string, Handler>();
let taken: Handler | undefined;
(globalThis as { korvaniRunner?: unknown }).korvaniRunner = {
  take(handler: Handler) {
    taken = handler;
  },
};

const root = new URL("../", import.meta.url);
const names: string[] = [];
for await (const entry of Deno.readDir(root)) {
  if (entry.isDirectory && !entry.name.startsWith("_") && !entry.name.startsWith(".")) names.push(entry.name);
}
for (const name of names.sort()) {
  taken = undefined;
  await import(new URL(`${name}/index.ts`, root).href);
  if (!taken) throw new Error(`${name}/index.ts serves no handler`);
  handlers.set(name, taken);
}

const notFound = () =>
  new Response(JSON.stringify({ error: "not_found" }), {
    status: 404,
    headers: { "Content-Type": "application/json; charset=utf-8" },
  });

Deno.serve(
  {
    hostname: "127.0.0.1",
    port: Number(Deno.args[0] ?? 0),
    onListen: ({ port }) => console.log(`listening on ${port}`),
  },
  (request) => {
    const name = new URL(request.url).pathname.split("/")[1] ?? "";
    const handler = handlers.get(name);
    return handler ? handler(request) : notFound();
  },
);

(async () => {
  for await (const _ of Deno.stdin.readable) {
    // Nothing is read from it; its end is the signal.
  }
  Deno.exit(0);
})();
