import { Link, Navigate } from "react-router";
import { Chip, DataTable, EmptyState, KpiCard, Panel, Select, todayDate, type Column } from "../../kit";
import {
  PROFIT_GROUP_BY,
  periodOrMonth,
  type ProfitGroup,
  type ProfitGroupBy,
  type ProfitReport,
  type ProfitRow,
} from "../../shared/reports";
import { MoneyAmount } from "../finance";
import { Base, ReportBody, Signed, marginText, periodText, statusText } from "./display";
import { MissingRatesWarning } from "./MissingRatesWarning";
import { PeriodPicker } from "./PeriodPicker";
import { useProfitReport, useReportAccess } from "./queries";
import { ReportActions } from "./ReportActions";
import { ReportFrame } from "./ReportFrame";
import { useUrlParams } from "./urlParams";

const GROUP_LABELS: Readonly<Record<ProfitGroupBy, string>> = {
  month: "الشهر",
  service: "الخدمة",
  user: "الموظف",
};
const GROUP_OPTIONS = (["month", "service", "user"] as const).map((value) => ({
  value,
  label: GROUP_LABELS[value],
}));
const EMPTY = <EmptyState title="لا توجد حجوزات في هذه الفترة" />;

const groupByOf = (value: string | undefined): ProfitGroupBy =>
  PROFIT_GROUP_BY.find((g) => g === value) ?? "month";

function groupColumns(groupBy: ProfitGroupBy): Column<ProfitGroup>[] {
  return [
    { key: "label", header: GROUP_LABELS[groupBy] },
    { key: "bookings", header: "الحجوزات", align: "end" },
    { key: "saleBase", header: "المبيعات", align: "end", render: (g) => <Base amount={g.saleBase} /> },
    { key: "costBase", header: "التكلفة", align: "end", render: (g) => <Base amount={g.costBase} /> },
    { key: "profitBase", header: "الربح", align: "end", render: (g) => <Signed amount={g.profitBase} /> },
    { key: "marginPct", header: "نسبة الربح", align: "end", render: (g) => marginText(g.marginPct) },
  ];
}

const ROW_COLUMNS: Column<ProfitRow>[] = [
  {
    key: "number",
    header: "الحجز",
    render: (r) => <Link to={`/bookings/${encodeURIComponent(r.bookingId)}`}>{r.number ?? "جديد"}</Link>,
  },
  { key: "travelDate", header: "تاريخ السفر", render: (r) => <span className="num">{r.travelDate}</span> },
  { key: "serviceName", header: "الخدمة" },
  { key: "userName", header: "الموظف" },
  {
    key: "status",
    header: "الحالة",
    render: (r) => (r.cancelled ? <Chip tone="bad">ملغى</Chip> : statusText(r.status)),
  },
  {
    key: "sale",
    header: "البيع",
    align: "end",
    render: (r) => <MoneyAmount amount={r.sale} currency={r.saleCurrency} />,
  },
  {
    key: "cost",
    header: "التكلفة",
    align: "end",
    render: (r) => <MoneyAmount amount={r.cost} currency={r.costCurrency} />,
  },
  { key: "profitBase", header: "الربح $", align: "end", render: (r) => <Signed amount={r.profitBase} /> },
];

function ProfitBody({ report }: { report: ProfitReport }) {
  const { totals } = report;
  return (
    <>
      <MissingRatesWarning codes={report.missingRates} />
      <div className="kpis">
        <KpiCard label="الحجوزات" value={totals.bookings} />
        <KpiCard label="المبيعات" value={<Base amount={totals.saleBase} />} />
        <KpiCard label="التكلفة" value={<Base amount={totals.costBase} />} />
        <KpiCard
          label="الربح"
          value={<Base amount={totals.profitBase} />}
          tone={totals.profitBase < 0 ? "bad" : "ok"}
          sub={`نسبة الربح ${marginText(totals.marginPct)}`}
        />
      </div>
      <Panel title={`حسب ${GROUP_LABELS[report.groupBy]}`}>
        <DataTable
          columns={groupColumns(report.groupBy)}
          rows={report.groups}
          rowKey={(g) => g.key}
          empty={EMPTY}
        />
      </Panel>
      <Panel title="تفاصيل الحجوزات">
        <DataTable columns={ROW_COLUMNS} rows={report.rows} rowKey={(r) => r.bookingId} empty={EMPTY} />
        <p className="report-note">
          البيع والتكلفة بسعر صرف يوم إنشاء الحجز. الحجز الملغى: ما بقي من العميل بعد الاسترداد، مقابل ما
          احتفظ به المورد.
        </p>
      </Panel>
    </>
  );
}

export default function ProfitReportPage() {
  const access = useReportAccess();
  const url = useUrlParams();
  const period = periodOrMonth(todayDate(), url.get("from"), url.get("to"));
  const groupBy = groupByOf(url.get("groupBy"));
  const read = useProfitReport({ ...period, groupBy });
  if (!access.cost) return <Navigate to="/reports/cash" replace />;
  return (
    <ReportFrame
      title="ربحية الحجوزات"
      period={<>{periodText(period)} · حسب تاريخ السفر · المبالغ بالدولار</>}
      needsCost
      actions={<ReportActions route="profit" params={{ ...period, groupBy }} />}
    >
      <div className="report-filters no-print">
        <PeriodPicker from={period.from} to={period.to} onChange={(p) => url.set({ ...p })} />
        <Select
          label="التجميع حسب"
          options={GROUP_OPTIONS}
          value={groupBy}
          onChange={(e) => url.set({ groupBy: e.currentTarget.value })}
        />
      </div>
      <ReportBody read={read}>{(report) => <ProfitBody report={report} />}</ReportBody>
    </ReportFrame>
  );
}
