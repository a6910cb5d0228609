import {
  CustomerPayments,
  isOpenBooking,
  RateTable,
  roundMoney,
  supplierBalances,
  type CurrencyCode,
  type DatedRate,
  type RateLookup,
} from "../finance";
import { dayNumber } from "./dates";
import {
  AGING_BUCKETS,
  agingBucket,
  asBalanceBooking,
  countsInBalances,
  descending,
  missingRates,
  nameIn,
  roundBase,
  toBaseWith,
  withoutTransfers,
  type Aging,
  type Names,
  type ReportBooking,
  type ReportTraveler,
  type ReportVoucher,
} from "./rules";
import { compareText } from "./text";

export interface ReceivableRow {
  travelerId: string | null;
  name: string;
  mobile: string | null;
  currency: CurrencyCode;
  bookings: number;
  sale: number;
  paid: number;
  remaining: number;
  oldestDays: number;
  aging: Aging;
  remainingBase: number;
}

export interface Receivables {
  asOf: string;
  rows: ReceivableRow[];
  totalBase: number;
  agingBase: Aging;
  missingRates: CurrencyCode[];
}

export interface ReceivablesInput {
  bookings: readonly ReportBooking[];
  vouchers: readonly ReportVoucher[];
  rates: readonly DatedRate[];
  asOf: string;
  travelers?: Readonly<Record<string, ReportTraveler>> | null;
}

const emptyAging = (): Aging => ({ d0_30: 0, d31_60: 0, d61_90: 0, d90_plus: 0 });

// The rows' remaining in the base currency added up in their order (rounded by the caller, which keeps this
// loop free of anything the engine has not yet seen when it optimises it).
function remainingInBase(rows: readonly { remainingBase: number }[]): number {
  let total = 0;
  for (const row of rows) total += row.remainingBase;
  return total;
}

function newRow(
  travelerId: string | null,
  name: string,
  mobile: string | null,
  currency: CurrencyCode,
): ReceivableRow {
  return {
    travelerId,
    name,
    mobile,
    currency,
    bookings: 0,
    sale: 0,
    paid: 0,
    remaining: 0,
    oldestDays: 0,
    aging: emptyAging(),
    remainingBase: 0,
  };
}

function addBooking(row: ReceivableRow, sale: number, paid: number, remaining: number, days: number): void {
  const { currency } = row;
  row.bookings += 1;
  row.sale = roundMoney(row.sale + sale, currency);
  row.paid = roundMoney(row.paid + paid, currency);
  row.remaining = roundMoney(row.remaining + remaining, currency);
  row.oldestDays = Math.max(row.oldestDays, days);
  const bucket = agingBucket(days);
  row.aging[bucket] = roundMoney(row.aging[bucket] + remaining, currency);
}

// Rows per currency, then per customer: a handful of currencies, so no key text is built per booking.
type RowsByCurrency = Map<CurrencyCode, Map<string, ReceivableRow>>;

// Adds what the open bookings still owe to `rows`, one row per customer and currency, in the order the customers
// first owe. Each loop of the report sits in a function of its own that only fills what it is given, so that
// the engine optimises it early and keeps it optimised from one report to the next.
function addOwed(
  input: ReceivablesInput,
  payments: CustomerPayments<ReportVoucher>,
  rows: ReceivableRow[],
  byCurrency: RowsByCurrency,
): void {
  const { bookings, travelers } = input;
  const asOfDay = dayNumber(input.asOf);
  for (let i = 0; i < bookings.length; i++) {
    const booking = bookings[i];
    const sale = booking.saleAmount ?? null;
    if (!isOpenBooking(booking) || sale === null) continue;
    const currency = booking.saleCurrency;
    const slot = payments.bookingSlots[i];
    const paid = payments.paid(slot, currency);
    const remaining = roundMoney(sale - paid, currency);
    if (!(remaining > 0)) continue;
    const travelerId = booking.travelerIds[0] ?? null;
    const customer = travelerId ?? payments.partyName(slot) ?? "-";
    let owed = byCurrency.get(currency);
    if (!owed) {
      owed = new Map();
      byCurrency.set(currency, owed);
    }
    let row = owed.get(customer);
    if (!row) {
      const traveler =
        travelerId != null && travelers && Object.hasOwn(travelers, travelerId)
          ? travelers[travelerId]
          : undefined;
      const name = traveler?.fullName ?? payments.partyName(slot) ?? "عميل";
      row = newRow(travelerId, name, traveler?.mobile ?? null, currency);
      owed.set(customer, row);
      rows.push(row);
    }
    // A repeated booking id counts from the first booking that holds it.
    addBooking(row, sale, paid, remaining, Math.max(0, asOfDay - dayNumber(bookings[slot].createdAt)));
  }
}

// Sets each row's remaining in the base currency and gives the ageing of all rows in it.
function agingInBase(rows: readonly ReceivableRow[], asOf: string, rateTable: RateLookup): Aging {
  const agingBase = emptyAging();
  for (const row of rows) {
    row.remainingBase = toBaseWith(row.remaining, row.currency, asOf, rateTable);
    for (const bucket of AGING_BUCKETS) {
      agingBase[bucket] = roundBase(
        agingBase[bucket] + toBaseWith(row.aging[bucket], row.currency, asOf, rateTable),
      );
    }
  }
  return agingBase;
}

export function receivables(input: ReceivablesInput): Receivables {
  const rateTable = new RateTable(input.rates);
  const payments = new CustomerPayments(input.bookings, input.vouchers, rateTable, countsInBalances);
  const rows: ReceivableRow[] = [];
  const byCurrency: RowsByCurrency = new Map();
  addOwed(input, payments, rows, byCurrency);
  const agingBase = agingInBase(rows, input.asOf, rateTable);
  rows.sort((a, b) => descending(a.remainingBase, b.remainingBase) || compareText(a.name, b.name));
  return {
    asOf: input.asOf,
    rows,
    totalBase: roundBase(remainingInBase(rows)),
    agingBase,
    missingRates: missingRates([...byCurrency.keys()], input.rates),
  };
}

export interface PayableRow {
  supplierId: string;
  name: string;
  currency: CurrencyCode;
  cost: number;
  paid: number;
  remaining: number;
  remainingBase: number;
}

export interface Payables {
  asOf: string;
  rows: PayableRow[];
  totalBase: number;
  missingRates: CurrencyCode[];
}

export interface PayablesInput {
  bookings: readonly ReportBooking[];
  vouchers: readonly ReportVoucher[];
  rates: readonly DatedRate[];
  asOf: string;
  supplierNames: Names;
}

export function payables(input: PayablesInput): Payables {
  const rateTable = new RateTable(input.rates);
  const rows = supplierBalances(
    input.bookings.map(asBalanceBooking),
    withoutTransfers(input.vouchers),
    input.rates,
  )
    .filter((row) => row.remaining !== 0)
    .map((row): PayableRow => ({
      supplierId: row.supplierId,
      name: nameIn(input.supplierNames, row.supplierId) ?? row.partyName ?? "مورد",
      currency: row.currency,
      cost: row.cost,
      paid: row.paid,
      remaining: row.remaining,
      remainingBase: toBaseWith(row.remaining, row.currency, input.asOf, rateTable),
    }));
  rows.sort((a, b) => descending(a.remainingBase, b.remainingBase) || compareText(a.name, b.name));
  return {
    asOf: input.asOf,
    rows,
    totalBase: roundBase(remainingInBase(rows)),
    missingRates: missingRates(
      rows.map((r) => r.currency),
      input.rates,
    ),
  };
}
