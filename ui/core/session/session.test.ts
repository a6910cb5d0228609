import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NetworkError, REQUEST_TIMEOUT_MS, apiJson } from "../api";
import { setApiBaseForTests } from "../api/config";
import { ioTurns, startLocalServer } from "../testing/localServer";
import { SecretStore } from "../secret";
import type { HostBridge } from "../host";
import { deviceLabel, getDeviceId } from "./device";
import {
  getSession,
  isOfflineExpired,
  refreshTokens,
  restoreSession,
  secretWritesSettled,
  setSession,
  signIn,
  signOut,
  subscribeSession,
} from "./session";
import type { Me, Session } from "./types";

const BASE = "http://api.test/api/v1";
const USER: Me = {
  id: "u1",
  name: "سارة",
  phone: "0999000000",
  tenantId: "o1",
  officeName: "مكتب",
  roleId: "r1",
  roleName: "مدير",
  permissions: ["sync.use"],
};
const SESSION: Session = {
  accessToken: "a1",
  refreshToken: "r".repeat(20),
  user: USER,
  verifiedAt: "2026-01-01T00:00:00.000Z",
};

const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status });

function stubFetch(handler: (url: string, init: RequestInit) => Response | Promise<Response>) {
  const fetchMock = vi.fn(async (url: string, init: RequestInit) => handler(url, init ?? {}));
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

const stored = () =>
  JSON.parse(localStorage.getItem("tarvo.session") ?? "null") as Record<string, unknown> | null;

beforeEach(async () => {
  setApiBaseForTests(BASE);
  setSession(null);
  await secretWritesSettled();
  localStorage.clear();
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__TARVO__;
});

describe("persistence", () => {
  it("keeps the refresh token out of local storage and in the secret store", async () => {
    const listener = vi.fn();
    const unsubscribe = subscribeSession(listener);
    setSession(SESSION);
    unsubscribe();
    await secretWritesSettled();
    expect(stored()).toEqual({ accessToken: "a1", user: USER, verifiedAt: SESSION.verifiedAt });
    expect(await SecretStore.get("refresh-token")).toBe(SESSION.refreshToken);
    expect(listener).toHaveBeenCalledTimes(1);
    setSession(null);
    await secretWritesSettled();
    expect(stored()).toBeNull();
    expect(await SecretStore.get("refresh-token")).toBeNull();
  });

  it("migrates the older storage form on restore and makes no call while offline", async () => {
    localStorage.setItem("tarvo.session", JSON.stringify(SESSION));
    const fetchMock = stubFetch(() => json(404, {}));
    vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    await restoreSession();
    expect(getSession()).toEqual(SESSION);
    expect(stored()).not.toHaveProperty("refreshToken");
    expect(localStorage.getItem("tarvo.secret.refresh-token")).toBe(SESSION.refreshToken);
    expect(fetchMock.mock.calls.filter(([url]) => url !== "/config.json")).toEqual([]);
    vi.restoreAllMocks();
  });

  it("treats a corrupt record as no session", async () => {
    localStorage.setItem("tarvo.session", "{not json");
    stubFetch(() => json(404, {}));
    await restoreSession();
    expect(getSession()).toBeNull();
  });

  it("restores online with the secret store's token and renews the user from the server", async () => {
    const { refreshToken: _r, ...rest } = SESSION;
    localStorage.setItem("tarvo.session", JSON.stringify(rest));
    localStorage.setItem("tarvo.secret.refresh-token", "stored-token-000000000");
    const renamed = { ...USER, roleName: "محاسب", permissions: [] };
    const fetchMock = stubFetch((url, init) =>
      url === `${BASE}/auth/me` && new Headers(init.headers).get("authorization") === "Bearer a1"
        ? json(200, renamed)
        : json(404, {}),
    );
    await restoreSession();
    expect(getSession()?.refreshToken).toBe("stored-token-000000000");
    await vi.waitFor(() => expect(getSession()?.user).toEqual(renamed));
    expect(getSession()!.verifiedAt > SESSION.verifiedAt).toBe(true);
    expect(fetchMock).toHaveBeenCalledWith(`${BASE}/auth/me`, expect.anything());
  });

  it("writes secrets in call order inside the host, each after the previous one finished", async () => {
    const log: string[] = [];
    window.__TARVO__ = {
      invoke: async (command: string) => {
        log.push(`start ${command}`);
        await new Promise((resolve) => setTimeout(resolve, command === "secret_set" ? 20 : 0));
        log.push(`end ${command}`);
        return null;
      },
    } as HostBridge;
    setSession(SESSION);
    setSession({ ...SESSION, accessToken: "a2" });
    setSession(null);
    await secretWritesSettled();
    expect(log).toEqual(["start secret_set", "end secret_set", "start secret_delete", "end secret_delete"]);
  });
});

describe("sign-in, refresh and sign-out", () => {
  it("signs in with the stable device id and label", async () => {
    const bodies: Record<string, string>[] = [];
    stubFetch((_, init) => {
      bodies.push(JSON.parse(init.body as string) as Record<string, string>);
      return json(200, { accessToken: "a", refreshToken: "r", expiresIn: 900, user: USER });
    });
    expect(await signIn("0999000000", "secret-pass")).toEqual(USER);
    await signIn("0999000000", "secret-pass");
    expect(bodies[0]).toEqual({
      phone: "0999000000",
      password: "secret-pass",
      deviceId: getDeviceId(),
      deviceName: deviceLabel(),
    });
    expect(bodies[1].deviceId).toBe(bodies[0].deviceId);
    expect(JSON.parse(localStorage.getItem("tarvo.deviceId")!)).toBe(bodies[0].deviceId);
    expect(deviceLabel()).toMatch(/^تارفو · .+/);
    expect(getSession()).toMatchObject({ accessToken: "a", refreshToken: "r", user: USER });
  });

  it.each([
    ["an error status", "false", () => json(401, {})],
    ["a reply that is not a token pair", "false", () => json(200, { accessToken: 1 })],
    ["no network", "NetworkError", () => Promise.reject(new TypeError("offline"))],
  ])("refresh answers %s with %s and leaves the session", async (_, outcome, reply) => {
    setSession(SESSION);
    stubFetch(reply);
    const result = await refreshTokens().catch((error: unknown) => error);
    expect(result instanceof NetworkError ? "NetworkError" : String(result)).toBe(outcome);
    expect(getSession()).toEqual(SESSION);
  });

  it("refreshes without a bearer and stores the new pair", async () => {
    setSession(SESSION);
    const fetchMock = stubFetch((url) =>
      url.endsWith("/auth/refresh")
        ? json(200, { accessToken: "a2", refreshToken: "r2", expiresIn: 900 })
        : json(500, {}),
    );
    expect(await refreshTokens()).toBe(true);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe(`${BASE}/auth/refresh`);
    expect(new Headers(init.headers).get("authorization")).toBeNull();
    expect(JSON.parse(init.body as string)).toEqual({ refreshToken: SESSION.refreshToken });
    expect(getSession()).toMatchObject({ accessToken: "a2", refreshToken: "r2" });
    await secretWritesSettled();
    expect(await SecretStore.get("refresh-token")).toBe("r2");
  });

  it("ends the session once when concurrent 401s meet a failing refresh", async () => {
    stubFetch(() => json(404, {}));
    vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    await restoreSession();
    vi.restoreAllMocks();
    setSession(SESSION);
    const fetchMock = stubFetch((url) => (url.endsWith("/auth/refresh") ? json(401, {}) : json(401, {})));
    const results = await Promise.allSettled([apiJson("/a"), apiJson("/b"), apiJson("/c")]);
    expect(results.every((r) => r.status === "rejected")).toBe(true);
    expect(fetchMock.mock.calls.filter(([url]) => url.endsWith("/auth/refresh"))).toHaveLength(1);
    expect(getSession()).toBeNull();
  });

  it("ends a stuck refresh at its deadline: the requests waiting on it fail as NetworkError, the session stays", async () => {
    const server = await startLocalServer((path) =>
      path === "/auth/refresh" ? "silence" : { status: 401, body: {} },
    );
    try {
      vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
      await restoreSession();
      setApiBaseForTests(server.base);
      setSession(SESSION);
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
      const waiting = Promise.allSettled([apiJson("/a"), apiJson("/b"), apiJson("/c")]);
      await server.received(4);
      await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
      await ioTurns();
      const results = await waiting;
      expect(results.map((r) => r.status === "rejected" && r.reason instanceof NetworkError)).toEqual([
        true,
        true,
        true,
      ]);
      expect(server.paths.filter((p) => p === "/auth/refresh")).toHaveLength(1);
      expect(getSession()).toEqual(SESSION);

      // The slot is free again: the next 401 tries a new refresh.
      const next = apiJson("/d").catch((error: unknown) => error);
      await server.received(6);
      await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
      expect(await next).toBeInstanceOf(NetworkError);
      expect(server.paths.filter((p) => p === "/auth/refresh")).toHaveLength(2);
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
      await server.close();
    }
  });

  it("signs out locally even when the server cannot be reached", async () => {
    setSession(SESSION);
    const fetchMock = stubFetch(() => Promise.reject(new TypeError("offline")));
    await expect(signOut()).resolves.toBeUndefined();
    expect(getSession()).toBeNull();
    expect(JSON.parse(fetchMock.mock.calls[0][1].body as string)).toEqual({
      refreshToken: SESSION.refreshToken,
    });
    expect(getDeviceId()).toBe(getDeviceId());
  });
});

describe("isOfflineExpired", () => {
  const verified = Date.parse(SESSION.verifiedAt);
  it.each([
    [SESSION.verifiedAt, verified + 7 * 86_400_000, false],
    [SESSION.verifiedAt, verified + 7 * 86_400_000 + 1, true],
    ["not a date", verified + 100 * 86_400_000, false],
  ])("verified %s, now %d → %s", (verifiedAt, now, expired) =>
    expect(isOfflineExpired({ ...SESSION, verifiedAt }, now)).toBe(expired),
  );
});
