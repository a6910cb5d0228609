import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  DRIP_EVERY_MS,
  ioTurns,
  startLocalServer,
  type Answer,
  type LocalServer,
} from "../testing/localServer";
import { apiDownload, apiJson, configureAuth, jsonInit } from "./client";
import { loadApiSettings, setApiBaseForTests } from "./config";
import { REQUEST_TIMEOUT_MS, TRANSFER_TIMEOUT_MS } from "./deadline";
import { ApiError, NetworkError, errorMessage } from "./errors";

const BASE = "http://api.test/api/v1";

type Handler = (url: string, init: RequestInit) => Response | Promise<Response>;

function stubFetch(handler: Handler) {
  const fetchMock = vi.fn(async (url: string, init: RequestInit) => handler(url, init));
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

const json = (status: number, body: unknown, statusText = "") =>
  new Response(JSON.stringify(body), { status, statusText, headers: { "content-type": "application/json" } });

const authHeader = (init: RequestInit) => new Headers(init.headers).get("authorization");

beforeEach(() => setApiBaseForTests(BASE));
afterEach(() => {
  vi.unstubAllGlobals();
  configureAuth({ getAccessToken: () => null, refresh: async () => false });
});

describe("requests", () => {
  it("prefixes the base, adds the bearer and defaults text bodies to JSON", async () => {
    configureAuth({ getAccessToken: () => "tok", refresh: async () => false });
    const fetchMock = stubFetch(() => json(200, { ok: true }));
    expect(await apiJson("/things?x=1", jsonInit("POST", { a: 1 }))).toEqual({ ok: true });
    await apiJson("/upload", { method: "POST", body: "raw", headers: { "content-type": "text/plain" } });
    const [[url, init], [, second]] = fetchMock.mock.calls;
    expect(url).toBe(`${BASE}/things?x=1`);
    expect(init.body).toBe('{"a":1}');
    expect(authHeader(init)).toBe("Bearer tok");
    expect(new Headers(init.headers).get("content-type")).toBe("application/json");
    expect(new Headers(second.headers).get("content-type")).toBe("text/plain");
    expect(jsonInit("DELETE")).toEqual({ method: "DELETE" });
  });

  it("returns undefined for 204 and wraps transport failures", async () => {
    stubFetch(() => new Response(null, { status: 204 }));
    expect(await apiJson("/x", { method: "DELETE" })).toBeUndefined();
    const failure = new TypeError("Failed to fetch");
    stubFetch(() => Promise.reject(failure));
    const error = await apiJson("/x").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NetworkError);
    expect(error).toMatchObject({ name: "NetworkError", message: "Server unreachable", cause: failure });
  });

  it.each([
    [
      "a valid envelope",
      json(422, {
        statusCode: 422,
        code: "VALIDATION",
        message: "خطأ",
        details: [{ path: "phone", message: "m" }],
        x: 1,
      }),
      { statusCode: 422, code: "VALIDATION", message: "خطأ", details: [{ path: "phone", message: "m" }] },
    ],
    [
      "an HTML page",
      new Response("<html>", { status: 502, statusText: "Bad Gateway" }),
      { statusCode: 502, code: "ERROR", message: "Bad Gateway" },
    ],
    [
      "an empty status text",
      new Response("", { status: 503 }),
      { statusCode: 503, code: "ERROR", message: "HTTP 503" },
    ],
  ])("turns a non-2xx reply with %s into ApiError", async (_, reply, body) => {
    stubFetch(() => reply);
    const error = await apiJson("/x").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ name: "ApiError", status: body.statusCode, message: body.message, body });
  });

  it("reads the quoted download file name only", async () => {
    stubFetch(
      () =>
        new Response("bytes", { headers: { "content-disposition": 'attachment; filename="report.xlsx"' } }),
    );
    const quoted = await apiDownload("/reports/x");
    expect(quoted.fileName).toBe("report.xlsx");
    expect(await quoted.blob.text()).toBe("bytes");
    stubFetch(
      () => new Response("bytes", { headers: { "content-disposition": "attachment; filename=report.xlsx" } }),
    );
    expect((await apiDownload("/reports/x")).fileName).toBeNull();
    stubFetch(() => new Response("bytes"));
    expect((await apiDownload("/reports/x")).fileName).toBeNull();
  });
});

describe("installation settings", () => {
  it.each([
    [{ apiBase: "https://office.example/api/v1/" }, "https://office.example/api/v1/x"],
    [{}, `${BASE}/x`],
    ["not json", `${BASE}/x`],
  ])("config.json %j sends requests to %s", async (settings, expected) => {
    const fetchMock = stubFetch((url) =>
      url === "/config.json"
        ? new Response(typeof settings === "string" ? settings : JSON.stringify(settings))
        : json(200, 1),
    );
    await Promise.all([loadApiSettings(), loadApiSettings()]);
    await apiJson("/x");
    expect(fetchMock.mock.calls.map(([url]) => url)).toEqual(["/config.json", expected]);
  });
});

describe("401 handling", () => {
  it("cures three concurrent 401s with one refresh and one retry each", async () => {
    let token = "old";
    let release!: () => void;
    const refresh = vi.fn(async () => {
      await new Promise<void>((resolve) => (release = resolve));
      token = "new";
      return true;
    });
    configureAuth({ getAccessToken: () => token, refresh });
    const fetchMock = stubFetch((_, init) =>
      authHeader(init) === "Bearer new" ? json(200, 1) : json(401, {}),
    );
    const calls = Promise.all([apiJson("/a"), apiJson("/b"), apiJson("/c")]);
    await vi.waitFor(() => expect(refresh).toHaveBeenCalledTimes(1));
    await new Promise((resolve) => setTimeout(resolve, 0));
    release();
    expect(await calls).toEqual([1, 1, 1]);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(fetchMock).toHaveBeenCalledTimes(6);
  });

  it("signs out when the refresh fails and does not refresh a second 401", async () => {
    const onUnauthorized = vi.fn();
    const refresh = vi.fn(async () => false);
    configureAuth({ getAccessToken: () => "tok", refresh, onUnauthorized });
    stubFetch(() => json(401, { statusCode: 401, code: "UNAUTHORIZED", message: "انتهت الجلسة" }));
    await expect(apiJson("/a")).rejects.toMatchObject({ status: 401, message: "انتهت الجلسة" });
    expect(onUnauthorized).toHaveBeenCalledTimes(1);

    refresh.mockResolvedValue(true);
    const fetchMock = stubFetch(() => json(401, {}));
    await expect(apiJson("/a")).rejects.toMatchObject({ status: 401 });
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(onUnauthorized).toHaveBeenCalledTimes(1);
  });

  it("leaves a 401 without a token alone", async () => {
    const refresh = vi.fn(async () => true);
    const onUnauthorized = vi.fn();
    configureAuth({ getAccessToken: () => null, refresh, onUnauthorized });
    const fetchMock = stubFetch(() => json(401, {}));
    await expect(apiJson("/a")).rejects.toBeInstanceOf(ApiError);
    expect(authHeader(fetchMock.mock.calls[0][1])).toBeNull();
    expect(refresh).not.toHaveBeenCalled();
    expect(onUnauthorized).not.toHaveBeenCalled();
  });
});

/** Whether a promise has settled yet, and how. */
function watch(promise: Promise<unknown>) {
  const state: { settled: boolean; outcome?: unknown } = { settled: false };
  promise.then(
    (value) => Object.assign(state, { settled: true, outcome: value }),
    (error: unknown) => Object.assign(state, { settled: true, outcome: error }),
  );
  return state;
}

describe("deadlines against a real server", () => {
  let server: LocalServer | null = null;
  beforeEach(() =>
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] }),
  );
  afterEach(async () => {
    vi.useRealTimers();
    await server?.close();
    server = null;
  });

  async function serve(answer: Answer) {
    server = await startLocalServer(() => answer);
    setApiBaseForTests(server.base);
  }

  /** The request is still open just before `deadline`, time going by in `stepMs` steps, and ends at it. */
  async function expectEndsAt(request: Promise<unknown>, deadline: number, stepMs = deadline) {
    const state = watch(request);
    await server!.received(1);
    let elapsed = 0;
    for (; elapsed + stepMs < deadline; elapsed += stepMs) {
      await vi.advanceTimersByTimeAsync(stepMs);
      await ioTurns();
    }
    await vi.advanceTimersByTimeAsync(deadline - 1 - elapsed);
    await ioTurns();
    expect(state.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await ioTurns();
    expect(state.outcome).toBeInstanceOf(NetworkError);
    expect((state.outcome as NetworkError).cause).toMatchObject({
      message: `No complete answer within ${deadline} ms`,
    });
  }

  it.each([
    ["a read", () => apiJson("/x"), REQUEST_TIMEOUT_MS],
    ["a JSON write", () => apiJson("/x", jsonInit("POST", { a: 1 })), REQUEST_TIMEOUT_MS],
    [
      "an upload",
      () => apiJson("/x", { method: "POST", body: new Uint8Array([1, 2, 3]) }),
      TRANSFER_TIMEOUT_MS,
    ],
    ["an export", () => apiDownload("/x"), TRANSFER_TIMEOUT_MS],
    ["a request with its own deadline", () => apiJson("/x", { timeoutMs: 1234 }), 1234],
  ])("ends %s to a silent server at its deadline", async (_, request, deadline) => {
    await serve("silence");
    await expectEndsAt(request(), deadline);
  });

  it("reads an answer given in time whole and leaves no timer behind", async () => {
    await serve({ status: 200, body: { ok: true } });
    expect(await apiJson("/x")).toEqual({ ok: true });
    expect(vi.getTimerCount()).toBe(0);
  });

  it("ends a reply whose body drips a byte at a time at the deadline, not at the last byte", async () => {
    await serve("drip");
    await expectEndsAt(apiJson("/x"), REQUEST_TIMEOUT_MS, DRIP_EVERY_MS);
  });
});

describe("errorMessage", () => {
  it.each([
    [new NetworkError(null), "تعذّر الاتصال بالخادم"],
    [new ApiError(400, { statusCode: 400, code: "X", message: "رسالة" }), "رسالة"],
    [new Error("boom"), "حدث خطأ غير متوقع: boom"],
    ["boom", "حدث خطأ غير متوقع"],
  ])("%s", (error, text) => expect(errorMessage(error)).toBe(text));
});
