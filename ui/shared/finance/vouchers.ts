import { roundMoney } from "./money";
import type { CurrencyCode } from "./currencies";

export const VOUCHER_TYPES = ["in", "out", "expense", "transfer", "refund"] as const;
export type VoucherType = (typeof VOUCHER_TYPES)[number];
export const VOUCHER_DIRECTIONS = ["in", "out"] as const;
export type VoucherDirection = (typeof VOUCHER_DIRECTIONS)[number];
export const PARTY_TYPES = ["traveler", "supplier", "expense", "cashbox"] as const;
export type PartyType = (typeof PARTY_TYPES)[number];
export const CASHBOX_TYPES = ["cash", "bank"] as const;
export type CashboxType = (typeof CASHBOX_TYPES)[number];

// Allowed party types per voucher type; the first is the default.
export const ALLOWED_PARTIES: Readonly<Record<VoucherType, readonly PartyType[]>> = {
  in: ["traveler", "supplier"],
  out: ["supplier"],
  expense: ["expense"],
  refund: ["traveler", "supplier"],
  transfer: ["cashbox"],
};

export function voucherDirection(type: VoucherType, partyType: PartyType): VoucherDirection {
  switch (type) {
    case "in":
      return "in";
    case "out":
    case "expense":
      return "out";
    case "refund":
      // Money back to a customer leaves the cashbox; money back from a supplier enters it.
      return partyType === "supplier" ? "in" : "out";
    case "transfer":
      throw new Error("transfer direction comes from its leg");
  }
}

export function signed(voucher: { direction: VoucherDirection; amount: number }): number {
  return voucher.direction === "in" ? voucher.amount : -voucher.amount;
}

export function formatVoucherNumber(prefix: string, sequence: number): string {
  return `${prefix}-${String(sequence).padStart(5, "0")}`;
}

export const FinanceEvents = { voucherCreated: "finance.voucher_created" } as const;

// The finance keys belong to the one permission catalogue.
export { FinancePermissions } from "../auth/permissions";

export const financeRoutes = {
  currencies: "/currencies",
  currency: (code: string) => `/currencies/${encodeURIComponent(code)}`,
  rates: "/exchange-rates",
  rateHistory: "/exchange-rates/history",
  cashboxes: "/cashboxes",
  cashbox: (id: string) => `/cashboxes/${encodeURIComponent(id)}`,
  cashboxBalance: (id: string) => `/cashboxes/${encodeURIComponent(id)}/balance`,
  vouchers: "/vouchers",
  voucher: (id: string) => `/vouchers/${encodeURIComponent(id)}`,
  reverse: (id: string) => `/vouchers/${encodeURIComponent(id)}/reverse`,
  transfer: "/vouchers/transfer",
  closings: "/cash-closings",
  closingPreview: "/cash-closings/preview",
  customerBalances: "/balances/customers",
  supplierBalances: "/balances/suppliers",
  supplierStatement: (id: string) => `/balances/suppliers/${encodeURIComponent(id)}/statement`,
  bookingPayment: (id: string) => `/balances/bookings/${encodeURIComponent(id)}`,
} as const;

// Only a voucher that is neither reversed nor a reversal may be reversed.
export function isReversible(voucher: { reversedBy: string | null; reversesId: string | null }): boolean {
  return voucher.reversedBy == null && voucher.reversesId == null;
}

export function oppositeDirection(direction: VoucherDirection): VoucherDirection {
  return direction === "in" ? "out" : "in";
}

// A closing may be made for a date that has none and lies after the cashbox's closedUntil.
export function canCloseDate(date: string, closedUntil: string | null, hasClosing: boolean): boolean {
  return !hasClosing && (closedUntil === null || date > closedUntil);
}

// Positive: surplus; negative: shortage.
export function closingDifference(counted: number, expected: number, currency: CurrencyCode): number {
  return roundMoney(counted - expected, currency);
}
