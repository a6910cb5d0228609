import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError, NetworkError } from "../core/api";
import { setSession } from "../core/session";
import { INITIAL_SYNC_STATUS } from "../core/sync/status";
import { isNavActive } from "./nav";
import { createQueryClient, invalidateAllOnRemoteChanges, shouldRetryRead } from "./queryClient";
import { syncBarText } from "./SyncBar";
import { installTheme, setTheme, THEME_KEY } from "./theme";
import { getToasts, notify } from "../core/feature";
import { renderRoutes, signedInAs } from "./testing";

vi.mock("../core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../core/sync")>()),
  startSyncLoop: () => () => {},
}));

afterEach(() => {
  setSession(null);
  localStorage.clear();
});

describe("navigation", () => {
  it.each([
    ["/", "/", true],
    ["/", "/travelers", false],
    ["/travelers", "/travelers/42", true],
    ["/travelers", "/travelers", true],
    ["/users", "/users/roles", true],
    ["/bookings", "/travelers", false],
  ])("item %s on %s → %s", (item, path, active) => expect(isNavActive(item, path)).toBe(active));

  it("lists only what the user may open and still routes the rest", async () => {
    signedInAs(["travelers.view", "bookings.view", "reports.dashboard.view"]);
    renderRoutes("/travelers/42");
    const nav = await screen.findByRole("navigation", { name: "القائمة الرئيسية" });
    expect(
      within(nav)
        .getAllByRole("link")
        .map((link) => link.textContent),
    ).toEqual(["لوحة التحكم", "المسافرون", "الحجوزات"]);
    expect(within(nav).getByRole("link", { name: "المسافرون" })).toHaveAttribute("aria-current", "page");
    expect(within(nav).getByRole("link", { name: "لوحة التحكم" })).not.toHaveAttribute("aria-current");
  });

  it("shows not-found inside the frame for an unknown path", async () => {
    signedInAs(["*"]);
    const { router } = renderRoutes("/foo");
    expect(await screen.findByText("الصفحة غير موجودة")).toBeInTheDocument();
    expect(screen.getByRole("navigation", { name: "القائمة الرئيسية" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "لوحة التحكم" }));
    expect(router.state.location.pathname).toBe("/");
  });
});

describe("route guard", () => {
  it("sends a visitor without a session to the login page with the return path", async () => {
    const { router } = renderRoutes("/bookings/5?tab=x");
    expect(await screen.findByRole("heading", { name: "تسجيل الدخول" })).toBeInTheDocument();
    expect(router.state.location.pathname).toBe("/login");
    expect(router.state.location.state).toEqual({ from: "/bookings/5?tab=x" });
  });

  it("shows the offline screen after seven days and one millisecond without the server", async () => {
    signedInAs(["*"]);
    const old = Date.now() - 7 * 86_400_000 - 1;
    act(() =>
      setSession({
        ...JSON.parse(localStorage.getItem("tarvo.session")!),
        refreshToken: "r".repeat(20),
        verifiedAt: new Date(old).toISOString(),
      }),
    );
    renderRoutes("/");
    expect(await screen.findByText("لازم تتصل بالإنترنت")).toBeInTheDocument();
    expect(screen.queryByRole("navigation", { name: "القائمة الرئيسية" })).toBeNull();
  });

  it("shows the forced password screen in place of the shell", async () => {
    signedInAs(["*"], { mustChangePassword: true });
    renderRoutes("/users");
    expect(await screen.findByRole("heading", { name: "اختر كلمة سر جديدة" })).toBeInTheDocument();
    expect(screen.getByLabelText("كلمة السر الحالية")).toBeInTheDocument();
  });

  it("returns to the shell when the session ends", async () => {
    signedInAs(["*"]);
    const { router } = renderRoutes("/users/roles");
    await screen.findByRole("navigation", { name: "القائمة الرئيسية" });
    fireEvent.click(screen.getByRole("button", { name: "خروج" }));
    expect(await screen.findByRole("heading", { name: "تسجيل الدخول" })).toBeInTheDocument();
    expect(router.state.location.pathname).toBe("/login");
  });
});

describe("read retries", () => {
  it.each([
    [new ApiError(404, { statusCode: 404, code: "NOT_FOUND", message: "x" }), 0, false],
    [new ApiError(503, { statusCode: 503, code: "DOWN", message: "x" }), 0, true],
    [new ApiError(503, { statusCode: 503, code: "DOWN", message: "x" }), 2, false],
    [new NetworkError(new TypeError("fetch")), 1, true],
    [new NetworkError(new TypeError("fetch")), 2, false],
  ])("%s after %i failures → %s", (error, failures, retry) =>
    expect(shouldRetryRead(failures, error)).toBe(retry),
  );
});

describe("remote changes", () => {
  it("mark every cached read stale", () => {
    const client = createQueryClient();
    client.setQueryData(["travelers", "list"], []);
    client.setQueryData(["users"], []);
    let listener = () => {};
    invalidateAllOnRemoteChanges(client, (next) => {
      listener = next;
      return () => {};
    });
    expect(client.getQueryState(["users"])?.isInvalidated).toBe(false);
    listener();
    expect(client.getQueryState(["users"])?.isInvalidated).toBe(true);
    expect(client.getQueryState(["travelers", "list"])?.isInvalidated).toBe(true);
  });
});

describe("toasts", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("keeps two toasts raised a second apart together for 1.5 s", () => {
    notify("أولى");
    vi.advanceTimersByTime(1000);
    notify("ثانية", "ok");
    const [first, second] = getToasts();
    expect(second.id).toBe(first.id + 1);
    vi.advanceTimersByTime(1499);
    expect(getToasts().map((t) => t.message)).toEqual(["أولى", "ثانية"]);
    vi.advanceTimersByTime(1);
    expect(getToasts().map((t) => t.message)).toEqual(["ثانية"]);
    vi.advanceTimersByTime(1000);
    expect(getToasts()).toEqual([]);
  });
});

describe("theme", () => {
  let systemDark = false;
  const listeners = new Set<() => void>();
  beforeEach(() => {
    window.matchMedia = ((query: string) => ({
      get matches() {
        return systemDark;
      },
      media: query,
      addEventListener: (_: string, listener: () => void) => listeners.add(listener),
      removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
    })) as unknown as typeof window.matchMedia;
  });
  const systemTurns = (dark: boolean) => {
    systemDark = dark;
    listeners.forEach((listener) => listener());
  };
  const applied = () => document.documentElement.getAttribute("data-theme");

  it("follows the system until the user picks, then keeps the pick", () => {
    systemDark = true;
    localStorage.setItem(THEME_KEY, "purple");
    const uninstall = installTheme();
    expect(applied()).toBe("dark");
    systemTurns(false);
    expect(applied()).toBe("light");
    setTheme("dark");
    expect(localStorage.getItem(THEME_KEY)).toBe("dark");
    systemTurns(false);
    expect(applied()).toBe("dark");
    uninstall();
  });
});

describe("sync bar", () => {
  const status = (fields: Partial<typeof INITIAL_SYNC_STATUS>) => ({ ...INITIAL_SYNC_STATUS, ...fields });
  const heldRecord = { entity: "suppliers", id: "s1", reason: "NOT NULL constraint failed: suppliers.type" };
  it.each([
    [status({ pending: 3 }), false, "بدون إنترنت · 3 تغيير على الجهاز"],
    [status({ phase: "offline", pending: 0 }), true, "بدون إنترنت · 0 تغيير على الجهاز"],
    [status({ phase: "syncing" }), true, "جارٍ الرفع…"],
    [status({ phase: "error", failed: 2 }), true, "في خطأ · 2 تغيير رفضه الخادم"],
    [
      status({ phase: "error", failed: 2, held: 1, heldRecord }),
      true,
      "تعذّر حفظ سجل من الخادم: suppliers s1",
    ],
    [status({ phase: "error", held: 3, heldRecord }), true, "تعذّر حفظ 3 سجل من الخادم، أوّلها: suppliers s1"],
    [status({ phase: "error" }), true, "في خطأ بالمزامنة"],
    [status({}), true, "متزامن"],
  ])("%j online=%s", (value, online, text) => expect(syncBarText(value, online)).toBe(text));

  it("shows the time of the last sync with Latin digits", () => {
    const at = new Date(2024, 5, 1, 9, 5).toISOString();
    expect(syncBarText(status({ lastSyncAt: at }), true)).toMatch(/^متزامن · آخر مزامنة .*09:05/);
  });
});
