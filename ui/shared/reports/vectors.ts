import type { VectorFunctions, VectorSchemas } from "../vectors";
import { receivables, payables } from "./balances";
import { cashMovement } from "./cash";
import { dashboard } from "./dashboard";
import { addDays, addMonths, daysBetween, monthOf, monthRange, periodOrMonth } from "./dates";
import { profitAndLoss } from "./pnl";
import { profitReport } from "./profit";
import {
  agingBucket,
  marginPct,
  missingRates,
  roundBase,
  toBaseOn,
  voucherBase,
  withoutTransfers,
} from "./rules";
import { reportsSample } from "./sample";
import { BalancesQuery, CashMovementQuery, PnlQuery, ProfitQuery } from "./schemas";

// Entry points of this module that the shared test vectors call.
export const functions: VectorFunctions = {
  roundBase,
  voucherBase,
  withoutTransfers,
  toBaseOn,
  missingRates,
  marginPct,
  agingBucket,
  addDays,
  addMonths,
  daysBetween,
  monthOf,
  monthRange,
  periodOrMonth,
  profitReport,
  cashMovement,
  receivables,
  payables,
  profitAndLoss,
  dashboard,
  reportsSample: () => reportsSample(),
};
export const schemas: VectorSchemas = {
  ProfitQuery: () => ProfitQuery,
  CashMovementQuery: () => CashMovementQuery,
  BalancesQuery: () => BalancesQuery,
  PnlQuery: () => PnlQuery,
};
