import { Link } from "react-router";
import { DataTable, EmptyState, KpiCard, Panel, type Column } from "../../kit";
import type { PayableRow, Payables } from "../../shared/reports";
import { MoneyAmount } from "../finance";
import { Base } from "./display";
import { MissingRatesWarning } from "./MissingRatesWarning";
import { usePayablesReport } from "./queries";
import { AsOfReport } from "./ReportFrame";

const money = (amount: number, currency: string) => <MoneyAmount amount={amount} currency={currency} />;

const COLUMNS: Column<PayableRow>[] = [
  { key: "name", header: "المورد" },
  { key: "currency", header: "العملة" },
  { key: "cost", header: "التكاليف", align: "end", render: (r) => money(r.cost, r.currency) },
  { key: "paid", header: "المدفوع", align: "end", render: (r) => money(r.paid, r.currency) },
  {
    key: "remaining",
    header: "المستحق",
    align: "end",
    render: (r) => <strong>{money(r.remaining, r.currency)}</strong>,
  },
  {
    key: "remainingBase",
    header: "بالدولار",
    align: "end",
    render: (r) => <Base amount={r.remainingBase} />,
  },
  {
    key: "statement",
    header: "",
    render: (r) => (
      <Link className="no-print" to={`/finance/balances?supplier=${encodeURIComponent(r.supplierId)}`}>
        كشف حساب
      </Link>
    ),
  },
];

function PayablesBody({ report }: { report: Payables }) {
  const suppliers = new Set(report.rows.map((r) => r.supplierId)).size;
  return (
    <>
      <MissingRatesWarning codes={report.missingRates} />
      <div className="kpis">
        <KpiCard
          label="المستحق للموردين"
          value={<Base amount={report.totalBase} />}
          sub={`${suppliers} مورد`}
        />
      </div>
      <Panel title="المستحق لكل مورد">
        <DataTable
          columns={COLUMNS}
          rows={report.rows}
          rowKey={(r) => `${r.supplierId}|${r.currency}`}
          empty={<EmptyState title="لا توجد ذمم للموردين" />}
        />
        <p className="report-note">المبلغ السالب يعني أن المكتب دفع للمورد سلفة أكثر من تكاليف حجوزاته.</p>
      </Panel>
    </>
  );
}

export default function PayablesPage() {
  return (
    <AsOfReport
      title="ذمم الموردين"
      description="كل مورد بعملة التعامل، والإجمالي بالدولار بسعر اليوم"
      route="payables"
      read={usePayablesReport()}
    >
      {(report) => <PayablesBody report={report} />}
    </AsOfReport>
  );
}
