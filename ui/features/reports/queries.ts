import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useCan } from "../../core/feature";
import { ReportsPermissions } from "../../shared/reports";
import { reportsApi } from "./api";
import { DASHBOARD_RELOAD_MS, reportsKeys } from "./keys";
import type { CashParams, ProfitParams } from "./types";

// Reports keep the last result on screen while a new one loads, and reload when the window regains focus.
const REPORT_READ = { placeholderData: keepPreviousData, refetchOnWindowFocus: true } as const;

/** Whether the user may read the reports, and those that show costs. */
export function useReportAccess() {
  const can = useCan();
  const view = can(ReportsPermissions.view);
  return { view, cost: view && can("bookings.view_cost"), export: can(ReportsPermissions.export) };
}

export const useReportSource = () =>
  useQuery({ queryKey: reportsKeys.source(), queryFn: reportsApi.source, staleTime: Infinity });

export function useProfitReport(params: ProfitParams & { from: string; to: string }) {
  const { cost } = useReportAccess();
  return useQuery({
    queryKey: reportsKeys.profit(params),
    queryFn: () => reportsApi.profit(params),
    enabled: cost,
    ...REPORT_READ,
  });
}

export function useCashReport(params: CashParams, enabled = true) {
  const { view } = useReportAccess();
  return useQuery({
    queryKey: reportsKeys.cash(params),
    queryFn: () => reportsApi.cashMovement(params),
    enabled: view && enabled,
    ...REPORT_READ,
  });
}

export function useReceivablesReport(reloadMs?: number) {
  const { view } = useReportAccess();
  return useQuery({
    queryKey: reportsKeys.receivables(),
    queryFn: reportsApi.receivables,
    enabled: view,
    refetchInterval: reloadMs,
    ...REPORT_READ,
  });
}

export function usePayablesReport() {
  const { view } = useReportAccess();
  return useQuery({
    queryKey: reportsKeys.payables(),
    queryFn: reportsApi.payables,
    enabled: view,
    ...REPORT_READ,
  });
}

export function usePnlReport(month: string, reloadMs?: number) {
  const { cost } = useReportAccess();
  return useQuery({
    queryKey: reportsKeys.pnl(month),
    queryFn: () => reportsApi.pnl(month),
    enabled: cost,
    refetchInterval: reloadMs,
    ...REPORT_READ,
  });
}

export function useDashboard(enabled: boolean) {
  return useQuery({
    queryKey: reportsKeys.dashboard(),
    queryFn: reportsApi.dashboard,
    enabled,
    refetchInterval: DASHBOARD_RELOAD_MS,
    refetchOnWindowFocus: true,
  });
}
