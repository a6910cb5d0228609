import type { RateHistoryFilter, VoucherFilter } from "./types";

/** Every cached finance read lives under `financeKeys.all`; every finance write invalidates all of them. */
export const financeKeys = {
  all: ["finance"] as const,
  currencies: () => ["finance", "currencies"] as const,
  /** Today's table of the shell reads under the dated key; the voucher form under "today". */
  rates: (date?: string) => ["finance", "rates", date || "today"] as const,
  rateHistory: (query: RateHistoryFilter) => ["finance", "rate-history", query] as const,
  cashboxes: () => ["finance", "cashboxes"] as const,
  vouchers: (query: VoucherFilter) => ["finance", "vouchers", query] as const,
  closings: (cashboxId?: string) => ["finance", "closings", cashboxId || "all"] as const,
  closingPreview: (cashboxId: string, date: string) =>
    ["finance", "closing-preview", cashboxId, date] as const,
  customerBalances: () => ["finance", "balances", "customers"] as const,
  supplierBalances: () => ["finance", "balances", "suppliers"] as const,
  supplierStatement: (supplierId: string) => ["finance", "balances", "statement", supplierId] as const,
  bookingPayment: (bookingId: string) => ["finance", "booking-payment", bookingId] as const,
};

export const CURRENCIES_FRESH_MS = 60_000;
