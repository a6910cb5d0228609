import { useState, type ReactNode } from "react";
import { todayIso, type TravelerFields } from "../../shared/travelers";
import type { FieldErrors } from "../../shared/validation";
import { Button, DateInput, Field, TextInput } from "../../kit";
import { NationalityInput, PhoneInput } from "../../kit/CountryInputs";
import { TravelerError } from "./errors";
import { ageHint, initialValues, parseForm, validateForm, type FormValues } from "./formModel";
import type { Traveler, TravelerField } from "./types";
import "./travelers.css";

export interface TravelerFormProps {
  /** The record being edited; null for a new traveller. */
  traveler: Traveler | null;
  submitLabel: string;
  saving: boolean;
  /** Resolves when saved; a `TravelerError` with field messages is shown beside the fields. */
  onSubmit: (fields: TravelerFields) => Promise<unknown>;
  onCancel?: () => void;
}

const fieldId = (field: TravelerField) => `traveler-${field}`;

function focusField(field: string) {
  const element = document.getElementById(fieldId(field as TravelerField));
  if (element instanceof HTMLElement) element.focus();
}

export function TravelerForm({ traveler, submitLabel, saving, onSubmit, onCancel }: TravelerFormProps) {
  const [values, setValues] = useState<FormValues>(() => initialValues(traveler));
  const [touched, setTouched] = useState<ReadonlySet<string>>(new Set());
  const [serverErrors, setServerErrors] = useState<FieldErrors>({});
  const errors = validateForm(values, traveler);

  const errorOf = (field: TravelerField): string | undefined =>
    touched.has(field) ? (errors[field] ?? serverErrors[field]) : undefined;
  const set = (field: TravelerField) => (value: string) => {
    setValues((current) => ({ ...current, [field]: value }));
    setServerErrors(({ [field]: _dropped, ...rest }) => rest);
  };
  const blur = (field: TravelerField) => () =>
    setTouched((current) => (current.has(field) ? current : new Set([...current, field])));
  const text = (field: TravelerField) => ({
    id: fieldId(field),
    value: values[field],
    error: errorOf(field),
    onChange: (event: { currentTarget: { value: string } }) => set(field)(event.currentTarget.value),
    onBlur: blur(field),
  });

  const submit = async () => {
    setTouched(new Set(Object.keys(values)));
    const first = Object.keys(errors)[0];
    if (first) {
      focusField(first);
      return;
    }
    try {
      await onSubmit(parseForm(values, traveler));
    } catch (error) {
      if (error instanceof TravelerError && error.hasFieldErrors) {
        setServerErrors(error.fields);
        focusField(Object.keys(error.fields)[0]);
      }
    }
  };

  const wide = (node: ReactNode) => <div className="traveler-form__wide">{node}</div>;
  return (
    <form
      className="traveler-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div className="traveler-form__grid">
        {wide(
          <TextInput
            label="الاسم الكامل"
            hint="الاسم الثلاثي كما بالجواز"
            autoFocus
            autoComplete="off"
            {...text("fullName")}
          />,
        )}
        <TextInput label="اسم الأب" autoComplete="off" {...text("fatherName")} />
        <TextInput label="اسم الأم" autoComplete="off" {...text("motherName")} />
        <PhoneInput
          id={fieldId("mobile")}
          label="الموبايل"
          kind="mobile"
          value={values.mobile}
          error={errorOf("mobile")}
          onChange={set("mobile")}
          onBlur={blur("mobile")}
        />
        <DateInput
          label="تاريخ الميلاد"
          max={todayIso()}
          hint={ageHint(values.birthDate) ?? undefined}
          {...text("birthDate")}
        />
        {wide(<TextInput label="العنوان" {...text("address")} />)}
        <TextInput
          label="رقم الجواز"
          dir="ltr"
          placeholder="N012345678"
          autoComplete="off"
          className="traveler-form__caps"
          {...text("passportNo")}
        />
        <DateInput label="انتهاء الجواز" {...text("passportExpiry")} />
        <NationalityInput
          id={fieldId("nationality")}
          label="الجنسية"
          value={values.nationality}
          error={errorOf("nationality")}
          onChange={set("nationality")}
          onBlur={blur("nationality")}
        />
        <TextInput
          label="الرقم الوطني"
          optional
          dir="ltr"
          placeholder="رقم الهوية الوطنية لأي دولة"
          {...text("nationalId")}
        />
        <TextInput label="رقم طلب الزيارة" optional dir="ltr" {...text("visitRequestNo")} />
        <TextInput
          label="رقم الإقامة السعودي"
          optional
          dir="ltr"
          inputMode="numeric"
          placeholder="10 أرقام"
          {...text("saudiResidenceNo")}
        />
        <DateInput label="موعد التأشيرة" optional {...text("visaAppointment")} />
        {wide(
          <Field id={fieldId("notes")} label="ملاحظات" optional error={errorOf("notes")}>
            <textarea
              id={fieldId("notes")}
              className="ui-input traveler-form__notes"
              rows={3}
              value={values.notes}
              onChange={(event) => set("notes")(event.currentTarget.value)}
              onBlur={blur("notes")}
            />
          </Field>,
        )}
      </div>
      {errorOf("passportIssueDate") && (
        <div className="form-error" role="alert">
          {errorOf("passportIssueDate")}
        </div>
      )}
      <div className="traveler-form__footer">
        {onCancel && <Button onClick={onCancel}>إلغاء</Button>}
        <Button type="submit" variant="primary" disabled={saving}>
          {saving ? "جارٍ الحفظ…" : submitLabel}
        </Button>
      </div>
    </form>
  );
}
