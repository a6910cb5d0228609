import type {
  CashMovement,
  Dashboard,
  Payables,
  Pnl,
  ProfitGroupBy,
  ProfitReport,
  Receivables,
} from "../../shared/reports";

/** Where this run computes its reports: the local database of the desktop program, or the server. */
export type ReportSource = "device" | "server";

export interface ProfitParams {
  from?: string;
  to?: string;
  groupBy: ProfitGroupBy;
}

export interface CashParams {
  from?: string;
  to?: string;
  cashboxId?: string;
}

/** The reports of one source; every operation answers the shared report records. */
export interface ReportReader {
  source: ReportSource;
  dashboard(): Promise<Dashboard>;
  profit(params: ProfitParams): Promise<ProfitReport>;
  cashMovement(params: CashParams): Promise<CashMovement>;
  receivables(): Promise<Receivables>;
  payables(): Promise<Payables>;
  pnl(month?: string): Promise<Pnl>;
}
