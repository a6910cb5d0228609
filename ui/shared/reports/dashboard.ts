import {
  roundMoney,
  signed,
  voucherNumber,
  type CurrencyCode,
  type DatedRate,
  type VoucherDirection,
  type VoucherType,
} from "../finance";
import { receivables } from "./balances";
import { addDays, addMonths, daysBetween } from "./dates";
import {
  ATTENTION_LIMIT,
  PASSPORT_WARNING_MONTHS,
  VISA_WARNING_DAYS,
  ascendingText,
  type ReportBooking,
  type ReportCashbox,
  type ReportDocument,
  type ReportTraveler,
  type ReportVoucher,
} from "./rules";
import { compareText } from "./text";

export type AttentionKind = "missing_docs" | "passport_expiring" | "visa_expiring";

export interface AttentionItem {
  kind: AttentionKind;
  refId: string;
  title: string;
  detail: string | null;
  date: string | null;
  daysLeft: number | null;
}

export interface RecentVoucher {
  id: string;
  number: string | null;
  type: VoucherType;
  direction: VoucherDirection;
  amount: number;
  currency: CurrencyCode;
  partyName: string | null;
  date: string;
}

export interface DashboardCashbox {
  id: string;
  name: string;
  currency: CurrencyCode;
  balance: number;
}

export interface Dashboard {
  today: string;
  openBookings: number;
  docsPending: number;
  attention: { items: AttentionItem[]; counts: Record<AttentionKind, number> };
  finance: {
    cashboxes: DashboardCashbox[];
    receivablesBase: number | null;
    missingRates: CurrencyCode[];
    recentVouchers: RecentVoucher[];
  } | null;
}

export interface DashboardInput {
  today: string;
  bookings: readonly ReportBooking[];
  travelers: readonly ReportTraveler[];
  documents: readonly ReportDocument[] | null;
  finance: {
    cashboxes: readonly ReportCashbox[];
    vouchers: readonly ReportVoucher[];
    rates: readonly DatedRate[];
    receivables: boolean;
  } | null;
}

// The booking workflow's open statuses.
const OPEN_STATUSES = new Set(["draft", "docs_pending", "processing", "confirmed"]);
const RECENT_VOUCHERS = 5;

function attentionItems(input: DashboardInput): AttentionItem[] {
  const { today } = input;
  const travelers = new Map<string, ReportTraveler>();
  for (const t of input.travelers) if (!travelers.has(t.id)) travelers.set(t.id, t);
  const items: AttentionItem[] = [];
  for (const b of input.bookings) {
    if (b.status !== "docs_pending") continue;
    const first = b.travelerIds.length > 0 ? travelers.get(b.travelerIds[0]) : undefined;
    items.push({
      kind: "missing_docs",
      refId: b.id,
      title: first?.fullName ?? "حجز",
      detail: b.number ?? null,
      date: b.travelDate,
      daysLeft: daysBetween(today, b.travelDate),
    });
  }
  const passportLimit = addMonths(today, PASSPORT_WARNING_MONTHS);
  for (const t of input.travelers) {
    const expiry = t.passportExpiry;
    if (expiry == null || expiry < today || expiry > passportLimit) continue;
    items.push({
      kind: "passport_expiring",
      refId: t.id,
      title: t.fullName,
      detail: t.passportNo ?? null,
      date: expiry,
      daysLeft: daysBetween(today, expiry),
    });
  }
  const visaLimit = addDays(today, VISA_WARNING_DAYS);
  for (const d of input.documents ?? []) {
    const expiry = d.expiryDate;
    const traveler = travelers.get(d.travelerId);
    if (d.typeKey !== "visa" || expiry == null || expiry < today || expiry > visaLimit || !traveler) continue;
    items.push({
      kind: "visa_expiring",
      refId: d.travelerId,
      title: traveler.fullName,
      detail: null,
      date: expiry,
      daysLeft: daysBetween(today, expiry),
    });
  }
  return items;
}

function byDaysLeft(a: AttentionItem, b: AttentionItem): number {
  if (a.daysLeft !== b.daysLeft) {
    if (a.daysLeft === null) return 1;
    if (b.daysLeft === null) return -1;
    return a.daysLeft - b.daysLeft;
  }
  return compareText(a.title, b.title);
}

const newer = (a: ReportVoucher, b: ReportVoucher) =>
  ascendingText(b.date, a.date) || ascendingText(b.createdAt, a.createdAt);

// Adds `item` to `kept`, the first `count` items so far of a stable sort by `compare` (so that a list of many
// items gives its first few without sorting them all).
function keepFirst<T>(kept: T[], item: T, compare: (a: T, b: T) => number, count: number): void {
  if (kept.length === count && compare(item, kept[count - 1]) >= 0) return;
  let at = kept.length;
  while (at > 0 && compare(item, kept[at - 1]) < 0) at--;
  kept.splice(at, 0, item);
  if (kept.length > count) kept.pop();
}

function firstSorted<T>(items: readonly T[], compare: (a: T, b: T) => number, count: number): T[] {
  const kept: T[] = [];
  for (const item of items) keepFirst(kept, item, compare, count);
  return kept;
}

// Adds each voucher to its cashbox's signed sum, in voucher order, and keeps the newest vouchers: one pass, as
// both read the same vouchers. A holder per cashbox rather than a number in the map: the sum changes in place
// instead of being stored again for every voucher.
function tallyVouchers(
  vouchers: readonly ReportVoucher[],
  sums: Map<string, { sum: number }>,
  newest: ReportVoucher[],
): void {
  for (const v of vouchers) {
    let box = sums.get(v.cashboxId);
    if (!box) {
      box = { sum: 0 };
      sums.set(v.cashboxId, box);
    }
    box.sum += signed(v);
    keepFirst(newest, v, newer, RECENT_VOUCHERS);
  }
}

function countOpen(bookings: readonly ReportBooking[]): number {
  let count = 0;
  for (const b of bookings) if (OPEN_STATUSES.has(b.status)) count += 1;
  return count;
}

export function dashboard(input: DashboardInput): Dashboard {
  const items = attentionItems(input);
  const counts = { missing_docs: 0, passport_expiring: 0, visa_expiring: 0 };
  for (const item of items) counts[item.kind] += 1;

  let finance: Dashboard["finance"] = null;
  if (input.finance) {
    const { cashboxes, vouchers, rates } = input.finance;
    const sums = new Map<string, { sum: number }>();
    const recent: ReportVoucher[] = [];
    tallyVouchers(vouchers, sums, recent);
    const owed = input.finance.receivables
      ? receivables({ bookings: input.bookings, vouchers, rates, asOf: input.today })
      : null;
    finance = {
      cashboxes: cashboxes
        .filter((c) => c.isActive)
        .map((c) => ({
          id: c.id,
          name: c.name,
          currency: c.currency,
          balance: roundMoney(sums.get(c.id)?.sum ?? 0, c.currency),
        })),
      receivablesBase: owed ? owed.totalBase : null,
      missingRates: owed ? owed.missingRates : [],
      recentVouchers: recent.map((v) => ({
        id: v.id,
        number: voucherNumber(v),
        type: v.type,
        direction: v.direction,
        amount: v.amount,
        currency: v.currency,
        partyName: v.partyName ?? null,
        date: v.date,
      })),
    };
  }
  return {
    today: input.today,
    openBookings: countOpen(input.bookings),
    docsPending: counts.missing_docs,
    attention: { items: firstSorted(items, byDaysLeft, ATTENTION_LIMIT), counts },
    finance,
  };
}
