import { useState, type ReactNode } from "react";
import {
  BookingsPermissions,
  documentKeyLabels,
  initialStatus,
  type BookingInput,
} from "../../shared/bookings";
import type { FieldErrors } from "../../shared/validation";
import { useCan } from "../../core/feature";
import { Button, DateInput, Field, Panel, Select, TextInput } from "../../kit";
import { useTodayRates } from "../../shell/todayRates";
import { CurrencySelect, TodayConversion } from "../finance";
import { useSupplierOptions } from "../suppliers";
import { TravelerPicker, useTravelerSummary } from "../travelers";
import { MissingChips } from "./display";
import { BookingError } from "./errors";
import {
  formInput,
  initialValues,
  missingCount,
  parseAmount,
  profitNote,
  validate,
  type FormValues,
} from "./formModel";
import { useMissingByTraveler, useServiceTypes } from "./queries";
import type { Booking, BookingStatus } from "./types";
import "./bookings.css";

export interface BookingFormProps {
  /** The booking being edited; null for a new one. */
  booking: Booking | null;
  /** The first traveller of a new booking. */
  travelerId?: string | null;
  submitLabel: string;
  saving: boolean;
  /** Resolves when saved; a `BookingError` with field messages is shown beside the fields. */
  onSubmit: (input: BookingInput, status: BookingStatus) => Promise<unknown>;
  onCancel: () => void;
}

type TextField = Exclude<keyof FormValues, "travelerIds">;

function TravelerRow({
  id,
  missing,
  onRemove,
}: {
  id: string;
  missing: readonly string[];
  onRemove: () => void;
}) {
  const summary = useTravelerSummary(id);
  return (
    <li className="booking-traveler">
      <span>{summary.data?.fullName ?? "…"}</span>
      <MissingChips keys={missing} />
      <Button size="sm" aria-label="إزالة المسافر" onClick={onRemove}>
        إزالة
      </Button>
    </li>
  );
}

export function BookingForm({
  booking,
  travelerId,
  submitLabel,
  saving,
  onSubmit,
  onCancel,
}: BookingFormProps) {
  const can = useCan();
  const viewCost = can(BookingsPermissions.view_cost);
  const [values, setValues] = useState<FormValues>(() => initialValues(booking, travelerId));
  const [errors, setErrors] = useState<FieldErrors>({});
  const types = useServiceTypes();
  const suppliers = useSupplierOptions();
  const today = useTodayRates();
  const type = types.data?.find((t) => t.id === values.serviceTypeId);
  const required = type?.requiredDocs ?? [];
  const missing = useMissingByTraveler(values.travelerIds, required);
  const count = missingCount(missing.data);

  const set = (field: TextField, value: string) => {
    setValues((current) => ({ ...current, [field]: value }));
    setErrors(({ [field]: _dropped, ...rest }) => rest);
  };
  const input = (field: TextField) => ({
    id: `booking-${field}`,
    value: values[field],
    error: errors[field],
    onChange: (event: { currentTarget: { value: string } }) => set(field, event.currentTarget.value),
  });
  const setTravelers = (travelerIds: string[]) => {
    setValues((current) => ({ ...current, travelerIds }));
    setErrors(({ travelerIds: _dropped, ...rest }) => rest);
  };
  const chooseType = (id: string) => {
    const chosen = types.data?.find((t) => t.id === id);
    set("serviceTypeId", id);
    if (!booking && chosen)
      setValues((current) => ({
        ...current,
        saleCurrency: chosen.defaultCurrency,
        costCurrency: chosen.defaultCurrency,
      }));
  };

  const typeOptions = (types.data ?? [])
    .filter((t) => t.isActive || t.id === booking?.serviceTypeId)
    .map((t) => ({ value: t.id, label: t.name }));
  const supplierOptions = (suppliers.data ?? []).map((s) => ({ value: s.id, label: s.name }));
  if (booking?.supplierId && !supplierOptions.some((o) => o.value === booking.supplierId))
    supplierOptions.push({ value: booking.supplierId, label: "…" });

  const submit = async () => {
    const checked = validate(formInput(values, viewCost, booking));
    if ("errors" in checked) {
      setErrors(checked.errors);
      return;
    }
    try {
      await onSubmit(checked.input, initialStatus(count));
    } catch (error) {
      if (error instanceof BookingError && error.hasFieldErrors) setErrors(error.fields);
    }
  };

  const note = viewCost ? profitNote(values, today) : null;
  const pair = (node: ReactNode) => <div className="booking-form__grid">{node}</div>;
  return (
    <form
      className="booking-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <Panel title="الخدمة والمسافرون">
        {pair(
          <>
            <Select
              label="نوع الخدمة"
              placeholder={types.isPending ? "جارٍ التحميل…" : "اختر الخدمة"}
              options={typeOptions}
              {...input("serviceTypeId")}
              onChange={(event) => chooseType(event.currentTarget.value)}
            />
            <DateInput label="تاريخ السفر" {...input("travelDate")} />
          </>,
        )}
        <Field id="booking-travelerIds" label="المسافرون" error={errors.travelerIds}>
          <ul className="booking-travelers">
            {values.travelerIds.map((id) => (
              <TravelerRow
                key={id}
                id={id}
                missing={missing.data?.get(id) ?? []}
                onRemove={() => setTravelers(values.travelerIds.filter((other) => other !== id))}
              />
            ))}
          </ul>
          <TravelerPicker
            id="booking-travelerIds"
            value={null}
            onChange={(id) => {
              if (!values.travelerIds.includes(id)) setTravelers([...values.travelerIds, id]);
            }}
          />
        </Field>
        {required.length > 0 && (
          <p className="note">
            الأوراق المطلوبة: {documentKeyLabels(required)}.
            {values.travelerIds.length > 0 &&
              missing.data &&
              (count > 0 ? (
                <span className="booking-warn"> في أوراق ناقصة: الحجز رح يبلّش «بانتظار الأوراق».</span>
              ) : (
                <span> الأوراق كاملة: الحجز رح يبلّش «قيد التنفيذ».</span>
              ))}
          </p>
        )}
      </Panel>
      <Panel title="التفاصيل">
        <div className="booking-form__grid">
          <TextInput label="من" optional placeholder="دمشق" autoComplete="off" {...input("origin")} />
          <TextInput
            label="إلى (الوجهة)"
            optional
            placeholder="إسطنبول"
            autoComplete="off"
            {...input("destination")}
            error={errors.destination ?? errors.details}
          />
          <TextInput
            label="مرجع المورد"
            optional
            dir="ltr"
            placeholder="PNR، رقم الطلب"
            autoComplete="off"
            {...input("reference")}
          />
          <Select
            label="المورد"
            optional
            placeholder="بدون مورد"
            options={supplierOptions}
            {...input("supplierId")}
          />
        </div>
        <Field id="booking-notes" label="ملاحظات" optional error={errors.notes}>
          <textarea
            id="booking-notes"
            className="ui-input booking-form__notes"
            rows={3}
            value={values.notes}
            onChange={(event) => set("notes", event.currentTarget.value)}
          />
        </Field>
      </Panel>
      <Panel title="السعر">
        <div className="booking-form__grid">
          <TextInput
            label="سعر البيع"
            inputMode="decimal"
            dir="ltr"
            autoComplete="off"
            {...input("saleAmount")}
          />
          <CurrencySelect
            label="عملة البيع"
            {...input("saleCurrency")}
            onChange={(code) => set("saleCurrency", code)}
          />
          {viewCost && (
            <>
              <TextInput
                label="التكلفة من المورد"
                inputMode="decimal"
                dir="ltr"
                autoComplete="off"
                {...input("costAmount")}
              />
              <CurrencySelect
                label="عملة التكلفة"
                {...input("costCurrency")}
                onChange={(code) => set("costCurrency", code)}
              />
            </>
          )}
        </div>
        <TodayConversion
          amount={parseAmount(values.saleAmount)}
          currency={values.saleCurrency}
          label="سعر البيع"
        />
        {viewCost && (
          <TodayConversion
            amount={parseAmount(values.costAmount)}
            currency={values.costCurrency}
            label="التكلفة"
          />
        )}
        {note && <p className="note booking-profit">{note}</p>}
      </Panel>
      <div className="booking-form__footer">
        <Button onClick={onCancel}>إلغاء</Button>
        <Button type="submit" variant="primary" disabled={saving}>
          {saving ? "جارٍ الحفظ…" : submitLabel}
        </Button>
      </div>
    </form>
  );
}
