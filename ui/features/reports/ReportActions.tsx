import { useState } from "react";
import { NetworkError } from "../../core/api";
import { notify } from "../../core/feature";
import { Button } from "../../kit";
import type { ExportFormat } from "../../shared/reports";
import { reportsApi, type ReportRoute } from "./api";
import { readFailureText } from "./display";
import { useReportAccess } from "./queries";

const PRINTING_CLASS = "printing";
const OFFLINE_EXPORT = "التصدير يحتاج اتصالاً بالخادم. تقدر تطبع التقرير بدون اتصال.";
const TOAST_MS = 4500;

/** Prints the page with the report layout; the mark stays until the print dialog is done. */
export function printReport(): void {
  const root = document.documentElement;
  root.classList.add(PRINTING_CLASS);
  window.addEventListener("afterprint", () => root.classList.remove(PRINTING_CLASS), { once: true });
  window.print();
}

/** Print, and for users who may export, the server's PDF and Excel files. */
export function ReportActions({
  route,
  params = {},
}: {
  route: ReportRoute;
  params?: Record<string, string | undefined>;
}) {
  const access = useReportAccess();
  const [exporting, setExporting] = useState<ExportFormat | null>(null);

  const download = async (format: ExportFormat) => {
    setExporting(format);
    try {
      await reportsApi.download(route, params, format);
    } catch (error) {
      notify(error instanceof NetworkError ? OFFLINE_EXPORT : readFailureText(error), "bad", TOAST_MS);
    } finally {
      setExporting(null);
    }
  };

  const exportButton = (format: ExportFormat, label: string) => (
    <Button size="sm" disabled={exporting !== null} onClick={() => void download(format)}>
      {exporting === format ? "جارٍ التصدير…" : label}
    </Button>
  );

  return (
    <>
      <Button size="sm" onClick={printReport}>
        طباعة
      </Button>
      {access.export && (
        <>
          {exportButton("pdf", "PDF")}
          {exportButton("xlsx", "Excel")}
        </>
      )}
    </>
  );
}
