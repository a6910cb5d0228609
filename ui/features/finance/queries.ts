import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { apiJson, NetworkError, ApiError } from "../../core/api";
import { useFeatureMutation } from "../../core/feature";
import { authRoutes, type OfficeSettings } from "../../shared/auth";
import { financeApi } from "./api";
import { CURRENCIES_FRESH_MS, financeKeys } from "./keys";
import type { RateHistoryFilter, VoucherFilter } from "./types";

export const useCurrencies = () =>
  useQuery({
    queryKey: financeKeys.currencies(),
    queryFn: financeApi.currencies,
    staleTime: CURRENCIES_FRESH_MS,
  });

/** The rates in force on `date`, or on the server's today without one. */
export const useRatesInForce = (date?: string) =>
  useQuery({ queryKey: financeKeys.rates(date), queryFn: () => financeApi.rates(date) });

export const useRateHistory = (query: RateHistoryFilter) =>
  useQuery({ queryKey: financeKeys.rateHistory(query), queryFn: () => financeApi.rateHistory(query) });

export const useCashboxes = () =>
  useQuery({ queryKey: financeKeys.cashboxes(), queryFn: financeApi.cashboxes });

export const useVoucherPage = (query: VoucherFilter) =>
  useQuery({
    queryKey: financeKeys.vouchers(query),
    queryFn: () => financeApi.vouchers(query),
    placeholderData: keepPreviousData,
  });

export const useClosings = (cashboxId?: string) =>
  useQuery({ queryKey: financeKeys.closings(cashboxId), queryFn: () => financeApi.closings(cashboxId) });

export const useClosingPreview = (cashboxId: string, date: string) =>
  useQuery({
    queryKey: financeKeys.closingPreview(cashboxId, date),
    queryFn: () => financeApi.closingPreview(cashboxId, date),
    enabled: date !== "",
  });

export const useCustomerBalances = () =>
  useQuery({ queryKey: financeKeys.customerBalances(), queryFn: financeApi.customerBalances });

export const useSupplierBalances = () =>
  useQuery({ queryKey: financeKeys.supplierBalances(), queryFn: financeApi.supplierBalances });

export const useSupplierStatement = (supplierId: string) =>
  useQuery({
    queryKey: financeKeys.supplierStatement(supplierId),
    queryFn: () => financeApi.supplierStatement(supplierId),
    enabled: supplierId !== "",
  });

/** One booking's money position; also read by the booking screens. */
export const useBookingPayment = (bookingId: string | null | undefined) =>
  useQuery({
    queryKey: financeKeys.bookingPayment(bookingId ?? ""),
    queryFn: () => financeApi.bookingPayment(bookingId ?? ""),
    enabled: !!bookingId,
  });

// The office's details for receipts, under the key the settings screen saves to.
const OFFICE_SETTINGS_KEY = ["office-settings"] as const;

export const useOfficeSettings = (enabled: boolean) =>
  useQuery({
    queryKey: OFFICE_SETTINGS_KEY,
    queryFn: () => apiJson<OfficeSettings>(authRoutes.officeSettings),
    enabled,
  });

/** The success message of every finance write. */
const FINANCE_MESSAGES = {
  createVoucher: "تم حفظ السند",
  reverse: "تم تسجيل السند العكسي",
  transfer: "تم التحويل",
  createCashbox: "تمت إضافة الصندوق",
  updateCashbox: "تم الحفظ",
  setRate: "تم حفظ سعر الصرف",
  createCurrency: "تمت إضافة العملة",
  updateCurrency: "تم الحفظ",
  close: "تم إقفال اليوم",
} as const;

type FinanceAction = keyof typeof FINANCE_MESSAGES;

const FAILURE_MS = 5000;

/** A write says either the server's own message or that the server could not be reached. */
async function serverOnly<T>(call: Promise<T>): Promise<T> {
  try {
    return await call;
  } catch (error) {
    throw error instanceof ApiError || error instanceof NetworkError ? error : new NetworkError(error);
  }
}

/** Every finance write: its toast, and a reload of every finance read (today's rates among them). */
export function useFinanceMutation<Variables, Result>(
  action: FinanceAction,
  run: (variables: Variables) => Promise<Result>,
) {
  return useFeatureMutation({
    run: (variables: Variables) => serverOnly(run(variables)),
    success: FINANCE_MESSAGES[action],
    invalidates: [financeKeys.all],
    failureMs: FAILURE_MS,
  });
}
