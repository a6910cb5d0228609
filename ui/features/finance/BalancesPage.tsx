import { useState } from "react";
import { Link, useSearchParams } from "react-router";
import { useCan } from "../../core/feature";
import { Button, DataTable, EmptyState, Panel, type Column } from "../../kit";
import type { StatementCurrency, StatementLine } from "../../shared/finance";
import { DateText, FinanceFrame, ReadStatus } from "./FinanceFrame";
import { MoneyAmount } from "./money";
import { useCustomerBalances, useSupplierBalances, useSupplierStatement } from "./queries";
import type { CustomerBalance, SupplierBalance } from "./types";

const bookingPath = (id: string) => `/bookings/${encodeURIComponent(id)}`;
const orDash = (amount: number | null, currency: string) =>
  amount == null ? "—" : <MoneyAmount amount={amount} currency={currency} />;
/** Bold, and in the expense colour while something is still due. */
const due = (amount: number | null, currency: string) => (
  <strong className={amount != null && amount > 0 ? "expense" : undefined}>{orDash(amount, currency)}</strong>
);

const CUSTOMER_COLUMNS: Column<CustomerBalance>[] = [
  { key: "name", header: "العميل" },
  { key: "booking", header: "الحجز", render: (b) => <Link to={bookingPath(b.bookingId)}>فتح</Link> },
  { key: "sale", header: "السعر", align: "end", render: (b) => orDash(b.sale, b.currency) },
  { key: "paid", header: "المدفوع", align: "end", render: (b) => orDash(b.paid, b.currency) },
  { key: "remaining", header: "المتبقي", align: "end", render: (b) => due(b.remaining, b.currency) },
  {
    key: "receive",
    header: "",
    render: (b) =>
      b.remaining != null &&
      b.remaining > 0 && <Link to={`/finance?booking=${encodeURIComponent(b.bookingId)}&type=in`}>قبض</Link>,
  },
];

const SUPPLIER_COLUMNS: Column<SupplierBalance>[] = [
  { key: "name", header: "المورد" },
  { key: "cost", header: "التكاليف", align: "end", render: (s) => orDash(s.cost, s.currency) },
  { key: "paid", header: "المدفوع", align: "end", render: (s) => orDash(s.paid, s.currency) },
  { key: "remaining", header: "المستحق", align: "end", render: (s) => due(s.remaining, s.currency) },
  {
    key: "statement",
    header: "",
    render: (s) => (
      <Link to={`/finance/balances?supplier=${encodeURIComponent(s.supplierId)}`}>كشف حساب</Link>
    ),
  },
];

function CustomerBalances() {
  const read = useCustomerBalances();
  return (
    <Panel title="المتبقي على العملاء (لكل حجز بعملته)">
      <DataTable
        columns={CUSTOMER_COLUMNS}
        rows={read.isError ? [] : (read.data ?? [])}
        rowKey={(b) => b.bookingId}
        empty={<ReadStatus read={read} emptyText="لا توجد ذمم على العملاء" />}
      />
    </Panel>
  );
}

function SupplierBalances() {
  const read = useSupplierBalances();
  return (
    <Panel title="المستحق للموردين">
      <DataTable
        columns={SUPPLIER_COLUMNS}
        rows={read.isError ? [] : (read.data ?? [])}
        rowKey={(s) => `${s.supplierId}|${s.currency}`}
        empty={<ReadStatus read={read} emptyText="لا توجد ذمم للموردين" />}
      />
    </Panel>
  );
}

const blankWhenZero = (amount: number, currency: string) =>
  amount === 0 ? "" : <MoneyAmount amount={amount} currency={currency} />;

function statementColumns(currency: string): Column<StatementLine>[] {
  return [
    { key: "date", header: "التاريخ", render: (l) => <DateText date={l.date} /> },
    {
      key: "ref",
      header: "المرجع",
      render: (l) =>
        l.kind === "booking" ? (
          <Link to={bookingPath(l.refId)}>حجز</Link>
        ) : (
          <span className="mono">{l.number ?? "—"}</span>
        ),
    },
    { key: "description", header: "البيان" },
    { key: "debit", header: "عليه لنا", align: "end", render: (l) => blankWhenZero(l.debit, currency) },
    { key: "credit", header: "دفعنا", align: "end", render: (l) => blankWhenZero(l.credit, currency) },
    {
      key: "balance",
      header: "الرصيد",
      align: "end",
      render: (l) => (
        <strong>
          <MoneyAmount amount={l.balance} currency={currency} />
        </strong>
      ),
    },
  ];
}

function StatementSection({ section }: { section: StatementCurrency }) {
  return (
    <Panel
      title={
        <>
          بعملة {section.currency} · المستحق:{" "}
          <MoneyAmount amount={section.balance} currency={section.currency} />
        </>
      }
    >
      <DataTable
        columns={statementColumns(section.currency)}
        rows={section.lines}
        rowKey={(l) => `${l.kind}|${l.refId}`}
      />
    </Panel>
  );
}

function SupplierStatementView({ supplierId, onBack }: { supplierId: string; onBack: () => void }) {
  const read = useSupplierStatement(supplierId);
  const body = () => {
    if (read.isError) return <ReadStatus read={read} failedText="تعذّر تحميل الكشف" emptyText="" />;
    if (!read.data) return <ReadStatus read={read} emptyText="" />;
    if (read.data.currencies.length === 0) return <EmptyState title="لا توجد حركات لهذا المورد" />;
    return read.data.currencies.map((section) => (
      <StatementSection key={section.currency} section={section} />
    ));
  };
  return (
    <>
      <div className="page-head">
        <h3>كشف حساب: {read.data?.name ?? "…"}</h3>
        <Button onClick={onBack}>رجوع للذمم</Button>
      </div>
      {body()}
    </>
  );
}

type Tab = "customers" | "suppliers";

export default function BalancesPage() {
  const can = useCan();
  const [params, setParams] = useSearchParams();
  const [tab, setTab] = useState<Tab>("customers");
  const supplierId = params.get("supplier");
  const content = () => {
    if (!can("finance.balances.view")) return <EmptyState title="لا تملك صلاحية عرض الذمم" />;
    if (supplierId) return <SupplierStatementView supplierId={supplierId} onBack={() => setParams({})} />;
    return (
      <>
        <div className="row-actions">
          <Button variant={tab === "customers" ? "primary" : "default"} onClick={() => setTab("customers")}>
            ذمم العملاء
          </Button>
          <Button variant={tab === "suppliers" ? "primary" : "default"} onClick={() => setTab("suppliers")}>
            ذمم الموردين
          </Button>
        </div>
        {tab === "customers" ? <CustomerBalances /> : <SupplierBalances />}
      </>
    );
  };
  return <FinanceFrame title="الذمم">{content()}</FinanceFrame>;
}
