import {
  amountInWith,
  RateTable,
  roundMoney,
  type CurrencyCode,
  type DatedRate,
  type RateLookup,
} from "../finance";
import { monthOf } from "./dates";
import {
  ascendingText,
  creationDay,
  descending,
  marginPct,
  missingRates,
  nameIn,
  roundBase,
  toBaseWith,
  voucherBase,
  withoutTransfers,
  type Names,
  type ReportBooking,
  type ReportVoucher,
} from "./rules";
import { compareText } from "./text";

export type ProfitGroupBy = "service" | "month" | "user";

export interface ProfitRow {
  bookingId: string;
  number: string | null;
  travelDate: string;
  serviceName: string;
  userName: string;
  status: string;
  cancelled: boolean;
  sale: number;
  saleCurrency: CurrencyCode;
  cost: number;
  costCurrency: CurrencyCode;
  saleBase: number;
  costBase: number;
  profitBase: number;
}

export interface ProfitTotals {
  bookings: number;
  saleBase: number;
  costBase: number;
  profitBase: number;
  marginPct: number | null;
}

export interface ProfitGroup extends ProfitTotals {
  key: string;
  label: string;
}

export interface ProfitReport {
  from: string;
  to: string;
  groupBy: ProfitGroupBy;
  groups: ProfitGroup[];
  rows: ProfitRow[];
  totals: ProfitTotals;
  missingRates: CurrencyCode[];
}

export interface ProfitInput {
  bookings: readonly ReportBooking[];
  vouchers: readonly ReportVoucher[];
  rates: readonly DatedRate[];
  serviceNames: Names;
  userNames: Names;
  from: string;
  to: string;
  groupBy: ProfitGroupBy;
}

// What the vouchers of one party type add up to, in the given currency and in the base currency. Both figures
// are handed back through `into`, which the caller reuses, so that no object is made per booking.
function addSigned(
  vouchers: readonly ReportVoucher[],
  partyType: "traveler" | "supplier",
  plus: "in" | "out",
  currency: CurrencyCode,
  rateTable: RateLookup,
  into: { amount: number; base: number },
): void {
  let amount = 0;
  let base = 0;
  for (const v of vouchers) {
    if (v.partyType !== partyType) continue;
    amount += (v.direction === plus ? 1 : -1) * amountInWith(v, currency, rateTable);
    base += voucherBase(v, plus);
  }
  into.amount = roundMoney(amount, currency);
  into.base = roundBase(base);
}

// Rows are written out whole in one literal: an object spread followed by more fields gives objects that the
// engine reads several times slower, and the totals and groups read every row.
function profitRow(
  b: ReportBooking,
  input: ProfitInput,
  rateTable: RateLookup,
  vouchersOf: (bookingId: string) => readonly ReportVoucher[],
  scratch: { amount: number; base: number },
): ProfitRow {
  const costCurrency = b.costCurrency ?? b.saleCurrency;
  const cancelled = b.status === "cancelled";
  let sale: number;
  let cost: number;
  let saleBase: number;
  let costBase: number;
  if (!cancelled) {
    const day = creationDay(b);
    sale = b.saleAmount;
    cost = b.costAmount ?? 0;
    saleBase = toBaseWith(sale, b.saleCurrency, day, rateTable);
    costBase = toBaseWith(cost, costCurrency, day, rateTable);
  } else {
    // A cancelled booking earns what the customer left after refunds minus what the supplier kept.
    const own = vouchersOf(b.id);
    addSigned(own, "traveler", "in", b.saleCurrency, rateTable, scratch);
    sale = scratch.amount;
    saleBase = scratch.base;
    addSigned(own, "supplier", "out", costCurrency, rateTable, scratch);
    cost = scratch.amount;
    costBase = scratch.base;
  }
  return {
    bookingId: b.id,
    number: b.number ?? null,
    travelDate: b.travelDate,
    serviceName: nameIn(input.serviceNames, b.serviceTypeId) ?? "خدمة",
    userName: nameIn(input.userNames, b.createdBy) ?? "غير معروف",
    status: b.status,
    cancelled,
    sale,
    saleCurrency: b.saleCurrency,
    cost,
    costCurrency,
    saleBase,
    costBase,
    profitBase: roundBase(saleBase - costBase),
  };
}

export function profitTotals(rows: readonly ProfitRow[]): ProfitTotals {
  let sale = 0;
  let cost = 0;
  let profit = 0;
  for (const row of rows) {
    sale += row.saleBase;
    cost += row.costBase;
    profit += row.profitBase;
  }
  const saleBase = roundBase(sale);
  const profitBase = roundBase(profit);
  return {
    bookings: rows.length,
    saleBase,
    costBase: roundBase(cost),
    profitBase,
    marginPct: marginPct(profitBase, saleBase),
  };
}

function groupOf(row: ProfitRow, b: ReportBooking, input: ProfitInput): { key: string; label: string } {
  switch (input.groupBy) {
    case "month":
      return { key: monthOf(row.travelDate), label: monthOf(row.travelDate) };
    case "service":
      return { key: b.serviceTypeId, label: row.serviceName };
    case "user":
      return {
        key: nameIn(input.userNames, b.createdBy) === undefined ? "-" : (b.createdBy as string),
        label: row.userName,
      };
  }
}

function vouchersByBooking(
  vouchers: readonly ReportVoucher[],
): (bookingId: string) => readonly ReportVoucher[] {
  const byBooking = new Map<string, ReportVoucher[]>();
  for (const v of vouchers) {
    if (v.bookingId == null) continue;
    const list = byBooking.get(v.bookingId);
    if (list) list.push(v);
    else byBooking.set(v.bookingId, [v]);
  }
  return (id) => byBooking.get(id) ?? [];
}

export function profitReport(input: ProfitInput): ProfitReport {
  const rateTable = new RateTable(input.rates);
  const vouchersOf = vouchersByBooking(withoutTransfers(input.vouchers));
  const scratch = { amount: 0, base: 0 };
  const inPeriod = input.bookings
    .filter((b) => b.travelDate >= input.from && b.travelDate <= input.to)
    .map((b) => ({ b, row: profitRow(b, input, rateTable, vouchersOf, scratch) }))
    .sort(
      (x, y) =>
        ascendingText(x.row.travelDate, y.row.travelDate) ||
        compareText(x.row.number ?? "", y.row.number ?? ""),
    );
  const rows = inPeriod.map((x) => x.row);

  const grouped = new Map<string, { label: string; rows: ProfitRow[] }>();
  for (const { b, row } of inPeriod) {
    const { key, label } = groupOf(row, b, input);
    const group = grouped.get(key);
    if (group) group.rows.push(row);
    else grouped.set(key, { label, rows: [row] });
  }
  const groups = [...grouped].map(([key, g]) => ({ key, label: g.label, ...profitTotals(g.rows) }));
  groups.sort(
    input.groupBy === "month"
      ? (a, b) => ascendingText(a.key, b.key)
      : (a, b) => descending(a.profitBase, b.profitBase) || compareText(a.label, b.label),
  );
  return {
    from: input.from,
    to: input.to,
    groupBy: input.groupBy,
    groups,
    rows,
    totals: profitTotals(rows),
    missingRates: missingRates(
      rows.flatMap((r) => [r.saleCurrency, r.costCurrency]),
      input.rates,
    ),
  };
}
