import { apiDownload, apiJson } from "../../core/api";
import { getLocalDb } from "../../core/db";
import { can, currentTenantId, repositoryChoice } from "../../core/feature";
import { getSession } from "../../core/session";
import { todayDate } from "../../kit";
import { withQuery } from "../finance";
import { reportsRoutes, type ExportFormat } from "../../shared/reports";
import { createLocalReports } from "./localReports";
import type { ReportReader, ReportSource } from "./types";

type Params = Record<string, string | undefined>;
export type ReportRoute = Exclude<keyof typeof reportsRoutes, "base">;

/** The same reports from the office server's report routes. */
export function createServerReports(): ReportReader {
  const get = <T>(route: ReportRoute, params: Params = {}) =>
    apiJson<T>(withQuery(reportsRoutes[route], params));
  return {
    source: "server",
    dashboard: () => get("dashboard"),
    profit: ({ from, to, groupBy }) => get("profit", { from, to, groupBy }),
    cashMovement: ({ from, to, cashboxId }) => get("cashMovement", { from, to, cashboxId }),
    receivables: () => get("receivables"),
    payables: () => get("payables"),
    pnl: (month) => get("pnl", { month }),
  };
}

// Every table the device computation reads; documents are optional.
const LOCAL_TABLES = [
  "bookings",
  "service_types",
  "vouchers",
  "cashboxes",
  "exchange_rates",
  "travelers",
  "suppliers",
];

const choice = repositoryChoice<ReportReader>({
  feature: "reports",
  tables: LOCAL_TABLES,
  warning: "[reports] local tables missing (core/db migrate not run yet): using the server API",
  server: createServerReports,
  local: () =>
    createLocalReports({
      db: getLocalDb,
      tenantId: currentTenantId,
      today: () => todayDate(),
      user: () => getSession()?.user ?? null,
      can,
    }),
});

export const setReportReaderForTests = choice.setForTests;

const withReader =
  <A extends unknown[], T>(run: (reader: ReportReader, ...args: A) => Promise<T>) =>
  async (...args: A): Promise<T> =>
    run(await choice.get(), ...args);

/** Keeps a downloaded file's temporary link long enough for the browser to take it. */
const RELEASE_LINK_MS = 10_000;

function offerDownload(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), RELEASE_LINK_MS);
}

/** Every report read; each asks where this run computes first. Exports always ask the server. */
export const reportsApi = {
  source: async (): Promise<ReportSource> => (await choice.get()).source,
  dashboard: withReader((r) => r.dashboard()),
  profit: withReader((r, p: Parameters<ReportReader["profit"]>[0]) => r.profit(p)),
  cashMovement: withReader((r, p: Parameters<ReportReader["cashMovement"]>[0]) => r.cashMovement(p)),
  receivables: withReader((r) => r.receivables()),
  payables: withReader((r) => r.payables()),
  pnl: withReader((r, month?: string) => r.pnl(month)),
  async download(route: ReportRoute, params: Params, format: ExportFormat): Promise<void> {
    const { blob, fileName } = await apiDownload(withQuery(reportsRoutes[route], { ...params, format }));
    offerDownload(blob, fileName ?? `report.${format}`);
  },
};
