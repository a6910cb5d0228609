import { useState, type FormEvent } from "react";
import { Button, DateInput, EmptyState, Panel, Select, TextInput, todayDate } from "../../kit";
import { BASE_CURRENCY, VoucherInput, currencyLabel, type PartyType } from "../../shared/finance";
import { firstErrors, type FieldErrors } from "../../shared/validation";
import { useSupplierOptions } from "../suppliers";
import { financeApi } from "./api";
import {
  AMOUNT_INPUT,
  FORM_VOUCHER_TYPES,
  LOADING_TEXT,
  PARTY_LABELS,
  VOUCHER_TYPE_LABELS,
  type FormVoucherType,
} from "./display";
import { ReadStatus } from "./FinanceFrame";
import { TodayConversion } from "./money";
import { useBookingPayment, useCashboxes, useFinanceMutation, useRatesInForce } from "./queries";
import {
  activeCashboxes,
  cashboxLabel,
  initialVoucherValues,
  rateFieldOf,
  valuesForType,
  voucherInputOf,
  withRefundParty,
  type VoucherFormContext,
  type VoucherFormValues,
} from "./rules";

const TYPE_OPTIONS = FORM_VOUCHER_TYPES.map((t) => ({ value: t, label: VOUCHER_TYPE_LABELS[t] }));
const REFUND_OPTIONS = [
  { value: "traveler", label: "للعميل (يخرج من الصندوق)" },
  { value: "supplier", label: "من المورد (يدخل الصندوق)" },
];

/** The new-voucher panel for a booking (or none), starting from the type of the link. */
export function NewVoucherForm({ bookingId, type }: { bookingId: string | null; type: FormVoucherType }) {
  const cashboxes = useCashboxes();
  const rates = useRatesInForce();
  const payment = useBookingPayment(bookingId);
  const suppliers = useSupplierOptions();
  const create = useFinanceMutation("createVoucher", financeApi.createVoucher);
  const ready = !cashboxes.isPending && !rates.isPending && (!bookingId || !payment.isPending);

  const contextFor = (t: FormVoucherType): VoucherFormContext => ({
    type: t,
    bookingId,
    payment: payment.data ?? null,
    cashboxes: cashboxes.data ?? [],
    rates: rates.data ?? [],
    today: todayDate(),
  });

  const [values, setValues] = useState<VoucherFormValues | null>(null);
  const [errors, setErrors] = useState<FieldErrors>({});
  const [seed, setSeed] = useState("");
  // After a save the form starts again once the reads it was built from have reloaded.
  const [resetting, setResetting] = useState(false);
  const seedKey = ready ? `${bookingId ?? ""}|${type}` : "";
  const reloading = cashboxes.isFetching || payment.isFetching;
  if (seedKey !== seed || (resetting && !reloading)) {
    setSeed(seedKey);
    setResetting(false);
    setValues(ready ? initialVoucherValues(contextFor(resetting && values ? values.type : type)) : null);
    setErrors({});
  }

  const body = () => {
    if (cashboxes.isError)
      return <ReadStatus read={cashboxes} failedText="تعذّر تحميل الصناديق" emptyText="" />;
    if (!ready || !values) return <EmptyState title={LOADING_TEXT} />;
    const active = activeCashboxes(cashboxes.data ?? []);
    if (active.length === 0) {
      return <EmptyState title="لا يوجد صندوق مفعّل. أضف صندوقاً من تبويب الصناديق أولاً." />;
    }
    const cashbox = active.find((c) => c.id === values.cashboxId);
    const dollar = cashbox?.currency === BASE_CURRENCY;
    const set = (changes: Partial<VoucherFormValues>) => setValues({ ...values, ...changes });
    const supplierChoices = suppliers.data ?? [];

    const save = (event: FormEvent) => {
      event.preventDefault();
      if (!cashbox) {
        setErrors({ cashboxId: "اختر الصندوق" });
        return;
      }
      const parsed = VoucherInput.safeParse(voucherInputOf(values, cashbox, crypto.randomUUID()));
      if (!parsed.success) {
        setErrors(firstErrors(parsed.error));
        return;
      }
      setErrors({});
      create.mutate(parsed.data, { onSuccess: () => setResetting(true) });
    };

    return (
      <form className="form-stack" onSubmit={save} noValidate>
        <div className="finance-grid">
          <Select
            label="نوع السند"
            options={TYPE_OPTIONS}
            value={values.type}
            onChange={(event) => {
              setValues(valuesForType(values, contextFor(event.target.value as FormVoucherType)));
              setErrors({});
            }}
          />
          <Select
            label="الصندوق"
            placeholder="اختر الصندوق"
            options={active.map((c) => ({ value: c.id, label: cashboxLabel(c, currencyLabel) }))}
            value={values.cashboxId}
            error={errors.cashboxId}
            onChange={(event) => {
              const chosen = active.find((c) => c.id === event.target.value);
              set({
                cashboxId: event.target.value,
                rate: chosen ? rateFieldOf(rates.data, chosen.currency) : "",
              });
            }}
          />
          <TextInput
            label={`المبلغ${cashbox ? ` (${cashbox.currency})` : ""}`}
            {...AMOUNT_INPUT}
            value={values.amount}
            error={errors.amount}
            onChange={(event) => set({ amount: event.target.value })}
          />
          <TextInput
            label={`سعر الصرف مقابل ${BASE_CURRENCY}`}
            {...AMOUNT_INPUT}
            disabled={dollar}
            value={dollar ? "1" : values.rate}
            hint={dollar ? "العملة الأساسية" : "كم وحدة = 1 دولار"}
            error={errors.rateToBase}
            onChange={(event) => set({ rate: event.target.value })}
          />
          {values.type === "refund" && (
            <Select
              label="الاسترداد"
              options={REFUND_OPTIONS}
              value={values.partyType}
              onChange={(event) => setValues(withRefundParty(values, event.target.value as PartyType))}
            />
          )}
          {values.partyType === "supplier" && supplierChoices.length > 0 ? (
            <Select
              label="المورد"
              placeholder="اختر المورد"
              options={supplierChoices.map((s) => ({ value: s.id, label: s.name }))}
              value={values.partyId}
              error={errors.partyName ?? errors.partyType ?? errors.partyId}
              onChange={(event) =>
                set({
                  partyId: event.target.value,
                  partyName: supplierChoices.find((s) => s.id === event.target.value)?.name ?? "",
                })
              }
            />
          ) : (
            <TextInput
              label={values.partyType === "expense" ? "بند المصروف" : PARTY_LABELS[values.partyType]}
              placeholder={values.partyType === "expense" ? "إيجار، رواتب، كهرباء…" : "الاسم"}
              value={values.partyName}
              error={errors.partyName ?? errors.partyType ?? errors.partyId}
              onChange={(event) => set({ partyName: event.target.value })}
            />
          )}
          <DateInput
            label="التاريخ"
            value={values.date}
            error={errors.date}
            onChange={(event) => set({ date: event.target.value })}
          />
          <div className="finance-grid__wide">
            <TextInput
              label="ملاحظة"
              optional
              value={values.note}
              error={errors.note ?? errors.bookingId}
              onChange={(event) => set({ note: event.target.value })}
            />
          </div>
        </div>
        {cashbox && <TodayConversion amount={Number(values.amount)} currency={cashbox.currency} />}
        <div className="finance-form__footer">
          <span className="note">{values.bookingId ? "مرتبط بالحجز المفتوح" : "بدون حجز"}</span>
          <Button type="submit" variant="primary" disabled={create.isPending}>
            حفظ السند
          </Button>
        </div>
      </form>
    );
  };

  return <Panel title="سند جديد">{body()}</Panel>;
}
