import { BASE_CURRENCY, CURRENCIES, currencyOptionLabel } from "../shared/finance/currencies";
import { formatAmount } from "../shared/finance/format";
import { Field, invalidProps, useFieldId, type FieldProps } from "./Field";
import type { SearchOption } from "./match";
import { SearchSelect } from "./SearchSelect";

export interface CurrencySelectProps extends FieldProps {
  value: string;
  onChange: (code: string) => void;
  onBlur?: () => void;
  /** Only these codes are offered, when given. */
  allowed?: readonly string[];
  /** Adds a first choice of empty value with this label. */
  emptyLabel?: string;
  placeholder?: string;
  disabled?: boolean;
  /** Today's rate per currency (units per dollar), when the user may see them. */
  rates?: Readonly<Record<string, number>> | null;
}

function rateHint(code: string, rates: Readonly<Record<string, number>>): string {
  if (code === BASE_CURRENCY) return "العملة الأساسية";
  const rate = rates[code];
  return rate === undefined ? "بلا سعر اليوم" : `الدولار = ${formatAmount(rate, code)}`;
}

/** The options in table order; with today's rates, those with a rate come first, each with its hint. */
export function currencyOptions(
  allowed: readonly string[] | undefined,
  rates: Readonly<Record<string, number>> | null | undefined,
): SearchOption[] {
  const rows = allowed ? CURRENCIES.filter((row) => allowed.includes(row.code)) : CURRENCIES;
  const options = rows.map((row) => ({
    value: row.code,
    label: currencyOptionLabel(row.code),
    keywords: row.code,
    ...(rates ? { hint: rateHint(row.code, rates) } : {}),
  }));
  if (!rates) return options;
  const hasRate = (option: SearchOption) => rates[option.value] !== undefined;
  return [...options.filter(hasRate), ...options.filter((option) => !hasRate(option))];
}

export function CurrencySelect({
  id,
  label,
  optional,
  hint,
  error,
  value,
  onChange,
  onBlur,
  allowed,
  emptyLabel,
  placeholder = "اختر العملة",
  disabled,
  rates,
}: CurrencySelectProps) {
  const fieldId = useFieldId(id);
  const options = currencyOptions(allowed, rates);
  const shown = emptyLabel != null ? [{ value: "", label: emptyLabel }, ...options] : options;
  const display = value ? (
    currencyOptionLabel(value)
  ) : (
    <span className="ui-ss__prompt">{emptyLabel ?? placeholder}</span>
  );
  return (
    <Field id={fieldId} label={label} optional={optional} hint={hint} error={error}>
      <SearchSelect
        id={fieldId}
        options={shown}
        value={value}
        onChange={onChange}
        onBlur={onBlur}
        display={display}
        searchPlaceholder="ابحث بالاسم أو الرمز"
        emptyText="لا توجد عملة بهذا الاسم"
        minPanelWidth={rates ? 340 : 240}
        disabled={disabled}
        {...invalidProps(fieldId, error)}
      />
    </Field>
  );
}
