import { useState } from "react";
import { COUNTRIES, DEFAULT_COUNTRY, EXTRA_NATIONALITIES } from "../shared/countries";
import { Field, invalidProps, useFieldId, type FieldProps } from "./Field";
import { type SearchOption } from "./match";
import { composePhone, flagOf, splitPhone } from "./phone";
import { SearchSelect } from "./SearchSelect";

const SEARCH_COUNTRY = "ابحث باسم البلد أو الرمز";
const NO_COUNTRY = "لا يوجد بلد بهذا الاسم";
const SYRIAN_MOBILE_ERROR = "الرقم السوري 10 أرقام ويبدأ بـ 09";

const PHONE_COUNTRY_OPTIONS: SearchOption[] = COUNTRIES.map((c) => ({
  value: c.iso,
  label: `${flagOf(c.iso)} ${c.name} +${c.dial}`,
  keywords: `${c.iso} ${c.dial}`,
}));

export interface PhoneInputProps extends FieldProps {
  value: string;
  onChange: (value: string) => void;
  onBlur?: () => void;
  autoFocus?: boolean;
  autoComplete?: string;
  placeholder?: string;
  kind?: "mobile" | "landline";
  disabled?: boolean;
}

export function PhoneInput({
  id,
  label,
  optional,
  hint,
  error,
  value,
  onChange,
  onBlur,
  autoFocus,
  autoComplete,
  placeholder = "رقم الهاتف",
  kind = "mobile",
  disabled,
}: PhoneInputProps) {
  const fieldId = useFieldId(id);
  const [parts, setParts] = useState(() => splitPhone(value, COUNTRIES));
  const [seenValue, setSeenValue] = useState(value);
  // A new value from outside is split again unless it is what the current parts compose to.
  if (value !== seenValue) {
    setSeenValue(value);
    if (value !== composePhone(parts.iso, parts.local, COUNTRIES)) setParts(splitPhone(value, COUNTRIES));
  }
  const update = (iso: string, local: string) => {
    setParts({ iso, local });
    onChange(composePhone(iso, local, COUNTRIES));
  };
  const country = COUNTRIES.find((c) => c.iso === parts.iso) ?? COUNTRIES[0];
  const syrianMobile = kind === "mobile" && parts.iso === DEFAULT_COUNTRY;
  const shownError = error && syrianMobile && value.trim() ? SYRIAN_MOBILE_ERROR : error;

  return (
    <Field id={fieldId} label={label} optional={optional} hint={hint} error={shownError}>
      <div className="ui-phone" dir="ltr">
        <SearchSelect
          id={`${fieldId}-country`}
          options={PHONE_COUNTRY_OPTIONS}
          value={parts.iso}
          onChange={(iso) => update(iso, parts.local)}
          display={`${flagOf(country.iso)} +${country.dial}`}
          buttonClassName="ui-phone__country"
          searchPlaceholder={SEARCH_COUNTRY}
          emptyText={NO_COUNTRY}
          minPanelWidth={280}
          disabled={disabled}
        />
        <input
          id={fieldId}
          type="tel"
          inputMode="tel"
          dir="ltr"
          className="ui-input ui-phone__number"
          value={parts.local}
          placeholder={syrianMobile ? "09xxxxxxxx" : placeholder}
          autoFocus={autoFocus}
          autoComplete={autoComplete}
          disabled={disabled}
          {...invalidProps(fieldId, shownError)}
          onChange={(event) => update(parts.iso, event.target.value)}
          onBlur={onBlur}
        />
      </div>
    </Field>
  );
}

interface PickerProps extends FieldProps {
  value: string;
  onChange: (value: string) => void;
  onBlur?: () => void;
  disabled?: boolean;
}

const NATIONALITY_OPTIONS: SearchOption[] = [
  ...COUNTRIES.map((c) => ({
    value: c.iso3,
    label: `${flagOf(c.iso)} ${c.nationality} (${c.iso3})`,
    keywords: `${c.name} ${c.iso}`,
  })),
  ...EXTRA_NATIONALITIES.map((n) => ({ value: n.iso3, label: `${n.nationality} (${n.iso3})` })),
];

/** Old data keeps a value that is not in the table selectable. */
function withUnknownValue(options: SearchOption[], value: string): SearchOption[] {
  return !value || options.some((option) => option.value === value)
    ? options
    : [...options, { value, label: value }];
}

export function NationalityInput({ id, label, error, value, onChange, onBlur, disabled }: PickerProps) {
  const fieldId = useFieldId(id);
  const options = withUnknownValue(NATIONALITY_OPTIONS, value);
  const current = options.find((option) => option.value === value);
  return (
    <Field id={fieldId} label={label} error={error}>
      <SearchSelect
        id={fieldId}
        options={options}
        value={value}
        onChange={onChange}
        onBlur={onBlur}
        display={current?.label ?? value}
        searchPlaceholder="ابحث بالجنسية أو البلد أو الرمز"
        emptyText="لا توجد جنسية بهذا الاسم"
        minPanelWidth={260}
        disabled={disabled}
        {...invalidProps(fieldId, error)}
      />
    </Field>
  );
}

const COUNTRY_OPTIONS: SearchOption[] = COUNTRIES.map((c) => ({
  value: c.name,
  label: `${flagOf(c.iso)} ${c.name}`,
  keywords: `${c.iso} ${c.iso3}`,
}));

export function CountryInput({
  id,
  label,
  optional,
  hint,
  error,
  value,
  onChange,
  onBlur,
  disabled,
}: PickerProps) {
  const fieldId = useFieldId(id);
  const listed = optional ? [{ value: "", label: "بدون" }, ...COUNTRY_OPTIONS] : COUNTRY_OPTIONS;
  const options = withUnknownValue(listed, value);
  const country = COUNTRIES.find((c) => c.name === value);
  const display = country ? (
    `${flagOf(country.iso)} ${country.name}`
  ) : value ? (
    value
  ) : (
    <span className="ui-ss__prompt">اختر البلد</span>
  );
  return (
    <Field id={fieldId} label={label} optional={optional} hint={hint} error={error}>
      <SearchSelect
        id={fieldId}
        options={options}
        value={value}
        onChange={onChange}
        onBlur={onBlur}
        display={display}
        searchPlaceholder={SEARCH_COUNTRY}
        emptyText={NO_COUNTRY}
        minPanelWidth={240}
        disabled={disabled}
        {...invalidProps(fieldId, error)}
      />
    </Field>
  );
}
