import { API_BASE } from "./config";
import { TRANSFER_TIMEOUT_MS, fetchWithin, timeoutFor } from "./deadline";
import { toApiError } from "./errors";

export interface AuthHooks {
  getAccessToken: () => string | null;
  /**
   * Obtains a new token pair: resolves false when the server refuses it, rejects with NetworkError when the
   * server cannot be reached in time (the session stands: being offline is no reason to sign out).
   */
  refresh: () => Promise<boolean>;
  onUnauthorized?: () => void;
}

/** The platform's request options, plus the time the whole exchange may take (see `timeoutFor`). */
export interface ApiInit extends RequestInit {
  timeoutMs?: number;
}

const NO_SESSION: AuthHooks = { getAccessToken: () => null, refresh: async () => false };

let hooks: AuthHooks = NO_SESSION;
let refreshing: Promise<boolean> | null = null;

export function configureAuth(next: AuthHooks): void {
  hooks = next;
}

export async function rawFetch(path: string, init: ApiInit = {}): Promise<Response> {
  const { timeoutMs, ...request } = init;
  const headers = new Headers(request.headers);
  const token = hooks.getAccessToken();
  if (token) headers.set("authorization", `Bearer ${token}`);
  if (typeof request.body === "string" && !headers.has("content-type"))
    headers.set("content-type", "application/json");
  return fetchWithin(API_BASE + path, { ...request, headers }, timeoutFor(request.body, timeoutMs));
}

/** One refresh at a time: every 401 that arrives while it runs shares its outcome, a failure included. */
export function refreshOnce(): Promise<boolean> {
  if (!refreshing) {
    refreshing = hooks.refresh().finally(() => {
      refreshing = null;
    });
  }
  return refreshing;
}

export async function apiFetch(path: string, init: ApiInit = {}): Promise<Response> {
  let reply = await rawFetch(path, init);
  if (reply.status === 401 && hooks.getAccessToken()) {
    if (await refreshOnce()) {
      reply = await rawFetch(path, init);
    } else {
      hooks.onUnauthorized?.();
    }
  }
  if (!reply.ok) throw await toApiError(reply);
  return reply;
}

export async function apiJson<T = unknown>(path: string, init: ApiInit = {}): Promise<T> {
  const reply = await apiFetch(path, init);
  if (reply.status === 204) return undefined as T;
  return (await reply.json()) as T;
}

export function jsonInit(method: string, value?: unknown): RequestInit {
  return value === undefined ? { method } : { method, body: JSON.stringify(value) };
}

/** The quoted file name of a `content-disposition` header, or null. */
export function quotedFileName(disposition: string | null): string | null {
  return disposition?.match(/filename="([^"]*)"/)?.[1] ?? null;
}

/** Exports take the transfer deadline unless the caller names another. */
export async function apiDownload(
  path: string,
  timeoutMs = TRANSFER_TIMEOUT_MS,
): Promise<{ blob: Blob; fileName: string | null }> {
  const reply = await apiFetch(path, { timeoutMs });
  return { blob: await reply.blob(), fileName: quotedFileName(reply.headers.get("content-disposition")) };
}
