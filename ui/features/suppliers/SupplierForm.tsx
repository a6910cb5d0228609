import { useState, type ReactNode } from "react";
import { SUPPLIER_TYPES } from "../../shared/suppliers";
import type { FieldErrors } from "../../shared/validation";
import { Button, CurrencySelect, Field, Select, TextInput } from "../../kit";
import { CountryInput, PhoneInput } from "../../kit/CountryInputs";
import { useTodayRates } from "../../shell/todayRates";
import { supplierTypeLabel } from "./display";
import { SupplierError } from "./errors";
import { initialValues, parseForm, validateForm, type FormValues } from "./formModel";
import type { Supplier, SupplierField, SupplierFields } from "./types";
import "./suppliers.css";

export interface SupplierFormProps {
  /** The record being edited; null for a new supplier. */
  supplier: Supplier | null;
  submitLabel: string;
  saving: boolean;
  /** Resolves when saved; a `SupplierError` with field messages is shown beside the fields. */
  onSubmit: (fields: SupplierFields) => Promise<unknown>;
  onCancel: () => void;
}

/** The fields in the order the form shows them: the first one with a message takes the focus. */
const FORM_ORDER: readonly SupplierField[] = [
  "name",
  "type",
  "currency",
  "country",
  "contactName",
  "phone",
  "email",
  "notes",
];

const TYPE_OPTIONS = SUPPLIER_TYPES.map((type) => ({ value: type, label: supplierTypeLabel(type) }));
const CONTACT_HINT = "الهاتف أو البريد، واحد منهن على الأقل";

const fieldId = (field: SupplierField) => `supplier-${field}`;

function focusFirst(errors: FieldErrors) {
  const first = FORM_ORDER.find((field) => errors[field]);
  if (first) document.getElementById(fieldId(first))?.focus();
  return first !== undefined;
}

export function SupplierForm({ supplier, submitLabel, saving, onSubmit, onCancel }: SupplierFormProps) {
  const [values, setValues] = useState<FormValues>(() => initialValues(supplier));
  const [touched, setTouched] = useState<ReadonlySet<string>>(new Set());
  const [serverErrors, setServerErrors] = useState<FieldErrors>({});
  const rates = useTodayRates()?.rates;
  // Derived from every value at once, so a phone typed in clears the contact message under the e-mail too.
  const errors = validateForm(values);

  const errorOf = (field: SupplierField): string | undefined =>
    touched.has(field) ? (errors[field] ?? serverErrors[field]) : serverErrors[field];
  const set = (field: SupplierField) => (value: string) => {
    setValues((current) => ({ ...current, [field]: value }));
    setServerErrors(({ [field]: _dropped, ...rest }) => rest);
  };
  const blur = (field: SupplierField) => () =>
    setTouched((current) => (current.has(field) ? current : new Set([...current, field])));
  const control = (field: SupplierField) => ({
    id: fieldId(field),
    value: values[field],
    error: errorOf(field),
    onBlur: blur(field),
  });
  const input = (field: SupplierField) => ({
    ...control(field),
    onChange: (event: { currentTarget: { value: string } }) => set(field)(event.currentTarget.value),
  });
  const picker = (field: SupplierField) => ({ ...control(field), onChange: set(field) });

  const submit = async () => {
    setTouched(new Set(FORM_ORDER));
    if (focusFirst(errors)) return;
    try {
      await onSubmit(parseForm(values));
    } catch (error) {
      if (error instanceof SupplierError && error.hasFieldErrors) {
        setServerErrors(error.fields);
        focusFirst(error.fields);
      }
    }
  };

  const wide = (node: ReactNode) => <div className="supplier-form__wide">{node}</div>;
  return (
    <form
      className="supplier-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div className="supplier-form__grid">
        {wide(<TextInput label="اسم المورد" autoFocus autoComplete="off" {...input("name")} />)}
        <Select label="النوع" placeholder="اختر النوع" options={TYPE_OPTIONS} {...input("type")} />
        <CurrencySelect
          label="عملة التعامل"
          hint="بتنعرض تلقائياً بالحجز وسند الدفع"
          rates={rates}
          {...picker("currency")}
        />
        <CountryInput label="البلد" optional {...picker("country")} />
        <TextInput label="اسم المسؤول" optional autoComplete="off" {...input("contactName")} />
        <PhoneInput label="الهاتف" kind="landline" hint={CONTACT_HINT} {...picker("phone")} />
        <TextInput
          label="البريد الإلكتروني"
          inputMode="email"
          dir="ltr"
          autoComplete="off"
          hint={CONTACT_HINT}
          {...input("email")}
        />
        {wide(
          <Field id={fieldId("notes")} label="ملاحظات" optional error={errorOf("notes")}>
            <textarea
              id={fieldId("notes")}
              className="ui-input supplier-form__notes"
              rows={3}
              value={values.notes}
              onChange={(event) => set("notes")(event.currentTarget.value)}
              onBlur={blur("notes")}
            />
          </Field>,
        )}
      </div>
      <div className="supplier-form__footer">
        <Button onClick={onCancel}>إلغاء</Button>
        <Button type="submit" variant="primary" disabled={saving}>
          {saving ? "جارٍ الحفظ…" : submitLabel}
        </Button>
      </div>
    </form>
  );
}
