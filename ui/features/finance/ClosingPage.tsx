import { useState, type ReactNode } from "react";
import { featureErrorText, notify, useCan } from "../../core/feature";
import {
  Button,
  Chip,
  DataTable,
  DateInput,
  EmptyState,
  Panel,
  TextInput,
  todayDate,
  type Column,
} from "../../kit";
import { closingDifference } from "../../shared/finance";
import { financeApi } from "./api";
import { AMOUNT_INPUT, RETRY_TEXT } from "./display";
import { DateText, FinanceFrame, ReadStatus } from "./FinanceFrame";
import { MoneyAmount } from "./money";
import { useCashboxes, useClosingPreview, useClosings, useFinanceMutation } from "./queries";
import { activeCashboxes, closingRowState, differenceView, prepareClosing } from "./rules";
import type { CashClosing, Cashbox } from "./types";

/** Matches, surplus or shortage, in the cashbox's currency. */
function Difference({ difference, currency }: { difference: number; currency: string }) {
  const view = differenceView(difference);
  if (view.kind === "match") return <Chip tone="ok">مطابق</Chip>;
  return (
    <span className={view.kind === "surplus" ? "income" : "expense"}>
      {view.kind === "surplus" ? "زيادة" : "نقص"} <MoneyAmount amount={view.amount} currency={currency} />
    </span>
  );
}

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <span className="closing-row__fact">
      <span className="muted">{label}:</span> {children}
    </span>
  );
}

/** One cashbox on the chosen date: its closing, the date it is closed until, or the count to close it. */
function ClosingRow({ cashbox, date }: { cashbox: Cashbox; date: string }) {
  const can = useCan();
  const allowed = can("finance.closing.create");
  const preview = useClosingPreview(cashbox.id, date);
  const [counted, setCounted] = useState("");
  const [note, setNote] = useState("");
  const close = useFinanceMutation("close", financeApi.close);
  const data = preview.data;

  const submit = () => {
    const input = prepareClosing(cashbox.id, date, counted, note, crypto.randomUUID());
    if (!input) {
      notify("أدخل المبلغ المعدود", "bad", 5000);
      return;
    }
    close.mutate(input);
  };

  const detail = () => {
    if (preview.isError) {
      return (
        <span className="closing-row__fact">
          <span className="muted">{featureErrorText(preview.error)}</span>{" "}
          <Button size="sm" onClick={() => void preview.refetch()}>
            {RETRY_TEXT}
          </Button>
        </span>
      );
    }
    if (!data) return null;
    const state = closingRowState(data, date);
    if (state === "closed" && data.closing) {
      const c = data.closing;
      return (
        <>
          <Fact label="المعدود">
            <MoneyAmount amount={c.counted} currency={cashbox.currency} />
          </Fact>
          <Fact label="الفرق">
            <Difference difference={c.difference} currency={cashbox.currency} />
          </Fact>
          <Fact label="ملاحظة">{c.note || "—"}</Fact>
          <Chip tone="accent">مقفول</Chip>
        </>
      );
    }
    if (state === "closed-until") return <Chip tone="accent">مقفول حتى {data.closedUntil}</Chip>;
    return (
      <>
        <TextInput
          label={`المعدود (${cashbox.currency})`}
          {...AMOUNT_INPUT}
          disabled={!allowed}
          value={counted}
          onChange={(event) => setCounted(event.target.value)}
        />
        <Fact label="الفرق">
          {counted.trim() === "" ? (
            <span className="muted">بعد إدخال المعدود</span>
          ) : (
            <Difference
              difference={closingDifference(Number(counted), data.expected, cashbox.currency)}
              currency={cashbox.currency}
            />
          )}
        </Fact>
        <TextInput
          label="ملاحظة"
          disabled={!allowed}
          value={note}
          onChange={(event) => setNote(event.target.value)}
        />
        {allowed && (
          <Button variant="primary" disabled={close.isPending || counted.trim() === ""} onClick={submit}>
            إقفال
          </Button>
        )}
      </>
    );
  };

  return (
    <div className="closing-row">
      <strong className="closing-row__name">{cashbox.name}</strong>
      <Fact label="المتوقع">
        {data ? <MoneyAmount amount={data.expected} currency={cashbox.currency} /> : "…"}
      </Fact>
      {detail()}
    </div>
  );
}

function PreviousClosings({ cashboxes }: { cashboxes: readonly Cashbox[] }) {
  const read = useClosings();
  const cashboxOf = (id: string) => cashboxes.find((c) => c.id === id);
  const amount = (c: CashClosing, value: number) => {
    const currency = cashboxOf(c.cashboxId)?.currency;
    return currency ? <MoneyAmount amount={value} currency={currency} /> : value;
  };
  const columns: Column<CashClosing>[] = [
    { key: "date", header: "اليوم", render: (c) => <DateText date={c.date} /> },
    { key: "cashbox", header: "الصندوق", render: (c) => cashboxOf(c.cashboxId)?.name ?? "" },
    { key: "expected", header: "المتوقع", align: "end", render: (c) => amount(c, c.expected) },
    { key: "counted", header: "المعدود", align: "end", render: (c) => amount(c, c.counted) },
    {
      key: "difference",
      header: "الفرق",
      align: "end",
      render: (c) => (
        <Difference difference={c.difference} currency={cashboxOf(c.cashboxId)?.currency ?? ""} />
      ),
    },
    { key: "note", header: "ملاحظة", render: (c) => c.note ?? "" },
  ];
  return (
    <Panel title="الإقفالات السابقة">
      <DataTable
        columns={columns}
        rows={read.isError ? [] : (read.data ?? [])}
        rowKey={(c) => c.id}
        empty={<ReadStatus read={read} emptyText="لا توجد إقفالات" />}
      />
    </Panel>
  );
}

export default function ClosingPage() {
  const today = todayDate();
  const [date, setDate] = useState(today);
  const cashboxes = useCashboxes();
  const active = activeCashboxes(cashboxes.data ?? []);
  return (
    <FinanceFrame title="الإقفال اليومي">
      <Panel title="إقفال يوم">
        <div className="finance-date">
          <DateInput
            label="اليوم"
            value={date}
            max={today}
            onChange={(event) => setDate(event.target.value)}
          />
        </div>
        {cashboxes.isSuccess && active.length === 0 ? (
          <EmptyState title="لا توجد صناديق مفعّلة" />
        ) : !cashboxes.isSuccess ? (
          <ReadStatus read={cashboxes} failedText="تعذّر تحميل الصناديق" emptyText="" />
        ) : (
          <div className="closing-rows">
            {active.map((c) => (
              <ClosingRow key={`${c.id}|${date}`} cashbox={c} date={date} />
            ))}
          </div>
        )}
      </Panel>
      <PreviousClosings cashboxes={cashboxes.data ?? []} />
    </FinanceFrame>
  );
}
