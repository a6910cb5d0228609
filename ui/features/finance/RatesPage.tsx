import { useState } from "react";
import { notify, useCan } from "../../core/feature";
import { Button, Chip, DataTable, Panel, todayDate, type Column } from "../../kit";
import {
  BASE_CURRENCY,
  CURRENCY_CODES,
  ExchangeRateInput,
  currencyFlag,
  type CurrencyCode,
} from "../../shared/finance";
import { firstErrors } from "../../shared/validation";
import { financeApi } from "./api";
import { AMOUNT_INPUT } from "./display";
import { DateText, FinanceFrame, ReadStatus } from "./FinanceFrame";
import { CurrencySelect } from "./money";
import { useCurrencies, useFinanceMutation, useRateHistory, useRatesInForce } from "./queries";
import { formatRate, officeCurrencyOf } from "./rules";
import type { Currency, EffectiveRate, ExchangeRate } from "./types";

const codeCell = (code: string) => (
  <span>
    {currencyFlag(code)} <span className="mono">{code}</span>
  </span>
);

/** The new rate of one currency for today, checked before it is sent. */
function RateSetter({ row, today }: { row: EffectiveRate; today: string }) {
  const [rate, setRate] = useState(row.rateToBase == null ? "" : String(row.rateToBase));
  const save = useFinanceMutation("setRate", financeApi.setRate);
  const submit = () => {
    const parsed = ExchangeRateInput.safeParse({
      currency: row.currency,
      rateToBase: rate.trim() === "" ? 0 : Number(rate),
      date: today,
    });
    if (!parsed.success) {
      notify(Object.values(firstErrors(parsed.error))[0] ?? "", "bad", 5000);
      return;
    }
    save.mutate(parsed.data);
  };
  return (
    <div className="rate-setter">
      <input
        className="ui-input"
        aria-label="سعر جديد"
        placeholder="سعر جديد"
        {...AMOUNT_INPUT}
        value={rate}
        onChange={(event) => setRate(event.target.value)}
      />
      <Button size="sm" disabled={save.isPending} onClick={submit}>
        حفظ
      </Button>
    </div>
  );
}

function TodayRatesPanel({ today }: { today: string }) {
  const can = useCan();
  const read = useRatesInForce(today);
  const columns: Column<EffectiveRate>[] = [
    { key: "currency", header: "العملة", render: (r) => codeCell(r.currency) },
    {
      key: "rate",
      header: "السعر الحالي",
      render: (r) =>
        r.rateToBase == null ? (
          <Chip tone="warn">لم يُحدد</Chip>
        ) : (
          <span>
            <span className="num">{formatRate(r.rateToBase)}</span>
            {r.date && r.date !== today && <span className="muted"> (منذ {r.date})</span>}
          </span>
        ),
    },
    {
      key: "set",
      header: "",
      align: "end",
      render: (r) =>
        r.currency === BASE_CURRENCY ? (
          <span className="muted">العملة الأساسية</span>
        ) : (
          can("finance.rates.manage") && (
            <RateSetter key={`${r.currency}|${r.rateToBase}`} row={r} today={today} />
          )
        ),
    },
  ];
  return (
    <Panel title={`سعر اليوم (${today}) مقابل ${BASE_CURRENCY}`}>
      <DataTable
        columns={columns}
        rows={read.isError ? [] : (read.data ?? [])}
        rowKey={(r) => r.currency}
        empty={<ReadStatus read={read} emptyText="لا توجد عملات مفعّلة" />}
      />
    </Panel>
  );
}

const HISTORY_COLUMNS: Column<ExchangeRate>[] = [
  { key: "date", header: "التاريخ", render: (r) => <DateText date={r.date} /> },
  { key: "currency", header: "العملة", render: (r) => codeCell(r.currency) },
  { key: "rate", header: "السعر", render: (r) => <span className="num">{formatRate(r.rateToBase)}</span> },
];

function HistoryPanel({ office }: { office: readonly Currency[] }) {
  const [currency, setCurrency] = useState<CurrencyCode>("");
  const read = useRateHistory(currency ? { currency } : {});
  return (
    <Panel title="سجل الأسعار">
      <div className="filters">
        <CurrencySelect
          label="العملة"
          value={currency}
          onChange={setCurrency}
          allowed={office.map((c) => c.code).filter((code) => code !== BASE_CURRENCY)}
          emptyLabel="الكل"
        />
      </div>
      <DataTable
        columns={HISTORY_COLUMNS}
        rows={read.isError ? [] : (read.data ?? [])}
        rowKey={(r) => r.id}
        empty={<ReadStatus read={read} emptyText="لا يوجد سجل" />}
      />
    </Panel>
  );
}

function OfficeCurrenciesPanel({ read }: { read: ReturnType<typeof useCurrencies> }) {
  const can = useCan();
  const manager = can("finance.rates.manage");
  const [adding, setAdding] = useState<CurrencyCode>("");
  const toggle = useFinanceMutation("updateCurrency", (c: Currency) =>
    financeApi.updateCurrency(c.code, { isActive: !c.isActive }),
  );
  const add = useFinanceMutation("createCurrency", financeApi.createCurrency);
  const office = read.isError ? [] : (read.data ?? []);
  const missing = CURRENCY_CODES.filter((code) => !office.some((c) => c.code === code));
  const columns: Column<Currency>[] = [
    { key: "code", header: "الرمز", render: (c) => codeCell(c.code) },
    { key: "name", header: "الاسم" },
    { key: "symbol", header: "العلامة" },
    { key: "decimals", header: "الكسور" },
    {
      key: "state",
      header: "الحالة",
      render: (c) => (c.isActive ? <Chip tone="ok">مفعّلة</Chip> : <Chip tone="bad">موقوفة</Chip>),
    },
  ];
  if (manager) {
    columns.push({
      key: "toggle",
      header: "",
      align: "end",
      render: (c) =>
        c.code !== BASE_CURRENCY && (
          <Button size="sm" variant={c.isActive ? "danger" : "default"} onClick={() => toggle.mutate(c)}>
            {c.isActive ? "إيقاف" : "تفعيل"}
          </Button>
        ),
    });
  }
  const submitAdd = () => {
    const input = officeCurrencyOf(adding);
    if (input) add.mutate(input, { onSuccess: () => setAdding("") });
  };
  return (
    <Panel title="عملات المكتب">
      <DataTable
        columns={columns}
        rows={office}
        rowKey={(c) => c.code}
        empty={<ReadStatus read={read} emptyText="لا توجد عملات" />}
      />
      {manager && read.isSuccess && missing.length > 0 && (
        <div className="currency-add">
          <CurrencySelect label="إضافة عملة" value={adding} onChange={setAdding} allowed={missing} />
          <Button variant="primary" disabled={!adding || add.isPending} onClick={submitAdd}>
            إضافة
          </Button>
        </div>
      )}
    </Panel>
  );
}

export default function RatesPage() {
  const today = todayDate();
  const currencies = useCurrencies();
  return (
    <FinanceFrame title="أسعار الصرف">
      <TodayRatesPanel today={today} />
      <HistoryPanel office={currencies.data ?? []} />
      <OfficeCurrenciesPanel read={currencies} />
    </FinanceFrame>
  );
}
