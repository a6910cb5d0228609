import { fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setSession } from "../core/session";
import { isScreenLoadError } from "./RouteError";
import { renderRoutes, signedInAs } from "./testing";

vi.mock("../core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../core/sync")>()),
  startSyncLoop: () => () => {},
}));
// One screen whose code cannot be fetched, one that fails while drawing.
// The error element receives a failed chunk load as it receives a render error, so the screen fails with
// the browser's message (a module mock that throws would be wrapped by the test runner's own error).
vi.mock("../features/users/DevicesPage", () => ({
  default: () => {
    throw new TypeError("Failed to fetch dynamically imported module: /assets/DevicesPage-x1.js");
  },
}));
vi.mock("../features/users/AuditPage", () => ({
  default: () => {
    throw new Error("Cannot read properties of undefined (reading 'items')");
  },
}));

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  signedInAs(["*"]);
});
afterEach(() => {
  vi.restoreAllMocks();
  setSession(null);
  localStorage.clear();
});

/** No English developer page and no raw message reaches the user; the menu stays. */
function expectArabicOnly() {
  expect(document.body.textContent).not.toMatch(/Unexpected Application Error|Hey developer|Cannot read/);
  expect(screen.getByRole("navigation", { name: "القائمة الرئيسية" })).toBeInTheDocument();
}

describe("route errors", () => {
  it("offer to reload the page when a screen's code cannot be fetched", async () => {
    const reload = vi.fn();
    vi.spyOn(window, "location", "get").mockReturnValue({ ...window.location, reload });
    renderRoutes("/users/devices");
    const alert = await screen.findByRole("alert");
    expect(alert).toHaveTextContent("تعذّر تحميل هذه الشاشة");
    expectArabicOnly();
    fireEvent.click(screen.getByRole("button", { name: "إعادة تحميل الصفحة" }));
    expect(reload).toHaveBeenCalledOnce();
  });

  it("show the error block with a way back to the dashboard for any other failure", async () => {
    const { router } = renderRoutes("/users/audit");
    expect(await screen.findByRole("alert")).toHaveTextContent("حدث خطأ غير متوقع");
    expectArabicOnly();
    expect(console.error).toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "لوحة التحكم" }));
    expect(router.state.location.pathname).toBe("/");
    expect(await screen.findByRole("heading", { name: "لوحة التحكم" })).toBeInTheDocument();
  });

  it.each([
    ["Failed to fetch dynamically imported module: http://x/a.js", true],
    ["error loading dynamically imported module: http://x/a.js", true],
    ["Importing a module script failed.", true],
    ["Unable to preload CSS for /assets/a.css", true],
    ["Failed to fetch", false],
    ["Cannot read properties of undefined", false],
  ])("%s is a failed load: %s", (message, expected) =>
    expect(isScreenLoadError(new TypeError(message))).toBe(expected),
  );
});
