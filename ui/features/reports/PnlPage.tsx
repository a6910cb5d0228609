import type { ReactNode } from "react";
import { Button, DataTable, EmptyState, KpiCard, MonthInput, Panel, todayDate, type Column } from "../../kit";
import { PnlQuery, addMonths, monthOf, monthRange, type ExpenseLine, type Pnl } from "../../shared/reports";
import { Base, Day, ReportBody, Signed, periodText } from "./display";
import { MissingRatesWarning } from "./MissingRatesWarning";
import { usePnlReport } from "./queries";
import { ReportActions } from "./ReportActions";
import { ReportFrame } from "./ReportFrame";
import { useUrlParams } from "./urlParams";

/** The month of the URL when it is a valid YYYY-MM month, else the current one. */
export function shownMonth(value: string | undefined, current: string): string {
  return value !== undefined && PnlQuery.safeParse({ month: value }).success ? value : current;
}

const stepMonth = (month: string, n: number) => monthOf(addMonths(`${month}-01`, n));

const EXPENSE_COLUMNS: Column<ExpenseLine>[] = [
  { key: "name", header: "البند" },
  { key: "vouchers", header: "عدد السندات", align: "end" },
  { key: "amountBase", header: "المبلغ", align: "end", render: (e) => <Base amount={e.amountBase} /> },
];

function StatementLine({ label, value, kind }: { label: string; value: ReactNode; kind?: string }) {
  return (
    <tr className={kind ? `statement__${kind}` : undefined}>
      <th scope="row">{label}</th>
      <td className="ui-table__end">{value}</td>
    </tr>
  );
}

function PnlBody({ report }: { report: Pnl }) {
  const b = report.bookings;
  return (
    <>
      <MissingRatesWarning codes={report.missingRates} />
      <div className="kpis">
        <KpiCard label="المبيعات" value={<Base amount={b.saleBase} />} sub={`${b.bookings} حجز`} />
        <KpiCard label="تكلفة الحجوزات" value={<Base amount={b.costBase} />} />
        <KpiCard label="ربح الحجوزات" value={<Base amount={b.profitBase} />} />
        <KpiCard label="المصاريف" value={<Base amount={report.expensesBase} />} />
        <KpiCard
          label="صافي الربح"
          value={<Base amount={report.netBase} />}
          tone={report.netBase < 0 ? "bad" : "ok"}
        />
      </div>
      <Panel title="الحساب">
        <table className="ui-table statement">
          <tbody>
            <StatementLine label="المبيعات" value={<Base amount={b.saleBase} />} />
            <StatementLine label="− تكلفة الحجوزات" value={<Base amount={b.costBase} />} />
            <StatementLine label="= ربح الحجوزات" value={<Base amount={b.profitBase} />} kind="subtotal" />
            <StatementLine label="− المصاريف" value={<Base amount={report.expensesBase} />} />
            <StatementLine label="= صافي الربح" value={<Signed amount={report.netBase} />} kind="total" />
          </tbody>
        </table>
      </Panel>
      <Panel title="المصاريف">
        <DataTable
          columns={EXPENSE_COLUMNS}
          rows={report.expenses}
          rowKey={(e) => e.name}
          empty={<EmptyState title="لا توجد مصاريف في هذا الشهر" />}
        />
        <p className="report-note">
          ربح الحجوزات حسب تاريخ السفر، والمصاريف حسب تاريخ السند، كل سند بسعر الصرف المحفوظ فيه.
        </p>
      </Panel>
    </>
  );
}

export default function PnlPage() {
  const url = useUrlParams();
  const current = monthOf(todayDate());
  const month = shownMonth(url.get("month"), current);
  const read = usePnlReport(month);
  // The current month is the default, so choosing it leaves the URL without one.
  const choose = (next: string) => {
    if (next) url.set({ month: next === current ? undefined : next });
  };
  const range = monthRange(month);
  return (
    <ReportFrame
      title="الأرباح والخسائر"
      period={
        <>
          شهر <Day date={month} /> ({periodText(range)}) · المبالغ بالدولار
        </>
      }
      needsCost
      actions={<ReportActions route="pnl" params={{ month }} />}
    >
      <div className="report-filters no-print">
        <MonthInput
          label="الشهر"
          value={month}
          max={current}
          onChange={(e) => choose(e.currentTarget.value)}
        />
        <Button size="sm" onClick={() => choose(stepMonth(month, -1))}>
          الشهر السابق
        </Button>
        <Button size="sm" disabled={month >= current} onClick={() => choose(stepMonth(month, 1))}>
          الشهر التالي
        </Button>
      </div>
      <ReportBody read={read}>{(report) => <PnlBody report={report} />}</ReportBody>
    </ReportFrame>
  );
}
