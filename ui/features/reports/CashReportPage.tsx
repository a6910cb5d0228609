import { DataTable, EmptyState, KpiCard, Panel, Select, todayDate, type Column } from "../../kit";
import { currencyLabel } from "../../shared/finance";
import { periodOrMonth, type CashLine, type CashMovement, type CashboxMovement } from "../../shared/reports";
import { MoneyAmount } from "../finance";
import { ReportBody, VOUCHER_TYPE_TEXT, periodText } from "./display";
import { PeriodPicker } from "./PeriodPicker";
import { useCashReport } from "./queries";
import { ReportActions } from "./ReportActions";
import { ReportFrame } from "./ReportFrame";
import { useUrlParams } from "./urlParams";

const money = (amount: number, currency: string) => <MoneyAmount amount={amount} currency={currency} />;
const blankWhenZero = (amount: number, currency: string) => (amount === 0 ? "" : money(amount, currency));

const BALANCE_COLUMNS: Column<CashboxMovement>[] = [
  { key: "name", header: "الصندوق" },
  { key: "opening", header: "أول المدة", align: "end", render: (c) => money(c.opening, c.currency) },
  {
    key: "totalIn",
    header: "الداخل",
    align: "end",
    render: (c) => <span className="income">{money(c.totalIn, c.currency)}</span>,
  },
  {
    key: "totalOut",
    header: "الخارج",
    align: "end",
    render: (c) => <span className="expense">{money(c.totalOut, c.currency)}</span>,
  },
  {
    key: "closing",
    header: "آخر المدة",
    align: "end",
    render: (c) => <strong>{money(c.closing, c.currency)}</strong>,
  },
];

function lineColumns(allCashboxes: boolean): Column<CashLine>[] {
  const columns: (Column<CashLine> | false)[] = [
    { key: "date", header: "التاريخ", render: (l) => <span className="num">{l.date}</span> },
    { key: "number", header: "رقم السند", render: (l) => <span className="num">{l.number ?? "—"}</span> },
    { key: "type", header: "النوع", render: (l) => VOUCHER_TYPE_TEXT[l.type] ?? l.type },
    allCashboxes && { key: "cashboxName", header: "الصندوق" },
    {
      key: "party",
      header: "الطرف / البيان",
      render: (l) => [l.partyName, l.note].filter(Boolean).join(" · "),
    },
    { key: "in", header: "داخل", align: "end", render: (l) => blankWhenZero(l.in, l.currency) },
    { key: "out", header: "خارج", align: "end", render: (l) => blankWhenZero(l.out, l.currency) },
    { key: "balance", header: "الرصيد", align: "end", render: (l) => money(l.balance, l.currency) },
  ];
  return columns.filter((c): c is Column<CashLine> => c !== false);
}

function CashBody({ report, allCashboxes }: { report: CashMovement; allCashboxes: boolean }) {
  return (
    <>
      <div className="kpis">
        {report.currencies.map((c) => (
          <KpiCard
            key={c.currency}
            label={`آخر المدة · ${c.currency}`}
            value={money(c.closing, c.currency)}
            tone={c.closing < 0 ? "bad" : "default"}
            sub={
              <>
                أول المدة {money(c.opening, c.currency)} · داخل {money(c.totalIn, c.currency)} · خارج{" "}
                {money(c.totalOut, c.currency)}
              </>
            }
          />
        ))}
      </div>
      <Panel title="الأرصدة">
        <DataTable
          columns={BALANCE_COLUMNS}
          rows={report.cashboxes}
          rowKey={(c) => c.cashboxId}
          empty={<EmptyState title="لا توجد صناديق" />}
        />
      </Panel>
      <Panel title={`الحركات (${report.lines.length})`}>
        <DataTable
          columns={lineColumns(allCashboxes)}
          rows={report.lines}
          rowKey={(l) => l.voucherId}
          empty={<EmptyState title="لا توجد حركات في هذه الفترة" />}
        />
      </Panel>
    </>
  );
}

export default function CashReportPage() {
  const url = useUrlParams();
  const period = periodOrMonth(todayDate(), url.get("from"), url.get("to"));
  const cashboxId = url.get("cashboxId");
  // The report of every cashbox lists the choices; a chosen cashbox has its own report.
  const all = useCashReport(period);
  const chosen = useCashReport({ ...period, cashboxId }, cashboxId !== undefined);
  const cashboxes = all.data?.cashboxes ?? [];
  const name = cashboxes.find((c) => c.cashboxId === cashboxId)?.name;
  return (
    <ReportFrame
      title={cashboxId && name ? `حركة ${name}` : "حركة الصناديق"}
      period={periodText(period)}
      actions={<ReportActions route="cashMovement" params={{ ...period, cashboxId }} />}
    >
      <div className="report-filters no-print">
        <PeriodPicker from={period.from} to={period.to} onChange={(p) => url.set({ ...p })} />
        <Select
          label="الصندوق"
          placeholder="كل الصناديق"
          options={cashboxes.map((c) => ({
            value: c.cashboxId,
            label: `${c.name} (${currencyLabel(c.currency)})`,
          }))}
          value={cashboxId ?? ""}
          onChange={(e) => url.set({ cashboxId: e.currentTarget.value })}
        />
      </div>
      <ReportBody read={cashboxId ? chosen : all}>
        {(report) => <CashBody report={report} allCashboxes={!cashboxId} />}
      </ReportBody>
    </ReportFrame>
  );
}
