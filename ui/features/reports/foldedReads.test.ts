import { beforeAll, describe, expect, it } from "vitest";
import { openMigratedDb } from "../../core/testing/sqljs";
import {
  addDays,
  cashMovement,
  dashboard,
  monthRange,
  payables,
  periodOrMonth,
  profitAndLoss,
  profitReport,
  receivables,
  type ReportBooking,
  type ReportsSample,
  type ReportVoucher,
} from "../../shared/reports";
import type { LocalDb } from "../../core/db";
import { localReads } from "./localReads";
import { createLocalReports } from "./localReports";
import { TENANT, insertRows, seedReportData } from "./testing";
import type { ReportReader } from "./types";

const OTHER_OFFICE = "99999999-9999-4999-8999-999999999999";
const TODAY = "2026-10-20";
const USER = { id: "u1", name: "مدير" };

/**
 * An office whose vouchers the folded reads could count wrongly: payments in another currency at dated rates,
 * customers known only by the names on their vouchers, over- and exactly-paid bookings, supplier vouchers of
 * cancelled, deleted and unknown bookings, refunds, a reversed expense, and vouchers on and around the bounds of
 * October.
 */
function trickyOffice(idOf: (id: string) => string = (id) => id): ReportsSample {
  const id = (value: string | null) => (value === null ? null : idOf(value));
  const booking = (over: Partial<ReportBooking> & { id: string }): ReportBooking => ({
    number: over.id.toUpperCase(),
    serviceTypeId: "st",
    supplierId: "s1",
    travelerIds: ["t1"],
    travelDate: "2026-10-10",
    saleAmount: 100,
    saleCurrency: "USD",
    costAmount: 80,
    costCurrency: "USD",
    status: "confirmed",
    createdBy: "u1",
    createdAt: "2026-09-05T10:00:00.000Z",
    ...over,
  });
  let n = 0;
  const voucher = (over: Partial<ReportVoucher>): ReportVoucher => {
    n += 1;
    return {
      id: `v${n}`,
      type: "in",
      direction: "in",
      amount: 10,
      currency: "USD",
      rateToBase: 1,
      cashboxId: "c1",
      bookingId: null,
      partyType: "traveler",
      partyId: null,
      partyName: null,
      note: null,
      date: "2026-10-05",
      number: `N-${n}`,
      localNumber: null,
      reversesId: null,
      reversedBy: null,
      createdAt: `2026-10-05T00:00:${String(n).padStart(2, "0")}.000Z`,
      ...over,
    };
  };
  const customer = (bookingId: string, amount: number, over: Partial<ReportVoucher> = {}) =>
    voucher({ bookingId, partyId: "t1", amount, ...over });
  const supplier = (
    partyId: string,
    bookingId: string | null,
    amount: number,
    over: Partial<ReportVoucher> = {},
  ) => voucher({ type: "out", direction: "out", partyType: "supplier", partyId, bookingId, amount, ...over });
  const expense = (partyName: string, amount: number, date: string, over: Partial<ReportVoucher> = {}) =>
    voucher({ type: "expense", direction: "out", partyType: "expense", partyName, amount, date, ...over });
  const syp = (amount: number) => ({ currency: "SYP", cashboxId: "c2", rateToBase: amount });
  const bookings = [
    // Paid in dollars and in pounds at the rate of the payment's day.
    booking({ id: "b1", saleAmount: 500.5, travelDate: "2026-10-01" }),
    // Customers known only by the names on their vouchers (the first named one counts), in pounds: each row is
    // rounded to dollars on its own.
    booking({ id: "b2", travelerIds: [], saleAmount: 2_600_000, saleCurrency: "SYP", costCurrency: "SYP" }),
    booking({ id: "b10", travelerIds: [], saleAmount: 1_000_000, saleCurrency: "SYP", costCurrency: "SYP" }),
    booking({ id: "b11", travelerIds: [], saleAmount: 1_000_000, saleCurrency: "SYP", costCurrency: "SYP" }),
    // A traveller this device does not hold.
    booking({ id: "b3", travelerIds: ["t-gone"], saleAmount: 300, travelDate: "2026-10-31" }),
    booking({ id: "b4", status: "cancelled", saleCurrency: "EUR", costCurrency: "EUR", saleAmount: 450 }),
    // Paid beyond its sale, paid exactly, and short of less than a unit.
    booking({ id: "b5", saleAmount: 100 }),
    booking({ id: "b6", saleAmount: 100.25, travelDate: "2026-11-01" }),
    booking({ id: "b12", saleAmount: 100.3 }),
    // Cost in euros, paid to the supplier in dollars.
    booking({ id: "b7", costAmount: 90, costCurrency: "EUR", supplierId: "s2", travelDate: "2026-09-30" }),
    booking({ id: "b8", costAmount: 60.1, costCurrency: null, status: "docs_pending", travelerIds: ["t2"] }),
    booking({
      id: "b9",
      supplierId: null,
      costAmount: null,
      status: "draft",
      createdAt: "2026-06-01T08:00:00.000Z",
    }),
  ];
  const vouchers = [
    voucher({ date: "2026-09-30", amount: 1000, partyType: "cashbox", partyName: "رصيد" }),
    customer("b1", 100.25, { date: "2026-10-01" }),
    customer("b1", 1_300_000, { ...syp(13000), date: "2026-09-15" }),
    customer("b1", 120_000, { ...syp(12000), date: "2026-10-02" }),
    customer("b2", 500_000, { ...syp(12000), partyId: null, date: "2026-10-01" }),
    customer("b2", 700_000, { ...syp(12000), partyId: null, partyName: "سامر" }),
    customer("b2", 100_000, { ...syp(12000), partyId: null, partyName: "غيره", date: "2026-10-07" }),
    customer("b10", 0, { ...syp(12000), partyId: null, partyName: "رامي" }),
    customer("b11", 0, { ...syp(12000), partyId: null, partyName: "هادي" }),
    customer("b3", 50, { partyId: null, partyName: "زبون قديم" }),
    customer("b4", 400, { currency: "EUR", rateToBase: 0.9, cashboxId: "c3" }),
    customer("b4", 200, { type: "refund", direction: "out", date: "2026-10-06" }),
    customer("b5", 120),
    customer("b6", 100.25, { date: "2026-10-31" }),
    customer("b12", 100),
    supplier("s1", "b4", 300, { currency: "EUR", rateToBase: 0.9 }),
    supplier("s2", "b7", 50),
    supplier("s2", "b7", 20.5),
    supplier("s2", null, 240_000, syp(12000)),
    supplier("s1", "b8", 30),
    supplier("s1", "b8", 5, { type: "refund", direction: "in", partyName: "شركة الطيران" }),
    supplier("s1", "b8", 10.05),
    supplier("s1", "b-deleted", 7),
    supplier("s3", "b-unknown", 9),
    supplier("s3", null, 4, { partyName: "مورد مجهول" }),
    supplier("s3", null, 3, { partyName: "اسم آخر" }),
    expense("إيجار", 100, "2026-10-01"),
    expense(" إيجار ", 40, "2026-10-31"),
    expense("إيجار", 70, "2026-11-01"),
    expense("رواتب", 33, "2026-09-30"),
    expense("قرطاسية", 25, "2026-10-05", { id: "x1", reversedBy: "x2" }),
    expense("قرطاسية", 25, "2026-10-05", { id: "x2", direction: "in", reversesId: "x1" }),
    expense("رواتب", 60_000, "2026-10-05", syp(12000)),
    voucher({ type: "transfer", direction: "out", partyType: "cashbox", amount: 15, date: "2026-10-31" }),
    voucher({
      cashboxId: "c3",
      currency: "EUR",
      rateToBase: 0.9,
      partyType: "cashbox",
      amount: 5,
      date: "2026-08-01",
    }),
  ];
  return {
    rates: [
      { currency: "SYP", date: "2026-09-01", rateToBase: 13000 },
      { currency: "SYP", date: "2026-10-01", rateToBase: 12000 },
      { currency: "EUR", date: "2026-09-01", rateToBase: 0.9 },
    ],
    bookings: bookings.map((b) => ({
      ...b,
      id: idOf(b.id),
      supplierId: id(b.supplierId),
      travelerIds: b.travelerIds.map(idOf),
    })),
    vouchers: vouchers.map((v) => ({
      ...v,
      id: idOf(v.id),
      cashboxId: idOf(v.cashboxId),
      bookingId: id(v.bookingId),
      partyId: id(v.partyId),
      reversesId: id(v.reversesId),
      reversedBy: id(v.reversedBy),
    })),
    cashboxes: [
      { id: idOf("c1"), name: "الدولار", currency: "USD", isActive: true },
      { id: idOf("c2"), name: "الليرة", currency: "SYP", isActive: true },
      { id: idOf("c3"), name: "اليورو القديم", currency: "EUR", isActive: false },
      { id: idOf("c4"), name: "فارغ", currency: "USD", isActive: true },
    ],
    travelers: ["t1", "t2"].map((t, i) => ({
      id: idOf(t),
      fullName: `مسافر ${i + 1}`,
      mobile: `09${i}`,
      passportNo: `N${i}`,
      passportExpiry: i === 0 ? "2026-12-01" : "2030-01-01",
    })),
    documents: [{ travelerId: idOf("t2"), typeKey: "visa", expiryDate: "2026-11-10" }],
    serviceNames: { [idOf("st")]: "خدمة" },
    userNames: {},
    supplierNames: { [idOf("s1")]: "الخطوط", [idOf("s2")]: "السفارة" },
  };
}

/** The reports as the rules give them over every row of the office, read without any folding. */
function overEveryRow(db: Pick<LocalDb, "select">): ReportReader {
  const r = localReads(db, TENANT);
  const userNames = { [USER.id]: USER.name };
  return {
    source: "device",
    async dashboard() {
      const [bookings, travelers, documents, cashboxes, vouchers, rates] = await Promise.all([
        r.bookings(),
        r.travelers(),
        r.visaDocuments(),
        r.cashboxes(),
        r.vouchers(),
        r.rates(),
      ]);
      return dashboard({
        today: TODAY,
        bookings,
        travelers,
        documents,
        finance: { cashboxes, vouchers, rates, receivables: true },
      });
    },
    async profit({ from, to, groupBy }) {
      const period = periodOrMonth(TODAY, from, to);
      const [bookings, vouchers, rates, serviceNames] = await Promise.all([
        r.bookings(),
        r.vouchers(),
        r.rates(),
        r.serviceNames(),
      ]);
      return profitReport({ bookings, vouchers, rates, serviceNames, userNames, ...period, groupBy });
    },
    async cashMovement({ from, to, cashboxId }) {
      const period = periodOrMonth(TODAY, from, to);
      const [cashboxes, vouchers] = await Promise.all([r.cashboxes(), r.vouchers()]);
      return cashMovement({ cashboxes, vouchers, ...period, cashboxId });
    },
    async receivables() {
      const [bookings, vouchers, rates, travelers] = await Promise.all([
        r.bookings(),
        r.vouchers(),
        r.rates(),
        r.travelers({ withDuplicates: true }),
      ]);
      const directory = Object.fromEntries(travelers.map((t) => [t.id, t]));
      return receivables({ bookings, vouchers, rates, asOf: TODAY, travelers: directory });
    },
    async payables() {
      const [bookings, vouchers, rates, supplierNames] = await Promise.all([
        r.bookings(),
        r.vouchers(),
        r.rates(),
        r.supplierNames(),
      ]);
      return payables({ bookings, vouchers, rates, asOf: TODAY, supplierNames });
    },
    async pnl(month) {
      const shown = month ?? "2026-10";
      const [bookings, vouchers, rates] = await Promise.all([
        r.bookings(monthRange(shown)),
        r.vouchers(),
        r.rates(),
      ]);
      return profitAndLoss({ bookings, vouchers, rates, serviceNames: {}, userNames: {}, month: shown });
    },
  };
}

let device: ReportReader;
let reference: ReportReader;

beforeAll(async () => {
  const { raw, db } = await openMigratedDb();
  await seedReportData(raw, trickyOffice());
  await seedReportData(
    raw,
    trickyOffice((id) => `other-${id}`),
    OTHER_OFFICE,
  );
  const [b1] = await raw.select("SELECT * FROM bookings WHERE id = 'b1'");
  await insertRows(raw, "bookings", [
    {
      ...b1,
      id: "b-deleted",
      supplier_id: "s1",
      cost_currency: "EUR",
      deleted_at: "2026-10-02T00:00:00.000Z",
    },
  ]);
  device = createLocalReports({
    db: async () => db,
    tenantId: () => TENANT,
    today: () => TODAY,
    user: () => USER,
    can: () => true,
  });
  reference = overEveryRow(db);
});

describe("reports read through sums and folded vouchers give the figures of the rules over every row", () => {
  it.each([
    ["October", "2026-10-01", "2026-10-31"],
    ["one day on the bounds", "2026-10-31", "2026-10-31"],
    ["a start after the end", "2026-10-20", "2026-10-05"],
    ["the month of today", undefined, undefined],
  ])("cash movement over %s, of every cashbox and of each one", async (_, from, to) => {
    expect(await device.cashMovement({ from, to })).toEqual(await reference.cashMovement({ from, to }));
    for (const cashboxId of ["c1", "c2", "c3", "c4"]) {
      expect(await device.cashMovement({ from, to, cashboxId })).toEqual(
        await reference.cashMovement({ from, to, cashboxId }),
      );
    }
  });

  it.each([
    ["2026-10-01", "2026-10-31", "service"],
    ["2026-09-30", "2026-10-01", "month"],
    ["2026-01-01", "2026-12-31", "user"],
  ] as const)("profit from %s to %s by %s", async (from, to, groupBy) => {
    expect(await device.profit({ from, to, groupBy })).toEqual(await reference.profit({ from, to, groupBy }));
  });

  it("receivables, payables and the profit and loss of two months", async () => {
    const owed = await device.receivables();
    expect(owed).toEqual(await reference.receivables());
    expect(owed.rows.map((r) => r.name)).toContain("سامر");
    const due = await device.payables();
    expect(due).toEqual(await reference.payables());
    expect(due.rows.map((r) => [r.name, r.currency])).toEqual(
      expect.arrayContaining([
        ["السفارة", "EUR"],
        ["مورد مجهول", "USD"],
      ]),
    );
    for (const month of ["2026-10", "2026-11"]) {
      expect(await device.pnl(month)).toEqual(await reference.pnl(month));
    }
  });

  it("dashboard", async () => {
    const shown = await device.dashboard();
    expect(shown).toEqual(await reference.dashboard());
    expect(shown.finance?.recentVouchers).toHaveLength(5);
  });
});

/**
 * An office with more of each attention item than the dashboard lists, many on the same dates and under the same
 * names, some dated in a form other than YYYY-MM-DD; travellers marked as duplicates or deleted; and customers
 * owing in several bookings and currencies, with lists of travellers that only the rule can read.
 */
function crowdedOffice(lead: "bookings" | "passports" | "visas"): ReportsSample {
  // The first items listed are of the leading kind, so that its cut at the listed count shows.
  const after = (kind: typeof lead, days: number) => addDays(TODAY, days + (kind === lead ? 0 : 10));
  const names = ["سامر", "رامي", "هادي", "سامر", "ليلى"];
  const travelers = Array.from({ length: 40 }, (_, i) => ({
    id: `t${i}`,
    fullName: names[i % names.length],
    mobile: `09${i}`,
    passportNo: `P${i}`,
    passportExpiry: i === 37 ? "2026-10-3" : after("passports", (i % 5) - 1),
  }));
  const currencies = ["USD", "SYP", "EUR", "KWD", "TRY"];
  const bookings: ReportBooking[] = Array.from({ length: 71 }, (_, i) => ({
    id: `cb${i}`,
    number: `C${i}`,
    serviceTypeId: "st",
    supplierId: "s1",
    travelerIds: i % 13 === 0 ? [] : [`t${i % 30}`],
    travelDate: i === 10 ? "2026-10-3" : after("bookings", ((i >> 1) % 4) + 1),
    // The last owes half a cent alone, which the rule rounds to a cent.
    saleAmount: i === 70 ? 0.005 : currencies[i % 5] === "SYP" ? 1_000_001 + i * 7 : 100.05 + i,
    saleCurrency: currencies[i % 5],
    costAmount: 50,
    costCurrency: null,
    status: i % 2 === 0 ? "docs_pending" : ["confirmed", "draft", "done", "cancelled"][i % 4],
    createdBy: "u1",
    createdAt: `${addDays(TODAY, -(i % 50))}T08:00:00.000Z`,
  }));
  const vouchers: ReportVoucher[] = bookings.flatMap((b, i) => {
    const paid =
      i === 70
        ? 0
        : [0, b.saleAmount, b.saleAmount - (b.saleCurrency === "SYP" ? 1 : 0.01), b.saleAmount + 5][i % 4];
    const own = {
      type: "in" as const,
      direction: "in" as const,
      currency: b.saleCurrency,
      rateToBase: b.saleCurrency === "SYP" ? 12000 : 1,
      cashboxId: "c1",
      bookingId: b.id,
      partyType: "traveler" as const,
      partyId: b.travelerIds[0] ?? null,
      partyName: b.travelerIds.length === 0 ? `زبون ${i % 3}` : null,
      note: null,
      date: "2026-10-01",
      number: null,
      localNumber: `L${i}`,
      reversesId: null,
      reversedBy: null,
      createdAt: `2026-10-01T00:00:${String(i % 60).padStart(2, "0")}.000Z`,
    };
    const list: ReportVoucher[] = [{ ...own, id: `cv${i}`, amount: paid }];
    // Paid partly in dollars: the rule converts it.
    if (i % 11 === 5) list.push({ ...own, id: `cw${i}`, amount: 10, currency: "USD", rateToBase: 1 });
    return list;
  });
  return {
    rates: [
      { currency: "SYP", date: "2026-09-01", rateToBase: 12000 },
      { currency: "EUR", date: "2026-09-01", rateToBase: 0.9 },
    ],
    bookings,
    vouchers,
    cashboxes: [{ id: "c1", name: "الصندوق", currency: "USD", isActive: true }],
    travelers,
    documents: Array.from({ length: 35 }, (_, i) => ({
      travelerId: `t${i % 40}`,
      typeKey: i % 10 === 9 ? "passport" : "visa",
      expiryDate: i === 5 ? "2026-10-3" : after("visas", (i % 4) + 1),
    })),
    serviceNames: { st: "خدمة" },
    userNames: {},
    supplierNames: { s1: "الخطوط" },
  };
}

describe("the dashboard and receivables of a crowded office", () => {
  it.each(["bookings", "passports", "visas"] as const)(
    "lists, counts and totals what the rule gives over every row, %s first",
    async (lead) => {
      const { raw, db } = await openMigratedDb();
      await seedReportData(raw, crowdedOffice(lead));
      await raw.execute("UPDATE travelers SET duplicate_of = 't1' WHERE id IN ('t2', 't12')");
      await raw.execute("UPDATE travelers SET deleted_at = '2026-10-01' WHERE id = 't3'");
      await raw.execute("UPDATE documents SET deleted_at = '2026-10-01' WHERE traveler_id = 't4'");
      await raw.execute("UPDATE bookings SET deleted_at = '2026-10-01' WHERE id = 'cb2'");
      const lists: [string, string][] = [
        ["cb1", "not a list"],
        ["cb6", '[7, "t6"]'],
        ["cb11", '["t\\u0031"]'],
        ["cb16", '{"0": "t16"}'],
        ["cb21", ' ["t21"]'],
      ];
      for (const [id, list] of lists) {
        await raw.execute("UPDATE bookings SET traveler_ids = ? WHERE id = ?", [list, id]);
      }
      const reports = (source: "device" | "reference") =>
        source === "device"
          ? createLocalReports({
              db: async () => db,
              tenantId: () => TENANT,
              today: () => TODAY,
              user: () => USER,
              can: () => true,
            })
          : overEveryRow(db);
      const shown = await reports("device").dashboard();
      expect(shown).toEqual(await reports("reference").dashboard());
      expect(shown.attention.items).toHaveLength(20);
      expect(shown.attention.counts.missing_docs).toBeGreaterThan(20);
      expect(shown.finance?.missingRates).toEqual(["KWD", "TRY"]);
      expect(await reports("device").receivables()).toEqual(await reports("reference").receivables());
    },
  );
});
