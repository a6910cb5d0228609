import { BASE_CURRENCY, type CurrencyCode } from "./currencies";

export interface DatedRate {
  currency: CurrencyCode;
  date: string;
  rateToBase: number;
}

export interface RatedAmount {
  amount: number;
  currency: CurrencyCode;
  rateToBase: number;
  date: string;
}

// Added before scaling so that small values whose decimal half sits just below the binary half still round up.
export const MONEY_ROUNDING_EPSILON = 2 ** -52;

export function currencyDecimals(code: CurrencyCode): number {
  return code === "SYP" ? 0 : 2;
}

export function roundMoney(value: number, code: CurrencyCode): number {
  const factor = 10 ** currencyDecimals(code);
  return Math.round((value + MONEY_ROUNDING_EPSILON) * factor) / factor;
}

export function roundRate(value: number): number {
  return Math.round(value * 1e6) / 1e6;
}

export function toBase(amount: number, rateToBase: number): number {
  return amount / rateToBase;
}

export function convert(amount: number, fromRate: number, toRate: number): number {
  return (amount / fromRate) * toRate;
}

export function rateOn(rates: readonly DatedRate[], code: CurrencyCode, date: string): number | null {
  if (code === BASE_CURRENCY) return 1;
  let before: DatedRate | undefined;
  let after: DatedRate | undefined;
  for (const row of rates) {
    if (row.currency !== code) continue;
    if (row.date <= date) {
      if (!before || row.date > before.date) before = row;
    } else if (!after || row.date < after.date) {
      after = row;
    }
  }
  return (before ?? after)?.rateToBase ?? null;
}

// Where conversions find the rate of a currency on a date (as rateOn answers it).
export interface RateLookup {
  rateOn(code: CurrencyCode, date: string): number | null;
}

interface RateHistory {
  dates: string[];
  // The dates as numbers when all are written YYYY-MM-DD (see dateKey), else null.
  keys: Int32Array | null;
  values: number[];
  // The last date asked and its answer: a report converts many amounts at one date. It starts at the empty
  // text, which comes before every date and so has the first rate.
  lastDate: string;
  lastRate: number;
}

// A date written YYYY-MM-DD as the number YYYYMMDD, which orders as the text does; -1 for any other text.
// Comparing these numbers spares a text comparison per step of every rate lookup.
function dateKey(date: string): number {
  if (date.length !== 10 || date.charCodeAt(4) !== 45 || date.charCodeAt(7) !== 45) return -1;
  let key = 0;
  for (let i = 0; i < 10; i++) {
    if (i === 4 || i === 7) continue;
    const digit = date.charCodeAt(i) - 48;
    if (!(digit >= 0 && digit <= 9)) return -1;
    key = key * 10 + digit;
  }
  return key;
}

function rateHistory(rows: readonly DatedRate[]): RateHistory {
  const sorted = [...rows].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  const dates: string[] = [];
  const values: number[] = [];
  for (const row of sorted) {
    if (dates.length > 0 && dates[dates.length - 1] === row.date) continue;
    dates.push(row.date);
    values.push(row.rateToBase);
  }
  const keys = Int32Array.from(dates, dateKey);
  return {
    dates,
    keys: keys.every((key) => key >= 0) ? keys : null,
    values,
    lastDate: "",
    lastRate: values[0],
  };
}

// How many of the ascending `sorted` are <= `value`.
function countUpTo<T extends number | string>(sorted: ArrayLike<T>, value: T): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (sorted[mid] <= value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The rate of the last date on or before `date`, else of the first date.
function rateAt(history: RateHistory, date: string): number {
  if (date === history.lastDate) return history.lastRate;
  const { dates, keys, values } = history;
  const key = keys ? dateKey(date) : -1;
  const count = keys && key >= 0 ? countUpTo(keys, key) : countUpTo(dates, date);
  history.lastDate = date;
  history.lastRate = values[count > 0 ? count - 1 : 0];
  return history.lastRate;
}

// rateOn for many lookups over one rate list: each currency's rows sorted by date, the first row of each date
// kept (the one rateOn's scan would keep). A class rather than a closure made per report, so that code
// optimised for one report stays valid for the next.
export class RateTable implements RateLookup {
  private readonly histories = new Map<CurrencyCode, RateHistory>();

  constructor(rates: readonly DatedRate[]) {
    const byCurrency = new Map<CurrencyCode, DatedRate[]>();
    for (const row of rates) {
      const list = byCurrency.get(row.currency);
      if (list) list.push(row);
      else byCurrency.set(row.currency, [row]);
    }
    for (const [code, list] of byCurrency) this.histories.set(code, rateHistory(list));
  }

  rateOn(code: CurrencyCode, date: string): number | null {
    if (code === BASE_CURRENCY) return 1;
    const history = this.histories.get(code);
    return history ? rateAt(history, date) : null;
  }
}

export function amountInWith(voucher: RatedAmount, code: CurrencyCode, rates: RateLookup): number {
  if (voucher.currency === code) return voucher.amount;
  return convert(voucher.amount, voucher.rateToBase, rates.rateOn(code, voucher.date) ?? 1);
}

export function amountIn(voucher: RatedAmount, code: CurrencyCode, rates: readonly DatedRate[]): number {
  return amountInWith(voucher, code, { rateOn: (c, d) => rateOn(rates, c, d) });
}

export interface TransferRates {
  fromRate: number;
  toRate: number;
}

export function transferRates(
  amount: number,
  fromCode: CurrencyCode,
  rateToBase: number | null | undefined,
  toAmount: number,
  toCode: CurrencyCode,
): TransferRates | null {
  const fromBase = fromCode === BASE_CURRENCY;
  const toBaseCurrency = toCode === BASE_CURRENCY;
  if (fromBase && toBaseCurrency) return { fromRate: 1, toRate: 1 };
  if (fromBase) return { fromRate: 1, toRate: roundRate(toAmount / amount) };
  if (toBaseCurrency) return { fromRate: roundRate(amount / toAmount), toRate: 1 };
  if (rateToBase === null || rateToBase === undefined) return null;
  return { fromRate: rateToBase, toRate: roundRate(toAmount / toBase(amount, rateToBase)) };
}
