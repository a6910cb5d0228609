import { BASE_CURRENCY, type CurrencyCode } from "./currencies";
import { convert } from "./money";

// Today's rate per currency for display: the base currency with 1, then every currency whose rate in force today
// is known and non-zero, in the order the server listed them.
export interface TodayRates {
  base: CurrencyCode;
  date: string;
  rates: Readonly<Record<CurrencyCode, number>>;
}

export interface EffectiveRate {
  currency: CurrencyCode;
  rateToBase: number | null;
  date: string | null;
}

export function todayRatesFrom(date: string, effective: readonly EffectiveRate[]): TodayRates {
  const rates: Record<CurrencyCode, number> = { [BASE_CURRENCY]: 1 };
  for (const row of effective) {
    if (row.rateToBase != null && row.rateToBase !== 0 && row.currency !== BASE_CURRENCY) {
      rates[row.currency] = row.rateToBase;
    }
  }
  return { base: BASE_CURRENCY, date, rates };
}

const rateOf = (today: TodayRates, code: CurrencyCode) =>
  Object.hasOwn(today.rates, code) ? today.rates[code] : undefined;

export function convertToday(
  today: TodayRates | null | undefined,
  amount: number,
  from: CurrencyCode,
  to: CurrencyCode,
): number | undefined {
  if (!today) return undefined;
  const fromRate = rateOf(today, from);
  const toRate = rateOf(today, to);
  if (fromRate === undefined || toRate === undefined) return undefined;
  return convert(amount, fromRate, toRate);
}

export function conversionsToday(
  today: TodayRates | null | undefined,
  amount: number,
  from: CurrencyCode,
): { code: CurrencyCode; amount: number }[] {
  if (!today || !Number.isFinite(amount)) return [];
  const fromRate = rateOf(today, from);
  if (fromRate === undefined) return [];
  return Object.entries(today.rates)
    .filter(([code]) => code !== from)
    .map(([code, rate]) => ({ code, amount: convert(amount, fromRate, rate) }));
}
