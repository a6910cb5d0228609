import { useState } from "react";
import { useCan } from "../../core/feature";
import { Button, Chip, DataTable, Panel, type Column } from "../../kit";
import { currencyLabel } from "../../shared/finance";
import { financeApi } from "./api";
import { CashboxDialog } from "./CashboxDialog";
import { CASHBOX_TYPE_LABELS } from "./display";
import { DateText, FinanceFrame, ReadStatus } from "./FinanceFrame";
import { MoneyAmount } from "./money";
import { useCashboxes, useFinanceMutation } from "./queries";
import type { Cashbox, CashboxBalance } from "./types";
import { VoucherList } from "./VoucherList";

type Editing = { cashbox: Cashbox | null } | null;

export default function CashboxesPage() {
  const can = useCan();
  const manager = can("finance.cashboxes.manage");
  const read = useCashboxes();
  const [editing, setEditing] = useState<Editing>(null);
  const [shownId, setShownId] = useState<string | null>(null);
  const toggle = useFinanceMutation("updateCashbox", (c: Cashbox) =>
    financeApi.updateCashbox(c.id, { isActive: !c.isActive }),
  );
  const rows = read.isError ? [] : (read.data ?? []);
  const shown = rows.find((c) => c.id === shownId);

  const columns: Column<CashboxBalance>[] = [
    { key: "name", header: "الصندوق", render: (c) => <strong>{c.name}</strong> },
    { key: "type", header: "النوع", render: (c) => CASHBOX_TYPE_LABELS[c.type] },
    { key: "currency", header: "العملة", render: (c) => currencyLabel(c.currency) },
    {
      key: "in",
      header: "الداخل",
      align: "end",
      render: (c) => <MoneyAmount amount={c.totalIn} currency={c.currency} />,
    },
    {
      key: "out",
      header: "الخارج",
      align: "end",
      render: (c) => <MoneyAmount amount={c.totalOut} currency={c.currency} />,
    },
    {
      key: "balance",
      header: "الرصيد",
      align: "end",
      render: (c) => (
        <strong>
          <MoneyAmount amount={c.balance} currency={c.currency} />
        </strong>
      ),
    },
    { key: "closedUntil", header: "مقفول حتى", render: (c) => <DateText date={c.closedUntil} /> },
    {
      key: "state",
      header: "الحالة",
      render: (c) => (c.isActive ? <Chip tone="ok">فعّال</Chip> : <Chip tone="bad">موقوف</Chip>),
    },
  ];
  if (manager) {
    columns.push({
      key: "actions",
      header: "",
      render: (c) => (
        // The row opens the cashbox's movements; its buttons do only their own job.
        <div className="row-actions" onClick={(event) => event.stopPropagation()}>
          <Button size="sm" onClick={() => setEditing({ cashbox: c })}>
            تعديل
          </Button>
          <Button size="sm" variant={c.isActive ? "danger" : "default"} onClick={() => toggle.mutate(c)}>
            {c.isActive ? "إيقاف" : "تفعيل"}
          </Button>
        </div>
      ),
    });
  }

  return (
    <FinanceFrame
      title="الصناديق"
      actions={
        manager ? (
          <Button variant="primary" onClick={() => setEditing({ cashbox: null })}>
            صندوق جديد
          </Button>
        ) : undefined
      }
    >
      <DataTable
        columns={columns}
        rows={rows}
        rowKey={(c) => c.id}
        onRowClick={(c) => setShownId(c.id)}
        empty={<ReadStatus read={read} failedText="تعذّر تحميل الصناديق" emptyText="لا توجد صناديق" />}
      />
      {shown && (
        <Panel
          title={`حركة ${shown.name}`}
          actions={
            <Button size="sm" onClick={() => setShownId(null)}>
              إغلاق
            </Button>
          }
        >
          <VoucherList key={shown.id} cashboxId={shown.id} />
        </Panel>
      )}
      {manager && (
        <CashboxDialog
          open={editing !== null}
          cashbox={editing?.cashbox ?? null}
          onClose={() => setEditing(null)}
        />
      )}
    </FinanceFrame>
  );
}
