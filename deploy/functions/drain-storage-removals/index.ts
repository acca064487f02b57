// "drain-storage-removals": removes the objects the account purge queued (private.storage_removals)
// through the storage API, as the service, and reports each. Only the service key may call it: a
// hosted project's schedule does (pg_cron through pg_net); the local gateway removes them itself.
// Answers {"removed", "failed"}.
import {
  answer,
  call,
  fromService,
  type Platform,
  platform,
  PlatformError,
  refusal,
  rpc,
  serve,
  serviceHeaders,
  unavailable,
} from "../_shared/server_function.ts";

interface QueuedObject {
  bucket: string;
  name: string;
}

interface Claim {
  lease: string;
  objects: QueuedObject[];
}

// Objects taken at a time, and the bounds of one run: what is left waits for the next.
const kBatch = 100;
const kRounds = 20;
const kRunMs = 60_000;

// What the storage said when it did not remove: its status and the start of its answer.
interface Refused {
  status: number;
  answer: string;
}

// Removes names from one bucket in one request. Null when the storage answered 200: an object
// missing from its list was already gone, which is what was wanted.
async function remove(p: Platform, bucket: string, names: string[]): Promise<Refused | null> {
  let r: Response;
  try {
    r = await call(`${p.url}/storage/v1/object/${encodeURIComponent(bucket)}`, {
      method: "DELETE",
      headers: serviceHeaders(p),
      body: JSON.stringify({ prefixes: names }),
    });
  } catch (e) {
    return { status: 503, answer: (e as Error).message.slice(0, 300) };
  }
  const text = await r.text();
  if (r.status === 200) return null;
  return { status: r.status, answer: `${r.status} ${text}`.slice(0, 300) };
}

async function drain(p: Platform): Promise<{ removed: number; failed: number }> {
  const outcome = { removed: 0, failed: 0 };
  const deadline = Date.now() + kRunMs;
  for (let round = 0; round < kRounds && Date.now() < deadline; ++round) {
    const claim = await rpc(p, "storage_removals_claim", { p_limit: kBatch }) as Claim;
    if (!claim || !Array.isArray(claim.objects) || claim.objects.length === 0) break;
    const byBucket = new Map<string, string[]>();
    for (const o of claim.objects) byBucket.set(o.bucket, [...(byBucket.get(o.bucket) ?? []), o.name]);
    const done: QueuedObject[] = [];
    const failed = new Map<string, QueuedObject[]>();
    const fail = (answer: string, objects: QueuedObject[]) =>
      failed.set(answer, [...(failed.get(answer) ?? []), ...objects]);
    // A storage that is down or failing is left alone until the next run.
    let storageDown = false;
    for (const [bucket, names] of byBucket) {
      const refused = await remove(p, bucket, names);
      if (!refused) {
        done.push(...names.map((name) => ({ bucket, name })));
        continue;
      }
      if (refused.status >= 500 || names.length === 1) {
        storageDown ||= refused.status >= 500;
        fail(refused.answer, names.map((name) => ({ bucket, name })));
        continue;
      }
      // One name the storage refuses must not hold the others back.
      for (const name of names) {
        const alone = await remove(p, bucket, [name]);
        if (!alone) {
          done.push({ bucket, name });
          continue;
        }
        storageDown ||= alone.status >= 500;
        fail(alone.answer, [{ bucket, name }]);
      }
    }
    if (done.length > 0) {
      await rpc(p, "storage_removals_done", { p_lease: claim.lease, p_objects: done });
      outcome.removed += done.length;
    }
    for (const [answer, objects] of failed) {
      console.error(`drain-storage-removals: ${objects.length} not removed: ${answer}`);
      await rpc(p, "storage_removals_failed", { p_lease: claim.lease, p_objects: objects, p_answer: answer });
      outcome.failed += objects.length;
    }
    if (storageDown || claim.objects.length < kBatch) break;
  }
  return outcome;
}

serve(async (request) => {
  const p = platform();
  await request.text();
  if (!fromService(request, p)) return refusal(401, "unauthorized");
  try {
    return answer(200, await drain(p));
  } catch (e) {
    if (e instanceof PlatformError && e.status === 503) return unavailable();
    console.error(`drain-storage-removals: ${(e as Error).message}`);
    return refusal(500, "internal_error");
  }
});
