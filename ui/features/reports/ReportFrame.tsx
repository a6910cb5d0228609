import type { ReactNode } from "react";
import { NavLink } from "react-router";
import { useSession } from "../../core/session";
import { EmptyState, todayDate } from "../../kit";
import type { ReportRoute } from "./api";
import { Day, NO_ACCESS_TEXT, ReportBody } from "./display";
import { useReportAccess, useReportSource } from "./queries";
import { ReportActions } from "./ReportActions";
import "./reports.css";

const TABS = [
  { to: "/reports", label: "ربحية الحجوزات", cost: true },
  { to: "/reports/cash", label: "حركة الصندوق", cost: false },
  { to: "/reports/receivables", label: "ذمم العملاء", cost: false },
  { to: "/reports/payables", label: "ذمم الموردين", cost: false },
  { to: "/reports/pnl", label: "الأرباح والخسائر", cost: true },
];

const SOURCE_NOTES = {
  device: "محسوب من بيانات هذا الجهاز: يعمل بدون اتصال، ويشمل ما وصل بآخر مزامنة.",
  server: "محسوب على الخادم.",
};

function ReportTabs({ cost }: { cost: boolean }) {
  return (
    <nav className="tabs no-print" aria-label="التقارير">
      {TABS.filter((t) => cost || !t.cost).map((t) => (
        <NavLink key={t.to} to={t.to} end>
          {t.label}
        </NavLink>
      ))}
    </nav>
  );
}

/** Office name and printing date, on paper only. */
function PrintHeader() {
  const session = useSession();
  return (
    <div className="report-print-head">
      <span className="report-print-head__office">{session?.user.officeName || "المكتب"}</span>
      <span>
        تاريخ الطباعة: <Day date={todayDate()} />
      </span>
    </div>
  );
}

function SourceNote() {
  const source = useReportSource();
  if (!source.data) return null;
  return <p className="report-source no-print">{SOURCE_NOTES[source.data]}</p>;
}

/** The frame of every report: print header, title and period, actions, tabs, and the permission check. */
export function ReportFrame({
  title,
  period,
  actions,
  needsCost = false,
  children,
}: {
  title: ReactNode;
  period: ReactNode;
  actions?: ReactNode;
  needsCost?: boolean;
  children: ReactNode;
}) {
  const access = useReportAccess();
  const allowed = access.view && (!needsCost || access.cost);
  return (
    <div className="page report">
      <PrintHeader />
      <div className="page-head">
        <div>
          <h2>{title}</h2>
          <div className="report-period">{period}</div>
        </div>
        {allowed && actions != null && <div className="page-head__actions no-print">{actions}</div>}
      </div>
      {access.view && <ReportTabs cost={access.cost} />}
      {allowed ? (
        <>
          {children}
          <SourceNote />
        </>
      ) : (
        <EmptyState title={NO_ACCESS_TEXT} />
      )}
    </div>
  );
}

/** A report of balances as of today (receivables, payables); the date shows once the report is loaded. */
export function AsOfReport<T extends { asOf: string }>({
  title,
  description,
  route,
  read,
  children,
}: {
  title: string;
  description: string;
  route: ReportRoute;
  read: { data: T | undefined; error: unknown };
  children: (data: T) => ReactNode;
}) {
  const asOf = read.data && (
    <>
      حتى <Day date={read.data.asOf} /> ·{" "}
    </>
  );
  return (
    <ReportFrame
      title={title}
      period={
        <>
          {asOf}
          {description}
        </>
      }
      actions={<ReportActions route={route} />}
    >
      <ReportBody read={read}>{children}</ReportBody>
    </ReportFrame>
  );
}
