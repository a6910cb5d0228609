import currencyTable from "../data/currencies.json";

export interface CurrencyRow {
  code: string;
  name: string;
  symbol: string;
  decimals: number;
  country: string;
}

// ISO 4217 code of one of the rows of CURRENCIES; inputs check membership at run time.
export type CurrencyCode = string;

export const BASE_CURRENCY: CurrencyCode = "USD";

// The built-in reference table, in picker order.
export const CURRENCIES: readonly CurrencyRow[] = currencyTable;

export const CURRENCY_CODES: readonly CurrencyCode[] = CURRENCIES.map((row) => row.code);

const byCode = new Map(CURRENCIES.map((row) => [row.code, row]));

export function currencyByCode(code: string): CurrencyRow | undefined {
  return byCode.get(code);
}

export function isCurrencyCode(code: unknown): code is CurrencyCode {
  return typeof code === "string" && byCode.has(code);
}

const REGIONAL_INDICATOR_A = 0x1f1e6;

export function currencyFlag(code: string): string {
  const row = byCode.get(code);
  if (!row) return "";
  return String.fromCodePoint(...[...row.country].map((c) => REGIONAL_INDICATOR_A + c.charCodeAt(0) - 65));
}

export const CURRENCY_LABELS: Readonly<Record<CurrencyCode, string>> = Object.fromEntries(
  CURRENCIES.map((row) => [row.code, row.name]).concat([
    ["USD", "دولار"],
    ["SYP", "ل.س"],
  ]),
);

export function currencyLabel(code: string): string {
  const label = CURRENCY_LABELS[code];
  if (label === undefined) return code;
  const flag = currencyFlag(code);
  return flag ? `${flag} ${label}` : label;
}

export function currencyOptionLabel(code: string): string {
  const row = byCode.get(code);
  if (!row) return code;
  return `${currencyFlag(code)} ${row.name} (${row.code})`;
}
