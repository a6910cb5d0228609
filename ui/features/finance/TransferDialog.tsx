import { useState } from "react";
import { Button, DateInput, Modal, Select, TextInput, todayDate } from "../../kit";
import { BASE_CURRENCY, currencyLabel } from "../../shared/finance";
import { financeApi } from "./api";
import { AMOUNT_INPUT } from "./display";
import { TodayConversion } from "./money";
import { useCashboxes, useFinanceMutation, useRatesInForce } from "./queries";
import {
  activeCashboxes,
  cashboxLabel,
  exchangeHint,
  needsSourceRate,
  prepareTransfer,
  rateFieldOf,
  type TransferValues,
} from "./rules";

const emptyValues = (): TransferValues => ({
  fromCashboxId: "",
  toCashboxId: "",
  amount: "",
  toAmount: "",
  rate: "",
  date: todayDate(),
  note: "",
});

/** A transfer between two cashboxes, or an exchange when their currencies differ. */
export function TransferDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const cashboxes = useCashboxes();
  const rates = useRatesInForce();
  const [values, setValues] = useState(emptyValues);
  const [message, setMessage] = useState("");
  const [wasOpen, setWasOpen] = useState(open);
  const transfer = useFinanceMutation("transfer", financeApi.transfer);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) {
      setValues(emptyValues());
      setMessage("");
    }
  }

  const active = activeCashboxes(cashboxes.data ?? []);
  const from = active.find((c) => c.id === values.fromCashboxId);
  const to = active.find((c) => c.id === values.toCashboxId);
  const differ = !!from && !!to && from.currency !== to.currency;
  const cross = needsSourceRate(from?.currency, to?.currency);
  const set = (changes: Partial<TransferValues>) => setValues({ ...values, ...changes });
  const options = (list: typeof active) =>
    list.map((c) => ({ value: c.id, label: cashboxLabel(c, currencyLabel) }));

  const submit = () => {
    const prepared = prepareTransfer(values, from, to);
    if (!prepared.ok) {
      setMessage(prepared.message);
      return;
    }
    setMessage("");
    transfer.mutate(prepared.input, { onSuccess: onClose });
  };

  return (
    <Modal
      open={open}
      onClose={onClose}
      title="تحويل بين الصناديق / صرافة"
      footer={
        <>
          <Button onClick={onClose}>إلغاء</Button>
          <Button variant="primary" disabled={transfer.isPending} onClick={submit}>
            تحويل
          </Button>
        </>
      }
    >
      <form
        className="form-stack"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <div className="finance-grid">
          <Select
            label="من صندوق"
            placeholder="اختر"
            options={options(active)}
            value={values.fromCashboxId}
            onChange={(event) => {
              const source = active.find((c) => c.id === event.target.value);
              set({
                fromCashboxId: event.target.value,
                toCashboxId: values.toCashboxId === event.target.value ? "" : values.toCashboxId,
                rate: source ? rateFieldOf(rates.data, source.currency) : "",
              });
            }}
          />
          <Select
            label="إلى صندوق"
            placeholder="اختر"
            options={options(active.filter((c) => c.id !== values.fromCashboxId))}
            value={values.toCashboxId}
            onChange={(event) => set({ toCashboxId: event.target.value })}
          />
          <TextInput
            label={`المبلغ المحوّل${from ? ` (${from.currency})` : ""}`}
            {...AMOUNT_INPUT}
            value={values.amount}
            onChange={(event) => set({ amount: event.target.value })}
          />
          {differ && (
            <TextInput
              label={`المبلغ المستلم (${to.currency})`}
              {...AMOUNT_INPUT}
              hint={exchangeHint(from.currency, to.currency, values.amount, values.toAmount) ?? undefined}
              value={values.toAmount}
              onChange={(event) => set({ toAmount: event.target.value })}
            />
          )}
          {cross && (
            <TextInput
              label={`سعر ${from?.currency} مقابل ${BASE_CURRENCY} اليوم`}
              {...AMOUNT_INPUT}
              value={values.rate}
              onChange={(event) => set({ rate: event.target.value })}
            />
          )}
          <DateInput
            label="التاريخ"
            value={values.date}
            onChange={(event) => set({ date: event.target.value })}
          />
          <TextInput
            className="finance-grid__wide"
            label="ملاحظة"
            optional
            value={values.note}
            onChange={(event) => set({ note: event.target.value })}
          />
        </div>
        {from && (
          <TodayConversion amount={Number(values.amount)} currency={from.currency} label="المبلغ المحوّل" />
        )}
        {message && (
          <div className="form-error" role="alert">
            {message}
          </div>
        )}
      </form>
    </Modal>
  );
}
