import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { openMigratedDb } from "../../core/testing/sqljs";
import { reportsSample, type CashMovement, type Dashboard, type ProfitReport } from "../../shared/reports";
import { parseTravelerIds, toReportBooking } from "./localReads";
import { createLocalReports } from "./localReports";
import { TENANT, insertRows, seedReportData } from "./testing";
import type { ReportReader } from "./types";

/** The expected records the shared rules give on the reference sample, as both languages check them. */
function vector<T>(name: string, index = 0): { args: Record<string, unknown>; expect: T } {
  const file = resolve(import.meta.dirname, `../../../tests/vectors/sample-${name}.json`);
  const cases = (
    JSON.parse(readFileSync(file, "utf8")) as { cases: { args: [Record<string, unknown>]; expect: T }[] }
  ).cases;
  return { args: cases[index].args[0], expect: cases[index].expect };
}

const sample = reportsSample();
const SIGNED_IN = { id: "u1", name: sample.userNames.u1 };
const UNKNOWN_USER = "غير معروف";
const byId = <T extends { id?: string; cashboxId?: string }>(list: readonly T[]) =>
  [...list].sort((a, b) => ((a.id ?? a.cashboxId)! < (b.id ?? b.cashboxId)! ? -1 : 1));

// Only the signed-in user's name is known on the device: the other creator shows as unknown.
function withOnlySignedInName(report: ProfitReport): ProfitReport {
  const other = sample.userNames.u2;
  return {
    ...report,
    rows: report.rows.map((r) => (r.userName === other ? { ...r, userName: UNKNOWN_USER } : r)),
    groups: report.groups.map((g) => (g.key === "u2" ? { ...g, key: "-", label: UNKNOWN_USER } : g)),
  };
}

const sortCashboxes = (m: CashMovement): CashMovement => ({ ...m, cashboxes: byId(m.cashboxes) });
const sortDashboard = (d: Dashboard): Dashboard =>
  d.finance ? { ...d, finance: { ...d.finance, cashboxes: byId(d.finance.cashboxes) } } : d;

let today = "2026-10-10";
let permissions = new Set(["finance.view", "finance.balances.view"]);
let reports: ReportReader;

beforeAll(async () => {
  const { raw, db } = await openMigratedDb();
  await seedReportData(raw, sample);
  // What must never count: another office's records, a deleted booking and a marked duplicate traveller.
  await seedReportData(
    raw,
    reportsSample((id) => `other-${id}`),
    "99999999-9999-4999-8999-999999999999",
  );
  const b1 = (await raw.select("SELECT * FROM bookings WHERE id = 'b1'"))[0];
  await insertRows(raw, "bookings", [{ ...b1, id: "b-deleted", deleted_at: "2026-10-02T00:00:00.000Z" }]);
  const t1 = (await raw.select("SELECT * FROM travelers WHERE id = 't1'"))[0];
  await insertRows(raw, "travelers", [
    { ...t1, id: "t-duplicate", passport_expiry: "2026-10-05", duplicate_of: "t1" },
  ]);
  reports = createLocalReports({
    db: async () => db,
    tenantId: () => TENANT,
    today: () => today,
    user: () => SIGNED_IN,
    can: (p) => permissions.has(p),
  });
});

describe("reports computed from the local database of the reference sample", () => {
  it.each(["month", "service", "user"] as const)("profit grouped by %s", async (groupBy) => {
    const index = ["month", "service", "user"].indexOf(groupBy);
    const { args, expect: wanted } = vector<ProfitReport>("profitReport", index);
    expect(args.groupBy).toBe(groupBy);
    const report = await reports.profit({ from: "2026-10-01", to: "2026-10-31", groupBy });
    expect(report).toEqual(withOnlySignedInName(wanted));
  });

  it("profit over the month of today when no period is given", async () => {
    today = "2026-10-20";
    const report = await reports.profit({ groupBy: "month" });
    expect([report.from, report.to, report.totals.profitBase]).toEqual(["2026-10-01", "2026-10-31", 400]);
  });

  it("cash movement of every cashbox and of one inactive cashbox", async () => {
    const all = vector<CashMovement>("cashMovement", 0);
    const got = await reports.cashMovement({ from: "2026-10-01", to: "2026-10-31" });
    expect(sortCashboxes(got)).toEqual(sortCashboxes(all.expect));
    const old = vector<CashMovement>("cashMovement", 1);
    expect(old.args.cashboxId).toBe("c4");
    expect(await reports.cashMovement({ from: "2026-10-01", to: "2026-10-31", cashboxId: "c4" })).toEqual(
      old.expect,
    );
  });

  it("receivables and payables as of today", async () => {
    today = "2026-10-10";
    expect(await reports.receivables()).toEqual(vector("receivables", 0).expect);
    expect(await reports.payables()).toEqual(vector("payables").expect);
  });

  it("profit and loss of a month, and of the current month without one", async () => {
    expect(await reports.pnl("2026-10")).toEqual(vector("profitAndLoss").expect);
    today = "2026-11-15";
    expect((await reports.pnl()).month).toBe("2026-11");
  });

  it("dashboard with and without the receivables permission", async () => {
    today = "2026-10-01";
    permissions = new Set(["finance.view", "finance.balances.view"]);
    expect(sortDashboard(await reports.dashboard())).toEqual(
      sortDashboard(vector<Dashboard>("dashboard", 0).expect),
    );
    permissions = new Set(["finance.view"]);
    expect(sortDashboard(await reports.dashboard())).toEqual(
      sortDashboard(vector<Dashboard>("dashboard", 1).expect),
    );
    permissions = new Set();
    expect((await reports.dashboard()).finance).toBeNull();
  });
});

describe("local rows to report records", () => {
  it.each([
    ['["t1","t2"]', ["t1", "t2"]],
    ['["t1",7,null]', ["t1"]],
    ['{"t1":true}', []],
    ["not json", []],
    [null, []],
  ])("traveller ids of %j", (text, ids) => {
    expect(parseTravelerIds(text)).toEqual(ids);
  });

  it("keeps a missing cost, and counts a currency outside the table as dollars", () => {
    const booking = toReportBooking({
      id: "b",
      sale_amount: "120.5",
      sale_currency: "XXX",
      cost_amount: null,
      cost_currency: null,
      traveler_ids: "[]",
    });
    expect(booking).toMatchObject({
      saleAmount: 120.5,
      saleCurrency: "USD",
      costAmount: null,
      costCurrency: null,
    });
  });
});
