import { NetworkError } from "./errors";

/** Connect and the whole answer of an ordinary request. */
export const REQUEST_TIMEOUT_MS = 30_000;
/** Uploads and exports: large bodies over a slow line. */
export const TRANSFER_TIMEOUT_MS = 300_000;

/** Statuses whose reply cannot carry a body. */
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

/** Uploads (any body that is not text) get the slower deadline unless the caller names one. */
export function timeoutFor(body: RequestInit["body"], timeoutMs?: number): number {
  if (timeoutMs !== undefined) return timeoutMs;
  return body === undefined || body === null || typeof body === "string"
    ? REQUEST_TIMEOUT_MS
    : TRANSFER_TIMEOUT_MS;
}

/**
 * `fetch` that settles within `timeoutMs`, the reading of the body included: a server that never answers,
 * or answers a byte at a time, ends as a NetworkError. The reply comes back with its body in memory, so
 * nobody can be held later by reading it.
 */
export async function fetchWithin(url: string, init: RequestInit, timeoutMs: number): Promise<Response> {
  const controller = new AbortController();
  const timer = setTimeout(
    () => controller.abort(new Error(`No complete answer within ${timeoutMs} ms`)),
    timeoutMs,
  );
  const callerAborted = () => controller.abort(init.signal?.reason);
  init.signal?.addEventListener("abort", callerAborted, { once: true });
  try {
    if (init.signal?.aborted) callerAborted();
    const reply = await fetch(url, { ...init, signal: controller.signal });
    const body = NULL_BODY_STATUSES.has(reply.status) ? null : await reply.arrayBuffer();
    return new Response(body, { status: reply.status, statusText: reply.statusText, headers: reply.headers });
  } catch (cause) {
    throw new NetworkError(cause);
  } finally {
    clearTimeout(timer);
    init.signal?.removeEventListener("abort", callerAborted);
  }
}
