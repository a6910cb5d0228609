import {
  customerBalances,
  rateLookup,
  roundMoney,
  supplierBalances,
  type CurrencyCode,
  type DatedRate,
} from "../finance";
import { daysBetween } from "./dates";
import {
  AGING_BUCKETS,
  agingBucket,
  asBalanceBooking,
  creationDay,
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

function sumBase(rows: readonly { remainingBase: number }[]): number {
  let total = 0;
  for (const row of rows) total += row.remainingBase;
  return roundBase(total);
}

export function receivables(input: ReceivablesInput): Receivables {
  const { asOf } = input;
  const rateOf = rateLookup(input.rates);
  const bookingsById = new Map<string, ReportBooking>();
  for (const b of input.bookings) if (!bookingsById.has(b.id)) bookingsById.set(b.id, b);
  const balances = customerBalances(
    input.bookings.map(asBalanceBooking),
    withoutTransfers(input.vouchers),
    input.rates,
  );

  const groups = new Map<string, ReceivableRow>();
  for (const balance of balances) {
    const booking = bookingsById.get(balance.bookingId);
    if (balance.sale === null || balance.remaining === null || !(balance.remaining > 0) || !booking) continue;
    const currency = balance.currency;
    const key = `${balance.travelerId ?? balance.partyName ?? "-"}\u001f${currency}`;
    let group = groups.get(key);
    if (!group) {
      const traveler =
        balance.travelerId != null && input.travelers && Object.hasOwn(input.travelers, balance.travelerId)
          ? input.travelers[balance.travelerId]
          : undefined;
      group = {
        travelerId: balance.travelerId,
        name: traveler?.fullName ?? balance.partyName ?? "عميل",
        mobile: traveler?.mobile ?? null,
        currency,
        bookings: 0,
        sale: 0,
        paid: 0,
        remaining: 0,
        oldestDays: 0,
        aging: emptyAging(),
        remainingBase: 0,
      };
      groups.set(key, group);
    }
    const days = Math.max(0, daysBetween(creationDay(booking), asOf));
    group.bookings += 1;
    group.sale = roundMoney(group.sale + balance.sale, currency);
    group.paid = roundMoney(group.paid + balance.paid, currency);
    group.remaining = roundMoney(group.remaining + balance.remaining, currency);
    group.oldestDays = Math.max(group.oldestDays, days);
    const bucket = agingBucket(days);
    group.aging[bucket] = roundMoney(group.aging[bucket] + balance.remaining, currency);
  }

  const rows = [...groups.values()];
  const agingBase = emptyAging();
  for (const row of rows) {
    row.remainingBase = toBaseWith(row.remaining, row.currency, asOf, rateOf);
    for (const bucket of AGING_BUCKETS) {
      agingBase[bucket] = roundBase(
        agingBase[bucket] + toBaseWith(row.aging[bucket], row.currency, asOf, rateOf),
      );
    }
  }
  rows.sort((a, b) => descending(a.remainingBase, b.remainingBase) || compareText(a.name, b.name));
  return {
    asOf,
    rows,
    totalBase: sumBase(rows),
    agingBase,
    missingRates: missingRates(
      rows.map((r) => r.currency),
      input.rates,
    ),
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
  const rateOf = rateLookup(input.rates);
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
      remainingBase: toBaseWith(row.remaining, row.currency, input.asOf, rateOf),
    }));
  rows.sort((a, b) => descending(a.remainingBase, b.remainingBase) || compareText(a.name, b.name));
  return {
    asOf: input.asOf,
    rows,
    totalBase: sumBase(rows),
    missingRates: missingRates(
      rows.map((r) => r.currency),
      input.rates,
    ),
  };
}
