import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { NetworkError } from "../../core/api";
import { getToasts } from "../../core/feature";
import { setSession } from "../../core/session";
import { openMigratedDb } from "../../core/testing/sqljs";
import { todayDate } from "../../kit";
import { addDays, monthOf, reportsSample, type Dashboard } from "../../shared/reports";
import { renderRoutes, signedInAs } from "../../shell/testing";
import { setReportReaderForTests } from "./api";
import { createLocalReports } from "./localReports";
import { movePeriod } from "./PeriodPicker";
import { TENANT, seedReportData } from "./testing";
import type { ReportReader } from "./types";

vi.mock("../../core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../core/sync")>()),
  startSyncLoop: () => () => {},
}));
// Canvas drawing is the chart library's; the screens only hand it their figures.
vi.mock("./BarChart", () => ({
  default: ({ label }: { label: string }) => <div role="img" aria-label={label} />,
}));

vi.setConfig({ testTimeout: 20_000 });

const REPORTS = [
  "reports.view",
  "reports.export",
  "bookings.view_cost",
  "finance.view",
  "finance.balances.view",
];
const OFFLINE_EXPORT = "التصدير يحتاج اتصالاً بالخادم. تقدر تطبع التقرير بدون اتصال.";
const period = () => document.querySelector(".report-period");
const toasts = () => getToasts().map((t) => `${t.tone}:${t.message}`);

let device: ReportReader;

beforeAll(async () => {
  const { raw, db } = await openMigratedDb();
  await seedReportData(raw, reportsSample());
  device = createLocalReports({
    db: async () => db,
    tenantId: () => TENANT,
    today: () => "2026-10-10",
    user: () => ({ id: "u1", name: "ليلى" }),
    can: () => true,
  });
});

beforeEach(() => {
  signedInAs(REPORTS);
  setReportReaderForTests(device);
});
afterEach(() => {
  setSession(null);
  setReportReaderForTests(null);
  vi.unstubAllGlobals();
  vi.useRealTimers();
  document.documentElement.classList.remove("printing");
});

describe("period picker", () => {
  it.each([
    ["from after to moves to", "from", "2026-11-05", { from: "2026-11-05", to: "2026-11-05" }],
    ["from inside keeps to", "from", "2026-10-07", { from: "2026-10-07", to: "2026-10-31" }],
    ["to before from moves from", "to", "2026-09-20", { from: "2026-09-20", to: "2026-09-20" }],
    ["a cleared field changes nothing", "to", "", { from: "2026-10-01", to: "2026-10-31" }],
  ] as const)("%s", (_, end, value, period) => {
    expect(movePeriod({ from: "2026-10-01", to: "2026-10-31" }, end, value)).toEqual(period);
  });

  it("a from after the period's end moves both ends in the URL and reads that period", async () => {
    const profit = vi.spyOn(device, "profit");
    const { router } = renderRoutes("/reports?from=2026-10-01&to=2026-10-31");
    await screen.findByRole("heading", { name: "حسب الشهر" });
    fireEvent.change(screen.getByLabelText("من"), { target: { value: "05/11/2026" } });
    await waitFor(() => expect(router.state.location.search).toBe("?from=2026-11-05&to=2026-11-05"));
    await waitFor(() =>
      expect(profit).toHaveBeenLastCalledWith({ from: "2026-11-05", to: "2026-11-05", groupBy: "month" }),
    );
    await waitFor(() => expect(period()).toHaveTextContent("من 2026-11-05 إلى 2026-11-05"));
  });
});

describe("report pages", () => {
  it("profit on the sample, with the device note", async () => {
    renderRoutes("/reports?from=2026-10-01&to=2026-10-31&groupBy=service");
    const byService = (await screen.findByRole("heading", { name: "حسب الخدمة" })).closest("section")!;
    expect(within(byService).getByText("تذكرة طيران")).toBeInTheDocument();
    expect(within(byService).getByText("33.3%")).toBeInTheDocument();
    expect(screen.getByText("ملغى")).toBeInTheDocument();
    expect(
      await screen.findByText("محسوب من بيانات هذا الجهاز: يعمل بدون اتصال، ويشمل ما وصل بآخر مزامنة."),
    ).toBeInTheDocument();
  });

  it("without the cost permission only three tabs, /reports lands on the cash report, pnl is refused", async () => {
    signedInAs(["reports.view", "finance.view"]);
    const { router } = renderRoutes("/reports");
    await waitFor(() => expect(router.state.location.pathname).toBe("/reports/cash"));
    const tabs = await screen.findByRole("navigation", { name: "التقارير" });
    expect(
      within(tabs)
        .getAllByRole("link")
        .map((a) => a.textContent),
    ).toEqual(["حركة الصندوق", "ذمم العملاء", "ذمم الموردين"]);
    await act(() => router.navigate("/reports/pnl"));
    expect(await screen.findByText("لا تملك صلاحية عرض هذا التقرير")).toBeInTheDocument();
  });

  it("an invalid month shows the current one; the next month is disabled there", async () => {
    const current = monthOf(todayDate());
    renderRoutes("/reports/pnl?month=2026-13");
    await waitFor(() => expect(period()).toHaveTextContent(`شهر ${current} (`));
    expect(screen.getByRole("button", { name: "الشهر التالي" })).toBeDisabled();
  });

  it("names the currencies without a rate and links to the rates", async () => {
    const receivables = await device.receivables();
    setReportReaderForTests({
      ...device,
      source: "server",
      receivables: async () => ({ ...receivables, missingRates: ["EUR", "TRY"] }),
    });
    renderRoutes("/reports/receivables");
    const warning = await screen.findByRole("alert");
    expect(warning).toHaveTextContent(
      "لا يوجد سعر صرف لـ EUR، TRY، فحُسبت مبالغها 1 = 1 دولار والمجاميع بالدولار غير دقيقة. أدخل السعر",
    );
    expect(
      within(warning)
        .getAllByText(/EUR|TRY/)
        .map((e) => e.tagName),
    ).toEqual(["STRONG", "STRONG"]);
    expect(within(warning).getByRole("link", { name: "أدخل السعر" })).toHaveAttribute(
      "href",
      "/finance/rates",
    );
    expect(await screen.findByText("محسوب على الخادم.")).toBeInTheDocument();
  });

  it("no warning when every rate exists", async () => {
    renderRoutes("/reports/payables");
    await screen.findByRole("heading", { name: "المستحق لكل مورد" });
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a failed read says why", async () => {
    setReportReaderForTests({ ...device, payables: () => Promise.reject(new NetworkError("down")) });
    renderRoutes("/reports/payables");
    expect(await screen.findByText("تعذّر تحميل التقرير")).toBeInTheDocument();
    expect(await screen.findByText("تعذّر الاتصال بالخادم")).toBeInTheDocument();
  });
});

describe("print and export", () => {
  it("export without the server says so and leaves printing to work", async () => {
    const fetch = vi.fn(() => Promise.reject(new TypeError("Failed to fetch")));
    vi.stubGlobal("fetch", fetch);
    const print = vi.fn(() => expect(document.documentElement).toHaveClass("printing"));
    vi.stubGlobal("print", print);
    renderRoutes("/reports/receivables");
    await screen.findByRole("heading", { name: "المتبقي على العملاء" });

    fireEvent.click(screen.getByRole("button", { name: "PDF" }));
    expect(screen.getByRole("button", { name: "جارٍ التصدير…" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Excel" })).toBeDisabled();
    await waitFor(() => expect(toasts()).toContain(`bad:${OFFLINE_EXPORT}`));
    const urls = fetch.mock.calls.map((call: unknown[]) => String(call[0]));
    expect(urls.filter((u) => u.includes("/reports/"))).toEqual([
      expect.stringContaining("/reports/receivables?format=pdf"),
    ]);
    expect(screen.getByRole("button", { name: "PDF" })).toBeEnabled();

    fireEvent.click(screen.getByRole("button", { name: "طباعة" }));
    expect(print).toHaveBeenCalledOnce();
    window.dispatchEvent(new Event("afterprint"));
    expect(document.documentElement).not.toHaveClass("printing");
  });

  it("a download takes the server's file name and releases its link later", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    vi.stubGlobal(
      "fetch",
      vi.fn(
        async () =>
          new Response("x", {
            headers: { "content-disposition": 'attachment; filename="pnl-2026-10.xlsx"' },
          }),
      ),
    );
    const created = vi.fn(() => "blob:report");
    const revoked = vi.fn();
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked }));
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
    renderRoutes("/reports/pnl?month=2026-10");
    await screen.findByRole("heading", { name: "الحساب" });
    fireEvent.click(screen.getByRole("button", { name: "Excel" }));
    await waitFor(() => expect(clicked).toEqual(["pnl-2026-10.xlsx"]));
    expect(revoked).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(revoked).toHaveBeenCalledWith("blob:report");
  });

  it("without the export permission only printing is offered", async () => {
    signedInAs(["reports.view"]);
    renderRoutes("/reports/payables");
    await screen.findByRole("heading", { name: "المستحق لكل مورد" });
    expect(screen.getByRole("button", { name: "طباعة" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "PDF" })).toBeNull();
  });
});

describe("dashboard", () => {
  const today = todayDate();
  const board = (overrides: Partial<Dashboard> = {}): Dashboard => ({
    today,
    openBookings: 2,
    docsPending: 1,
    attention: {
      items: [
        {
          kind: "missing_docs",
          refId: "b9",
          title: "أحمد الحلبي",
          detail: "B9",
          date: addDays(today, -3),
          daysLeft: -3,
        },
        {
          kind: "passport_expiring",
          refId: "t2",
          title: "سارة الشامي",
          detail: "N2",
          date: null,
          daysLeft: 40,
        },
      ],
      counts: { missing_docs: 1, passport_expiring: 1, visa_expiring: 0 },
    },
    finance: {
      cashboxes: [{ id: "c1", name: "صندوق الدولار", currency: "USD", balance: -20 }],
      receivablesBase: 1808.33,
      missingRates: ["EUR"],
      recentVouchers: [],
    },
    ...overrides,
  });

  it("shows the figures, the attention list and the missing rate, and reloads every minute", async () => {
    signedInAs([...REPORTS, "reports.dashboard.view"]);
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const read = vi.fn(async () => board());
    setReportReaderForTests({ ...device, dashboard: read });
    renderRoutes("/");
    const late = await screen.findByText("السفر منذ 3 يوم");
    expect(late).toHaveClass("is-urgent");
    expect(screen.getByText("ينتهي بعد 40 يوم")).not.toHaveClass("is-urgent");
    expect(period()).toHaveTextContent(`أهلاً سامر · ${today}`);
    expect(screen.getByText("حجوزات مفتوحة").closest("a")).toHaveAttribute("href", "/bookings");
    expect(screen.getByText("صندوق الدولار").closest("a")).toHaveAttribute(
      "href",
      "/reports/cash?cashboxId=c1",
    );
    expect(screen.getByRole("alert")).toHaveTextContent(
      "لا يوجد سعر صرف لـ EUR: الذمم بالدولار غير دقيقة. أدخل السعر",
    );
    expect(screen.getByText("لا توجد سندات بعد")).toBeInTheDocument();
    expect(await screen.findByRole("img", { name: "أرصدة الصناديق · USD" })).toBeInTheDocument();
    expect(await screen.findByRole("img", { name: "أعمار ذمم العملاء" })).toBeInTheDocument();

    expect(read).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    await waitFor(() => expect(read).toHaveBeenCalledTimes(2));
  });

  it("without the permission only the refusal; without finance the money note", async () => {
    signedInAs(["reports.view"]);
    const { unmount } = renderRoutes("/");
    expect(await screen.findByText("لا تملك صلاحية عرض لوحة التحكم")).toBeInTheDocument();
    unmount();
    signedInAs(["reports.dashboard.view"]);
    setReportReaderForTests({ ...device, dashboard: async () => board({ finance: null }) });
    renderRoutes("/");
    expect(await screen.findByText("البطاقات المالية تظهر لمن عنده صلاحية المالية.")).toBeInTheDocument();
    expect(screen.queryByText("آخر الحركات المالية")).toBeNull();
  });
});
