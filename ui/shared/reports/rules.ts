import {
  BASE_CURRENCY,
  RateTable,
  roundMoney,
  type BalanceBooking,
  type BalanceVoucher,
  type CurrencyCode,
  type DatedRate,
  type RateLookup,
  type VoucherDirection,
  type VoucherType,
} from "../finance";

export const PASSPORT_WARNING_MONTHS = 6;
export const VISA_WARNING_DAYS = 60;
export const ATTENTION_LIMIT = 20;

export const ReportsPermissions = {
  view: "reports.view",
  dashboard_view: "reports.dashboard.view",
  export: "reports.export",
} as const;

export const reportsRoutes = {
  base: "/reports",
  dashboard: "/reports/dashboard",
  profit: "/reports/profit",
  cashMovement: "/reports/cash-movement",
  receivables: "/reports/receivables",
  payables: "/reports/payables",
  pnl: "/reports/pnl",
} as const;

export interface ReportBooking {
  id: string;
  number: string | null;
  serviceTypeId: string;
  supplierId: string | null;
  travelerIds: readonly string[];
  travelDate: string;
  saleAmount: number;
  saleCurrency: CurrencyCode;
  costAmount: number | null;
  costCurrency: CurrencyCode | null;
  status: string;
  createdBy: string | null;
  createdAt: string;
}

export interface ReportVoucher extends BalanceVoucher {
  type: VoucherType;
  cashboxId: string;
  reversesId: string | null;
  reversedBy: string | null;
  createdAt: string;
}

export interface ReportCashbox {
  id: string;
  name: string;
  currency: CurrencyCode;
  isActive: boolean;
}

export interface ReportTraveler {
  id: string;
  fullName: string;
  mobile: string | null;
  passportNo: string | null;
  passportExpiry: string | null;
}

export interface ReportDocument {
  travelerId: string;
  typeKey: string;
  expiryDate: string | null;
}

export type Names = Readonly<Record<string, string>>;

export function nameIn(names: Names | undefined, id: string | null | undefined): string | undefined {
  return names && id != null && Object.hasOwn(names, id) ? names[id] : undefined;
}

export function roundBase(x: number): number {
  return roundMoney(x, BASE_CURRENCY);
}

export function voucherBase(
  voucher: { direction: VoucherDirection; amount: number; rateToBase: number },
  dir: VoucherDirection,
): number {
  return ((voucher.direction === dir ? 1 : -1) * voucher.amount) / voucher.rateToBase;
}

// Transfers move money between the office's own cashboxes: no balance counts them.
export function countsInBalances(voucher: { type: VoucherType }): boolean {
  return voucher.type !== "transfer";
}

export function withoutTransfers<V extends { type: VoucherType }>(vouchers: readonly V[]): V[] {
  return vouchers.filter(countsInBalances);
}

export function toBaseWith(
  amount: number,
  currency: CurrencyCode,
  date: string,
  rateTable: RateLookup,
): number {
  return roundBase(amount / (rateTable.rateOn(currency, date) ?? 1));
}

export function toBaseOn(
  amount: number,
  currency: CurrencyCode,
  date: string,
  rates: readonly DatedRate[],
): number {
  return toBaseWith(amount, currency, date, new RateTable(rates));
}

export function missingRates(
  currencies: readonly CurrencyCode[],
  rates: readonly DatedRate[],
): CurrencyCode[] {
  const known = new Set(rates.map((r) => r.currency));
  const missing = new Set(currencies.filter((c) => c !== BASE_CURRENCY && !known.has(c)));
  return [...missing].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

export function marginPct(profit: number, sale: number): number | null {
  return sale === 0 ? null : Math.round((profit / sale) * 1000) / 10;
}

export type AgingBucket = "d0_30" | "d31_60" | "d61_90" | "d90_plus";
export type Aging = Record<AgingBucket, number>;
export const AGING_BUCKETS: readonly AgingBucket[] = ["d0_30", "d31_60", "d61_90", "d90_plus"];

export function agingBucket(days: number): AgingBucket {
  if (days <= 30) return "d0_30";
  if (days <= 60) return "d31_60";
  if (days <= 90) return "d61_90";
  return "d90_plus";
}

export function asBalanceBooking(b: ReportBooking): BalanceBooking {
  return {
    id: b.id,
    saleCurrency: b.saleCurrency,
    saleAmount: b.saleAmount,
    costCurrency: b.costCurrency ?? b.saleCurrency,
    costAmount: b.costAmount,
    supplierId: b.supplierId,
    travelerIds: b.travelerIds,
    status: b.status,
    date: b.travelDate,
  };
}

export function creationDay(b: { createdAt: string }): string {
  return b.createdAt.slice(0, 10);
}

// Comparison for a descending sort on numbers (ties give 0 so that the next criterion decides).
export function descending(a: number, b: number): number {
  return a > b ? -1 : a < b ? 1 : 0;
}

export function ascendingText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}
