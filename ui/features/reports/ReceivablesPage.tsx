import { Link } from "react-router";
import { Chip, DataTable, EmptyState, KpiCard, Panel, type ChipTone, type Column } from "../../kit";
import type { ReceivableRow, Receivables } from "../../shared/reports";
import { MoneyAmount } from "../finance";
import { Base } from "./display";
import { MissingRatesWarning } from "./MissingRatesWarning";
import { useReceivablesReport } from "./queries";
import { AsOfReport } from "./ReportFrame";

export const AGING_LABELS = {
  d0_30: "حتى 30 يوماً",
  d31_60: "31 – 60 يوماً",
  d61_90: "61 – 90 يوماً",
  d90_plus: "أكثر من 90 يوماً",
} as const;

const debtTone = (days: number): ChipTone =>
  days > 90 ? "bad" : days > 60 ? "warn" : days > 30 ? "gold" : "neutral";

const money = (amount: number, currency: string) => <MoneyAmount amount={amount} currency={currency} />;

const COLUMNS: Column<ReceivableRow>[] = [
  {
    key: "name",
    header: "العميل",
    render: (r) =>
      r.travelerId ? <Link to={`/travelers/${encodeURIComponent(r.travelerId)}`}>{r.name}</Link> : r.name,
  },
  { key: "mobile", header: "الموبايل", render: (r) => <span className="num">{r.mobile}</span> },
  { key: "bookings", header: "الحجوزات", align: "end" },
  { key: "sale", header: "البيع", align: "end", render: (r) => money(r.sale, r.currency) },
  { key: "paid", header: "المدفوع", align: "end", render: (r) => money(r.paid, r.currency) },
  {
    key: "remaining",
    header: "المتبقي",
    align: "end",
    render: (r) => <strong className="expense">{money(r.remaining, r.currency)}</strong>,
  },
  {
    key: "oldestDays",
    header: "أقدم دين",
    render: (r) => <Chip tone={debtTone(r.oldestDays)}>{r.oldestDays} يوم</Chip>,
  },
  {
    key: "remainingBase",
    header: "بالدولار",
    align: "end",
    render: (r) => <Base amount={r.remainingBase} />,
  },
];

function ReceivablesBody({ report }: { report: Receivables }) {
  return (
    <>
      <MissingRatesWarning codes={report.missingRates} />
      <div className="kpis">
        <KpiCard
          label="الإجمالي"
          value={<Base amount={report.totalBase} />}
          sub={`${report.rows.length} عميل`}
        />
        {(Object.keys(AGING_LABELS) as (keyof typeof AGING_LABELS)[]).map((bucket) => (
          <KpiCard
            key={bucket}
            label={AGING_LABELS[bucket]}
            value={<Base amount={report.agingBase[bucket]} />}
            tone={bucket === "d90_plus" && report.agingBase[bucket] > 0 ? "bad" : "default"}
          />
        ))}
      </div>
      <Panel title="المتبقي على العملاء">
        <DataTable
          columns={COLUMNS}
          rows={report.rows}
          rowKey={(r) => `${r.travelerId ?? r.name}|${r.currency}`}
          empty={<EmptyState title="لا توجد ذمم على العملاء" />}
        />
      </Panel>
    </>
  );
}

export default function ReceivablesPage() {
  return (
    <AsOfReport
      title="ذمم العملاء"
      description="كل عميل بعملة حجوزاته، والإجمالي بالدولار بسعر اليوم"
      route="receivables"
      read={useReceivablesReport()}
    >
      {(report) => <ReceivablesBody report={report} />}
    </AsOfReport>
  );
}
