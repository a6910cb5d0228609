import { apiJson, jsonInit } from "../../core/api";
import {
  financeRoutes,
  type CashClosingInput,
  type CashboxInput,
  type CurrencyInput,
  type ExchangeRateInput,
  type ReverseVoucherInput,
  type TransferInput,
  type UpdateCashboxInput,
  type UpdateCurrencyInput,
  type VoucherInput,
} from "../../shared/finance";
import type {
  BookingPayment,
  CashClosing,
  Cashbox,
  CashboxBalance,
  ClosingPreview,
  Currency,
  CustomerBalance,
  EffectiveRate,
  ExchangeRate,
  RateHistoryFilter,
  SupplierBalance,
  SupplierStatement,
  TransferResult,
  Voucher,
  VoucherFilter,
  VoucherPage,
} from "./types";

type QueryValues = Record<string, string | number | null | undefined>;

/** `path` with a query string of the given values, leaving out absent or empty ones. */
export function withQuery(path: string, values: QueryValues): string {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(values)) {
    if (value != null && value !== "") query.set(name, String(value));
  }
  const text = query.toString();
  return text ? `${path}?${text}` : path;
}

const post = <T>(path: string, body: unknown) => apiJson<T>(path, jsonInit("POST", body));
const patch = <T>(path: string, body: unknown) => apiJson<T>(path, jsonInit("PATCH", body));

/** One call per finance route of the server. */
export const financeApi = {
  currencies: () => apiJson<Currency[]>(financeRoutes.currencies),
  createCurrency: (input: CurrencyInput) => post<Currency>(financeRoutes.currencies, input),
  updateCurrency: (code: string, changes: UpdateCurrencyInput) =>
    patch<Currency>(financeRoutes.currency(code), changes),
  rates: (date?: string) => apiJson<EffectiveRate[]>(withQuery(financeRoutes.rates, { date })),
  rateHistory: (query: RateHistoryFilter) =>
    apiJson<ExchangeRate[]>(withQuery(financeRoutes.rateHistory, { ...query })),
  setRate: (input: ExchangeRateInput) => post<ExchangeRate>(financeRoutes.rates, input),
  cashboxes: () => apiJson<CashboxBalance[]>(financeRoutes.cashboxes),
  createCashbox: (input: CashboxInput) => post<Cashbox>(financeRoutes.cashboxes, input),
  updateCashbox: (id: string, changes: UpdateCashboxInput) =>
    patch<Cashbox>(financeRoutes.cashbox(id), changes),
  vouchers: (query: VoucherFilter) => apiJson<VoucherPage>(withQuery(financeRoutes.vouchers, { ...query })),
  createVoucher: (input: VoucherInput) => post<Voucher>(financeRoutes.vouchers, input),
  reverse: (id: string, input: ReverseVoucherInput) => post<Voucher>(financeRoutes.reverse(id), input),
  transfer: (input: TransferInput) => post<TransferResult>(financeRoutes.transfer, input),
  closings: (cashboxId?: string) => apiJson<CashClosing[]>(withQuery(financeRoutes.closings, { cashboxId })),
  closingPreview: (cashboxId: string, date: string) =>
    apiJson<ClosingPreview>(withQuery(financeRoutes.closingPreview, { cashboxId, date })),
  close: (input: CashClosingInput) => post<CashClosing>(financeRoutes.closings, input),
  customerBalances: () => apiJson<CustomerBalance[]>(financeRoutes.customerBalances),
  supplierBalances: () => apiJson<SupplierBalance[]>(financeRoutes.supplierBalances),
  supplierStatement: (id: string) => apiJson<SupplierStatement>(financeRoutes.supplierStatement(id)),
  bookingPayment: (id: string) => apiJson<BookingPayment>(financeRoutes.bookingPayment(id)),
};
