import {
  API_BASE,
  NetworkError,
  REQUEST_TIMEOUT_MS,
  apiJson,
  configureAuth,
  fetchWithin,
  jsonInit,
  loadApiSettings,
} from "../api";
import { SecretStore } from "../secret";
import { deviceLabel, getDeviceId } from "./device";
import {
  DAY_MS,
  OFFLINE_LIMIT_DAYS,
  TokenPair,
  authRoutes,
  type LoginResponse,
  type Me,
  type Session,
} from "./types";

const SESSION_KEY = "tarvo.session";
const REFRESH_TOKEN_KEY = "refresh-token";

let current: Session | null = null;
const listeners = new Set<() => void>();
// Secret writes run one after another in call order, so a sign-out is never overtaken by an earlier sign-in.
let secretChain: Promise<void> = Promise.resolve();

const nowIso = () => new Date().toISOString();

function queueSecret(step: () => Promise<void>): void {
  secretChain = secretChain.then(step, step);
}

/** Resolves once every secret write queued so far has finished. */
export function secretWritesSettled(): Promise<void> {
  return secretChain;
}

function persist(session: Session | null): void {
  try {
    if (session) {
      const { refreshToken: _refreshToken, ...stored } = session;
      localStorage.setItem(SESSION_KEY, JSON.stringify(stored));
    } else {
      localStorage.removeItem(SESSION_KEY);
    }
  } catch {
    // Storage refused: the session holds for this page only.
  }
}

export function getSession(): Session | null {
  return current;
}

export function subscribeSession(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function setSession(next: Session | null): void {
  const previousRefreshToken = current?.refreshToken;
  current = next;
  persist(next);
  if (next === null) {
    queueSecret(() => SecretStore.delete(REFRESH_TOKEN_KEY));
  } else if (next.refreshToken !== previousRefreshToken) {
    const token = next.refreshToken;
    queueSecret(() => SecretStore.set(REFRESH_TOKEN_KEY, token));
  }
  for (const listener of [...listeners]) listener();
}

type StoredSession = Omit<Session, "refreshToken"> & { refreshToken?: unknown };

function readStoredSession(): StoredSession | null {
  try {
    const raw = localStorage.getItem(SESSION_KEY);
    const parsed: unknown = raw === null ? null : JSON.parse(raw);
    const looksValid =
      typeof parsed === "object" &&
      parsed !== null &&
      typeof (parsed as StoredSession).accessToken === "string" &&
      typeof (parsed as StoredSession).user === "object" &&
      (parsed as StoredSession).user !== null;
    return looksValid ? (parsed as StoredSession) : null;
  } catch {
    return null;
  }
}

/** Start-up: brings back the stored session and plugs the token hooks into the API client. */
export async function restoreSession(): Promise<void> {
  await loadApiSettings();
  const stored = readStoredSession();
  if (stored) {
    let refreshToken = typeof stored.refreshToken === "string" ? stored.refreshToken : null;
    if (refreshToken !== null) {
      // Older storage form: the refresh token moves to the secret store.
      await SecretStore.set(REFRESH_TOKEN_KEY, refreshToken);
      const { refreshToken: _moved, ...rest } = stored;
      persist({ ...rest, refreshToken });
    }
    refreshToken ??= (await SecretStore.get(REFRESH_TOKEN_KEY)) ?? "";
    current = { ...stored, refreshToken } as Session;
  }
  configureAuth({
    getAccessToken: () => current?.accessToken ?? null,
    refresh: refreshTokens,
    onUnauthorized: () => setSession(null),
  });
  if (current && navigator.onLine) void reloadMe();
}

export async function signIn(phone: string, password: string): Promise<Me> {
  const body = { phone, password, deviceId: getDeviceId(), deviceName: deviceLabel() };
  const reply = await apiJson<LoginResponse>(authRoutes.login, jsonInit("POST", body));
  setSession({
    accessToken: reply.accessToken,
    refreshToken: reply.refreshToken,
    user: reply.user,
    verifiedAt: nowIso(),
  });
  return reply.user;
}

function postWithoutBearer(path: string, body: unknown): Promise<Response> {
  const init = {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  };
  return fetchWithin(API_BASE + path, init, REQUEST_TIMEOUT_MS);
}

/**
 * Installed as the API client's refresh hook: false when the server refuses the pair; a NetworkError when
 * it cannot be reached in time, which keeps the session for the next try.
 */
export async function refreshTokens(): Promise<boolean> {
  const started = current;
  if (!started) return false;
  try {
    const reply = await postWithoutBearer(authRoutes.refresh, { refreshToken: started.refreshToken });
    if (!reply.ok) return false;
    const pair = TokenPair.safeParse(await reply.json());
    // A sign-out while the refresh ran stands: the new pair is not brought back.
    if (!pair.success || current === null) return false;
    setSession({
      ...started,
      accessToken: pair.data.accessToken,
      refreshToken: pair.data.refreshToken,
      verifiedAt: nowIso(),
    });
    void reloadMe();
    return true;
  } catch (error) {
    if (error instanceof NetworkError) throw error;
    return false;
  }
}

/** Brings the user record (names, role, permissions) in line with the server; never rejects. */
export async function reloadMe(): Promise<void> {
  if (!current) return;
  try {
    const user = await apiJson<Me>(authRoutes.me);
    if (current) setSession({ ...current, user, verifiedAt: nowIso() });
  } catch {
    // Offline or a server error: the cached record stays and verifiedAt is not renewed.
  }
}

export async function signOut(): Promise<void> {
  const old = current;
  setSession(null);
  if (!old) return;
  try {
    await postWithoutBearer(authRoutes.logout, { refreshToken: old.refreshToken });
  } catch {
    // The local sign-out stands.
  }
}

export function isOfflineExpired(session: Session, now: Date | number = Date.now()): boolean {
  const verified = Date.parse(session.verifiedAt);
  if (Number.isNaN(verified)) return false;
  return Number(now) - verified > OFFLINE_LIMIT_DAYS * DAY_MS;
}
