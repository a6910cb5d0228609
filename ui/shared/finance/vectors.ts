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
export const schemas: VectorSchemas = {};
