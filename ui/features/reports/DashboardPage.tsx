import { Link } from "react-router";
import { useCan } from "../../core/feature";
import { useSession } from "../../core/session";
import {
  Chip,
  DataTable,
  EmptyState,
  KpiCard,
  Panel,
  buttonClass,
  todayDate,
  type ChipTone,
  type Column,
} from "../../kit";
import { formatAmount } from "../../shared/finance";
import {
  AGING_BUCKETS,
  ReportsPermissions,
  monthOf,
  type AttentionItem,
  type AttentionKind,
  type Dashboard,
  type RecentVoucher,
} from "../../shared/reports";
import { MoneyAmount } from "../finance";
import { Chart } from "./charts";
import { Base, Day, LOADING_TEXT, VOUCHER_TYPE_TEXT, readFailureText } from "./display";
import { CodeList, EnterRateLink } from "./MissingRatesWarning";
import { AGING_LABELS } from "./ReceivablesPage";
import { usePnlReport, useReceivablesReport, useDashboard } from "./queries";
import { DASHBOARD_RELOAD_MS } from "./keys";
import "./reports.css";

const KINDS: Readonly<Record<AttentionKind, { label: string; tone: ChipTone }>> = {
  missing_docs: { label: "أوراق ناقصة", tone: "warn" },
  passport_expiring: { label: "جواز ينتهي", tone: "gold" },
  visa_expiring: { label: "تأشيرة تنتهي", tone: "accent" },
};
const URGENT_DAYS = 7;

/** The day of an item relative to today, in words. */
export function relativeDay(days: number | null): string {
  if (days === null) return "";
  if (days === 0) return "اليوم";
  if (days === 1) return "غداً";
  return days > 0 ? `بعد ${days} يوم` : `منذ ${-days} يوم`;
}

const usd = (value: number) => formatAmount(value, "USD");

function AttentionRow({ item }: { item: AttentionItem }) {
  const path = item.kind === "missing_docs" ? `/bookings/${item.refId}` : `/travelers/${item.refId}`;
  const urgent = item.daysLeft !== null && item.daysLeft <= URGENT_DAYS;
  return (
    <Link to={path} className="attention-item">
      <Chip tone={KINDS[item.kind].tone}>{KINDS[item.kind].label}</Chip>
      <span className="attention-item__title">{item.title}</span>
      {item.detail && <span className="mono">{item.detail}</span>}
      {item.daysLeft !== null && (
        <span className={urgent ? "attention-item__when is-urgent" : "attention-item__when"}>
          {item.kind === "missing_docs" ? "السفر " : "ينتهي "}
          {relativeDay(item.daysLeft)}
        </span>
      )}
    </Link>
  );
}

function AttentionPanel({ attention }: { attention: Dashboard["attention"] }) {
  const chips = (Object.keys(KINDS) as AttentionKind[])
    .filter((kind) => attention.counts[kind] > 0)
    .map((kind) => (
      <Chip key={kind} tone={KINDS[kind].tone}>
        {KINDS[kind].label}: {attention.counts[kind]}
      </Chip>
    ));
  return (
    <Panel title={<>تحتاج انتباهك {chips}</>}>
      {attention.items.length === 0 ? (
        <EmptyState title="لا شيء يحتاج انتباهك الآن" />
      ) : (
        <div className="attention-list">
          {attention.items.map((item) => (
            <AttentionRow key={`${item.kind}|${item.refId}|${item.date}`} item={item} />
          ))}
        </div>
      )}
    </Panel>
  );
}

const VOUCHER_COLUMNS: Column<RecentVoucher>[] = [
  { key: "date", header: "التاريخ", render: (v) => <span className="num">{v.date}</span> },
  { key: "type", header: "النوع", render: (v) => VOUCHER_TYPE_TEXT[v.type] ?? v.type },
  { key: "partyName", header: "الطرف", render: (v) => v.partyName || "—" },
  {
    key: "amount",
    header: "المبلغ",
    align: "end",
    render: (v) => (
      <span className={v.direction === "in" ? "income" : "expense"}>
        <MoneyAmount amount={v.amount} currency={v.currency} sign={v.direction === "in" ? "+" : "−"} />
      </span>
    ),
  },
];

type Finance = NonNullable<Dashboard["finance"]>;

function CashCharts({ cashboxes }: { cashboxes: Finance["cashboxes"] }) {
  // One chart per currency: balances in different currencies do not share a scale.
  const currencies = [...new Set(cashboxes.map((c) => c.currency))];
  return currencies.map((currency) => (
    <Chart
      key={currency}
      horizontal
      label={`أرصدة الصناديق · ${currency}`}
      format={(value) => formatAmount(value, currency)}
      bars={cashboxes
        .filter((c) => c.currency === currency)
        .map((c) => ({ label: c.name, value: c.balance, tone: c.balance < 0 ? "bad" : "accent" }))}
    />
  ));
}

/** Ageing of the receivables and this month's profit and loss, as charts, for those who may read them. */
function ReportCharts() {
  const month = monthOf(todayDate());
  const receivables = useReceivablesReport(DASHBOARD_RELOAD_MS);
  const pnl = usePnlReport(month, DASHBOARD_RELOAD_MS);
  return (
    <>
      {receivables.data && receivables.data.totalBase > 0 && (
        <Panel title="أعمار ذمم العملاء">
          <Chart
            label="أعمار ذمم العملاء"
            format={usd}
            bars={AGING_BUCKETS.map((bucket) => ({
              label: AGING_LABELS[bucket],
              value: receivables.data.agingBase[bucket],
              tone: bucket === "d90_plus" ? "bad" : bucket === "d0_30" ? "ok" : "gold",
            }))}
          />
        </Panel>
      )}
      {pnl.data && (pnl.data.bookings.saleBase !== 0 || pnl.data.expensesBase !== 0) && (
        <Panel
          title={
            <>
              الأرباح والخسائر · <Day date={pnl.data.month} />
            </>
          }
        >
          <Chart
            label={`الأرباح والخسائر · ${pnl.data.month}`}
            format={usd}
            bars={[
              { label: "المبيعات", value: pnl.data.bookings.saleBase, tone: "accent" },
              { label: "تكلفة الحجوزات", value: pnl.data.bookings.costBase, tone: "gold" },
              { label: "المصاريف", value: pnl.data.expensesBase, tone: "warn" },
              { label: "صافي الربح", value: pnl.data.netBase, tone: pnl.data.netBase < 0 ? "bad" : "ok" },
            ]}
          />
        </Panel>
      )}
    </>
  );
}

function FinancePart({ finance }: { finance: Finance }) {
  return (
    <>
      {finance.missingRates.length > 0 && (
        <div className="report-warning" role="alert">
          لا يوجد سعر صرف لـ <CodeList codes={finance.missingRates} />: الذمم بالدولار غير دقيقة.{" "}
          <EnterRateLink />
        </div>
      )}
      {finance.cashboxes.length > 0 && (
        <Panel title="أرصدة الصناديق">
          <CashCharts cashboxes={finance.cashboxes} />
        </Panel>
      )}
    </>
  );
}

function DashboardBody({ data }: { data: Dashboard }) {
  const can = useCan();
  const { finance } = data;
  return (
    <>
      <div className="kpis">
        <Link to="/bookings" className="kpi-link">
          <KpiCard
            label="حجوزات مفتوحة"
            value={data.openBookings}
            sub={data.docsPending > 0 ? `${data.docsPending} بانتظار الأوراق` : "لا شيء بانتظار الأوراق"}
          />
        </Link>
        {finance && finance.receivablesBase !== null && (
          <Link to="/reports/receivables" className="kpi-link">
            <KpiCard
              label="ذمم على العملاء"
              value={<Base amount={finance.receivablesBase} />}
              sub="كل العملات بسعر اليوم"
            />
          </Link>
        )}
        {finance?.cashboxes.map((c) => (
          <Link key={c.id} to={`/reports/cash?cashboxId=${encodeURIComponent(c.id)}`} className="kpi-link">
            <KpiCard
              label={c.name}
              value={<MoneyAmount amount={c.balance} currency={c.currency} />}
              tone={c.balance < 0 ? "bad" : "default"}
              sub="الرصيد الآن"
            />
          </Link>
        ))}
      </div>
      {finance && <FinancePart finance={finance} />}
      {can(ReportsPermissions.view) && <ReportCharts />}
      <AttentionPanel attention={data.attention} />
      {finance && (
        <Panel title="آخر الحركات المالية" actions={<Link to="/finance">كل السندات</Link>}>
          <DataTable
            columns={VOUCHER_COLUMNS}
            rows={finance.recentVouchers}
            rowKey={(v) => v.id}
            empty={<EmptyState title="لا توجد سندات بعد" />}
          />
        </Panel>
      )}
      {!can("finance.view") && (
        <p className="report-source">البطاقات المالية تظهر لمن عنده صلاحية المالية.</p>
      )}
    </>
  );
}

export default function DashboardPage() {
  const can = useCan();
  const session = useSession();
  const allowed = can(ReportsPermissions.dashboard_view);
  const read = useDashboard(allowed);
  let body;
  if (!allowed) body = <EmptyState title="لا تملك صلاحية عرض لوحة التحكم" />;
  else if (read.data) body = <DashboardBody data={read.data} />;
  else if (read.error)
    body = <EmptyState title="تعذّر تحميل لوحة التحكم" description={readFailureText(read.error)} />;
  else body = <EmptyState title={read.isFetching ? LOADING_TEXT : "لا توجد بيانات"} />;
  return (
    <div className="page report dashboard">
      <div className="page-head">
        <div>
          <h2>لوحة التحكم</h2>
          <div className="report-period">
            أهلاً {session?.user.name}
            {read.data && (
              <>
                {" · "}
                <Day date={read.data.today} />
              </>
            )}
          </div>
        </div>
        <div className="page-head__actions">
          {can("travelers.create") && (
            <Link className={buttonClass()} to="/travelers/new">
              مسافر جديد
            </Link>
          )}
          {can("bookings.create") && (
            <Link className={buttonClass("primary")} to="/bookings/new">
              حجز جديد
            </Link>
          )}
        </div>
      </div>
      {body}
    </div>
  );
}
