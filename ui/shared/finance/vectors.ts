import type { VectorFunctions, VectorSchemas } from "../vectors";
import { currencyByCode, currencyFlag, currencyLabel, currencyOptionLabel } from "./currencies";
import {
  customerBalances,
  paidByCustomer,
  paidToSupplier,
  supplierBalances,
  supplierStatement,
} from "./balances";
import { formatAmount } from "./format";
import * as rules from "./schemas";
import { closingDifference, formatVoucherNumber, signed, voucherDirection } from "./vouchers";
import {
  amountIn,
  convert,
  currencyDecimals,
  rateOn,
  roundMoney,
  roundRate,
  toBase,
  transferRates,
} from "./money";

// Entry points of this module that the shared test vectors call.
export const functions: VectorFunctions = {
  currencyDecimals,
  roundMoney,
  roundRate,
  toBase,
  convert,
  rateOn,
  amountIn,
  transferRates,
  formatAmount,
  currencyByCode: (code: string) => currencyByCode(code) ?? null,
  currencyFlag,
  currencyLabel,
  currencyOptionLabel,
  voucherDirection,
  signed,
  formatVoucherNumber,
  closingDifference,
  paidByCustomer,
  paidToSupplier,
  customerBalances,
  supplierBalances,
  supplierStatement,
};
export const schemas: VectorSchemas = {
  CurrencyInput: () => rules.CurrencyInput,
  UpdateCurrencyInput: () => rules.UpdateCurrencyInput,
  ExchangeRateInput: () => rules.ExchangeRateInput,
  ExchangeRatesQuery: () => rules.ExchangeRatesQuery,
  RateHistoryQuery: () => rules.RateHistoryQuery,
  CashboxInput: () => rules.CashboxInput,
  UpdateCashboxInput: () => rules.UpdateCashboxInput,
  VoucherInput: () => rules.VoucherInput,
  VoucherQuery: () => rules.VoucherQuery,
  ReverseVoucherInput: () => rules.ReverseVoucherInput,
  TransferInput: () => rules.TransferInput,
  CashClosingInput: () => rules.CashClosingInput,
  CashClosingsQuery: () => rules.CashClosingsQuery,
  ClosingPreviewQuery: () => rules.ClosingPreviewQuery,
};
