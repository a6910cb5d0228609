import { useState } from "react";
import { useCan } from "../../core/feature";
import { Button, Chip, DataTable, DateInput, Pager, Select, type Column } from "../../kit";
import { VOUCHER_TYPES, voucherNumber, type VoucherType } from "../../shared/finance";
import { VOUCHER_TYPE_LABELS, VOUCHER_TYPE_TONES } from "./display";
import { DateText, ReadStatus } from "./FinanceFrame";
import { MoneyAmount } from "./money";
import { useCashboxes, useVoucherPage } from "./queries";
import { ReceiptPrinter } from "./Receipt";
import { ReverseVoucherDialog } from "./ReverseVoucherDialog";
import { VOUCHER_PAGE_SIZE, pageCount } from "./rules";
import type { Voucher } from "./types";

interface Filters {
  type: VoucherType | "";
  cashboxId: string;
  from: string;
  to: string;
}

const NO_FILTERS: Filters = { type: "", cashboxId: "", from: "", to: "" };
const TYPE_OPTIONS = VOUCHER_TYPES.map((t) => ({ value: t, label: VOUCHER_TYPE_LABELS[t] }));

/** The signed amount: struck through once reversed, else in the colour of its direction. */
function SignedAmount({ voucher }: { voucher: Voucher }) {
  const tone = voucher.reversedBy ? "is-reversed" : voucher.direction === "in" ? "income" : "expense";
  return (
    <span className={tone}>
      <MoneyAmount
        amount={voucher.amount}
        currency={voucher.currency}
        sign={voucher.direction === "in" ? "+" : "−"}
      />
    </span>
  );
}

/** A page of vouchers with filters, optionally fixed to one booking or one cashbox. */
export function VoucherList({ bookingId, cashboxId }: { bookingId?: string; cashboxId?: string }) {
  const can = useCan();
  const [filters, setFilters] = useState<Filters>(NO_FILTERS);
  const [page, setPage] = useState(1);
  const [reversing, setReversing] = useState<Voucher | null>(null);
  const [printing, setPrinting] = useState<Voucher | null>(null);
  const cashboxes = useCashboxes();
  const read = useVoucherPage({
    ...filters,
    ...(cashboxId ? { cashboxId } : {}),
    bookingId,
    page,
    pageSize: VOUCHER_PAGE_SIZE,
  });
  const cashboxName = (id: string) => cashboxes.data?.find((c) => c.id === id)?.name ?? "";
  const setFilter = (name: keyof Filters, value: string) => {
    setFilters({ ...filters, [name]: value });
    setPage(1);
  };

  const columns: Column<Voucher>[] = [
    {
      key: "number",
      header: "الرقم",
      render: (v) => <span className="mono">{voucherNumber(v) ?? "—"}</span>,
    },
    { key: "date", header: "التاريخ", render: (v) => <DateText date={v.date} /> },
    {
      key: "type",
      header: "النوع",
      render: (v) => <Chip tone={VOUCHER_TYPE_TONES[v.type]}>{VOUCHER_TYPE_LABELS[v.type]}</Chip>,
    },
    { key: "party", header: "الطرف", render: (v) => v.partyName || "—" },
    { key: "cashbox", header: "الصندوق", render: (v) => cashboxName(v.cashboxId) },
    { key: "amount", header: "المبلغ", align: "end", render: (v) => <SignedAmount voucher={v} /> },
    { key: "note", header: "ملاحظة", render: (v) => v.note ?? "" },
    {
      key: "state",
      header: "",
      render: (v) => (
        <div className="row-actions">
          {v.reversesId ? (
            <Chip>سند عكسي</Chip>
          ) : v.reversedBy ? (
            <Chip tone="bad">معكوس</Chip>
          ) : (
            can("finance.vouchers.reverse") && (
              <Button size="sm" onClick={() => setReversing(v)}>
                عكس
              </Button>
            )
          )}
          <Button
            size="sm"
            onClick={() => setPrinting(v)}
            aria-label={`طباعة إيصال ${voucherNumber(v) ?? ""}`}
          >
            طباعة
          </Button>
        </div>
      ),
    },
  ];

  const rows = read.isError ? [] : (read.data?.items ?? []);
  const total = read.data?.total ?? 0;
  return (
    <div className="form-stack">
      <div className="filters">
        <Select
          label="النوع"
          placeholder="الكل"
          options={TYPE_OPTIONS}
          value={filters.type}
          onChange={(e) => setFilter("type", e.target.value)}
        />
        {!cashboxId && (
          <Select
            label="الصندوق"
            placeholder="الكل"
            options={(cashboxes.data ?? []).map((c) => ({ value: c.id, label: c.name }))}
            value={filters.cashboxId}
            onChange={(e) => setFilter("cashboxId", e.target.value)}
          />
        )}
        <DateInput label="من" value={filters.from} onChange={(e) => setFilter("from", e.target.value)} />
        <DateInput label="إلى" value={filters.to} onChange={(e) => setFilter("to", e.target.value)} />
      </div>
      <DataTable
        columns={columns}
        rows={rows}
        rowKey={(v) => v.id}
        empty={<ReadStatus read={read} failedText="تعذّر تحميل السندات" emptyText="لا توجد سندات" />}
      />
      {pageCount(total) > 1 && (
        <Pager page={page} pageSize={VOUCHER_PAGE_SIZE} total={total} unit="سند" onPage={setPage} />
      )}
      <ReverseVoucherDialog voucher={reversing} onClose={() => setReversing(null)} />
      <ReceiptPrinter
        voucher={printing}
        cashboxName={printing ? cashboxName(printing.cashboxId) : ""}
        onDone={() => setPrinting(null)}
      />
    </div>
  );
}
