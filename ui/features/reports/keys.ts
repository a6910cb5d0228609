import type { CashParams, ProfitParams } from "./types";

/** Every cached report read lives under `reportsKeys.all`. */
export const reportsKeys = {
  all: ["reports"] as const,
  source: () => ["reports", "source"] as const,
  dashboard: () => ["reports", "dashboard"] as const,
  profit: (p: ProfitParams) => ["reports", "profit", p] as const,
  cash: (p: CashParams) => ["reports", "cash", p] as const,
  receivables: () => ["reports", "receivables"] as const,
  payables: () => ["reports", "payables"] as const,
  pnl: (month: string) => ["reports", "pnl", { month }] as const,
};

export const DASHBOARD_RELOAD_MS = 60_000;
