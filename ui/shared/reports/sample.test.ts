import { describe, expect, it } from "vitest";
import {
  agingBucket,
  cashMovement,
  dashboard,
  marginPct,
  missingRates,
  payables,
  periodOrMonth,
  profitAndLoss,
  profitReport,
  receivables,
  reportsSample,
} from ".";

const s = reportsSample();
const travelerMap = Object.fromEntries(s.travelers.map((t) => [t.id, t]));
const october = { from: "2026-10-01", to: "2026-10-31" };

describe("reports on the reference sample", () => {
  it("profit by month, service and user", () => {
    const byMonth = profitReport({ ...s, ...october, groupBy: "month" });
    expect(byMonth.rows.map((r) => r.bookingId)).toEqual(["b4", "b1", "b2", "b3"]);
    const [b4, b1, b2, b3] = byMonth.rows;
    expect([b4.cancelled, b4.sale, b4.cost, b4.profitBase]).toEqual([true, 100, 50, 50]);
    expect(b1.profitBase).toBe(200);
    expect([b2.saleBase, b2.costBase, b2.profitBase]).toEqual([200, 150, 50]);
    expect([b3.saleBase, b3.costBase, b3.profitBase]).toEqual([500, 400, 100]);
    expect(byMonth.groups.map((g) => g.key)).toEqual(["2026-10"]);
    expect(byMonth.totals).toEqual({
      bookings: 4,
      saleBase: 1800,
      costBase: 1400,
      profitBase: 400,
      marginPct: 22.2,
    });
    expect(byMonth.missingRates).toEqual([]);
    const byService = profitReport({ ...s, ...october, groupBy: "service" });
    expect(byService.groups.map((g) => [g.label, g.profitBase, g.marginPct])).toEqual([
      ["تذكرة طيران", 300, 20],
      ["معاملة فيزا", 100, 33.3],
    ]);
    const byUser = profitReport({ ...s, ...october, groupBy: "user" });
    expect(byUser.groups.map((g) => [g.key, g.profitBase])).toEqual([
      ["u1", 300],
      ["u2", 100],
    ]);
  });

  it("cash movement", () => {
    const m = cashMovement({ ...s, ...october });
    const figures = m.cashboxes.map((c) => [c.cashboxId, c.opening, c.totalIn, c.totalOut, c.closing]);
    expect(figures).toEqual([
      ["c1", 1000, 1200, 950, 1250],
      ["c2", 0, 1300000, 1200000, 100000],
      ["c3", 0, 0, 600, -600],
    ]);
    expect(m.currencies.find((c) => c.currency === "USD")).toEqual({
      currency: "USD",
      opening: 1000,
      totalIn: 1200,
      totalOut: 1550,
      closing: 650,
    });
    expect(m.lines).toHaveLength(12);
    const c1 = m.lines.filter((l) => l.cashboxId === "c1").map((l) => l.balance);
    expect(c1).toEqual([1300, 1800, 1400, 1750, 1350, 1250, 1200, 1250]);
  });

  it("receivables with ageing", () => {
    const r = receivables({ ...s, asOf: "2026-10-10", travelers: travelerMap });
    expect(
      r.rows.map((x) => [x.travelerId, x.currency, x.bookings, x.sale, x.paid, x.remaining, x.oldestDays]),
    ).toEqual([
      ["t1", "USD", 3, 1500, 300, 1200, 101],
      ["t1", "EUR", 1, 450, 0, 450, 8],
      ["t2", "SYP", 1, 2600000, 1300000, 1300000, 20],
    ]);
    expect(r.rows[0].aging).toEqual({ d0_30: 0, d31_60: 1000, d61_90: 0, d90_plus: 200 });
    expect(r.rows.map((x) => x.remainingBase)).toEqual([1200, 500, 108.33]);
    expect(r.totalBase).toBe(1808.33);
    expect(r.agingBase).toEqual({ d0_30: 608.33, d31_60: 1000, d61_90: 0, d90_plus: 200 });
  });

  it("payables", () => {
    const p = payables({ ...s, asOf: "2026-10-10" });
    expect(p.rows.map((x) => [x.name, x.currency, x.cost, x.paid, x.remaining, x.remainingBase])).toEqual([
      ["أجنحة الشام للطيران", "USD", 1050, 500, 550, 550],
      ["أجنحة الشام للطيران", "EUR", 360, 0, 360, 400],
      ["سفارة", "SYP", 1950000, 0, 1950000, 162.5],
    ]);
    expect(p.totalBase).toBe(1112.5);
  });

  it("profit and loss", () => {
    const pnl = profitAndLoss({ ...s, month: "2026-10" });
    expect(pnl.bookings.profitBase).toBe(400);
    expect(pnl.expenses).toEqual([
      { name: "إيجار", vouchers: 1, amountBase: 100 },
      { name: "رواتب", vouchers: 1, amountBase: 100 },
    ]);
    expect([pnl.expensesBase, pnl.netBase]).toEqual([200, 200]);
  });

  it("dashboard", () => {
    const d = dashboard({
      today: "2026-10-01",
      bookings: s.bookings,
      travelers: s.travelers,
      documents: s.documents,
      finance: { cashboxes: s.cashboxes, vouchers: s.vouchers, rates: s.rates, receivables: true },
    });
    expect([d.openBookings, d.docsPending]).toEqual([4, 1]);
    expect(d.attention.items.map((i) => [i.kind, i.refId, i.title, i.detail, i.daysLeft])).toEqual([
      ["missing_docs", "b3", "أحمد الحلبي", "B3", 19],
      ["visa_expiring", "t2", "سارة الشامي", null, 24],
      ["passport_expiring", "t1", "أحمد الحلبي", "N1111111", 101],
    ]);
    expect(d.finance?.cashboxes.map((c) => [c.id, c.balance])).toEqual([
      ["c1", 2249],
      ["c2", 100000],
      ["c3", -600],
    ]);
    expect(d.finance?.receivablesBase).toBe(1808.33);
    expect(d.finance?.recentVouchers.map((v) => v.id)).toEqual(["v14", "v13", "x2", "x1", "v10"]);
  });

  it("ids pass through idOf", () => {
    const mapped = reportsSample((id) => `id-${id}`);
    expect(mapped.vouchers[11].reversesId).toBe("id-x1");
    expect(Object.keys(mapped.serviceNames)).toEqual(["id-st-flight", "id-st-visa"]);
  });
});

describe("period, ageing, missing rates and margin", () => {
  it.each([
    [
      [undefined, undefined],
      ["2026-10-01", "2026-10-31"],
    ],
    [
      [undefined, "2026-08-20"],
      ["2026-08-01", "2026-08-20"],
    ],
    [
      ["2026-12-05", undefined],
      ["2026-12-05", "2026-12-31"],
    ],
    [
      ["2026-10-03", undefined],
      ["2026-10-03", "2026-10-31"],
    ],
  ])("periodOrMonth %j", ([from, to], [wantFrom, wantTo]) => {
    expect(periodOrMonth("2026-10-15", from, to)).toEqual({ from: wantFrom, to: wantTo });
  });
  it("buckets, missing rates and margins", () => {
    expect([30, 31, 90, 91].map(agingBucket)).toEqual(["d0_30", "d31_60", "d61_90", "d90_plus"]);
    const eur = [{ currency: "EUR", date: "2030-01-01", rateToBase: 0.9 }];
    expect(missingRates(["SYP", "USD", "EUR", "SYP"], eur)).toEqual(["SYP"]);
    expect([marginPct(1, 3), marginPct(1, 0)]).toEqual([33.3, null]);
  });
});
