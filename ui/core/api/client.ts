import { API_BASE } from "./config";
import { NetworkError, toApiError } from "./errors";

export interface AuthHooks {
  getAccessToken: () => string | null;
  /** Obtains a new token pair; resolves false on any failure and never rejects. */
  refresh: () => Promise<boolean>;
  onUnauthorized?: () => void;
}

const NO_SESSION: AuthHooks = { getAccessToken: () => null, refresh: async () => false };

let hooks: AuthHooks = NO_SESSION;
let refreshing: Promise<boolean> | null = null;

export function configureAuth(next: AuthHooks): void {
  hooks = next;
}

export async function rawFetch(path: string, init: RequestInit = {}): Promise<Response> {
  const headers = new Headers(init.headers);
  const token = hooks.getAccessToken();
  if (token) headers.set("authorization", `Bearer ${token}`);
  if (typeof init.body === "string" && !headers.has("content-type"))
    headers.set("content-type", "application/json");
  try {
    return await fetch(API_BASE + path, { ...init, headers });
  } catch (cause) {
    throw new NetworkError(cause);
  }
}

/** One refresh at a time: every 401 that arrives while it runs shares its outcome. */
export function refreshOnce(): Promise<boolean> {
  if (!refreshing) {
    refreshing = hooks.refresh().finally(() => {
      refreshing = null;
    });
  }
  return refreshing;
}

export async function apiFetch(path: string, init: RequestInit = {}): Promise<Response> {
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

export async function apiJson<T = unknown>(path: string, init: RequestInit = {}): Promise<T> {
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

export async function apiDownload(path: string): Promise<{ blob: Blob; fileName: string | null }> {
  const reply = await apiFetch(path);
  return { blob: await reply.blob(), fileName: quotedFileName(reply.headers.get("content-disposition")) };
}
