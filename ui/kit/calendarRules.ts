import { normalizeDigits } from "./digits";

// Pure rules of the date and month calendar. Dates are YYYY-MM-DD, months YYYY-MM, compared as text.

export const MONTH_NAMES = [
  "كانون الثاني",
  "شباط",
  "آذار",
  "نيسان",
  "أيار",
  "حزيران",
  "تموز",
  "آب",
  "أيلول",
  "تشرين الأول",
  "تشرين الثاني",
  "كانون الأول",
] as const;

export const WEEKDAY_HEADERS = ["سبت", "أحد", "إثنين", "ثلاثاء", "أربعاء", "خميس", "جمعة"] as const;

/** A shown month: `month` counts from 0 = January. */
export interface MonthView {
  year: number;
  month: number;
}

export interface YearMonthDay extends MonthView {
  day: number;
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

export const formatMonth = (year: number, month: number) => `${pad(year, 4)}-${pad(month + 1)}`;
export const formatDate = (year: number, month: number, day: number) =>
  `${formatMonth(year, month)}-${pad(day)}`;

export function daysInMonth(year: number, month: number): number {
  return new Date(year, month + 1, 0).getDate();
}

/** Accepts exactly YYYY-MM-DD or YYYY-MM (day 1); anything else is no value. */
export function parseCalendarValue(text: string | undefined | null): YearMonthDay | null {
  const match = /^(\d{4})-(\d{2})(?:-(\d{2}))?$/.exec(text ?? "");
  if (!match) return null;
  const year = Number(match[1]);
  const month = Number(match[2]) - 1;
  const day = match[3] === undefined ? 1 : Number(match[3]);
  if (month < 0 || month > 11 || day < 1 || day > daysInMonth(year, month)) return null;
  return { year, month, day };
}

export function todayDate(now: Date = new Date()): string {
  return formatDate(now.getFullYear(), now.getMonth(), now.getDate());
}

export function initialMonthView(value: string, max: string | undefined, today: string): MonthView {
  const shown = parseCalendarValue(value);
  if (shown) return { year: shown.year, month: shown.month };
  const limit = parseCalendarValue(max);
  const base = limit && (max ?? "") < today.slice(0, (max ?? "").length) ? limit : parseCalendarValue(today)!;
  return { year: base.year, month: base.month };
}

/** The year selector's entries, latest first; a shown year outside the range comes first. */
export function yearOptions(
  min: string | undefined,
  max: string | undefined,
  shownYear: number,
  today: string,
) {
  const thisYear = Number(today.slice(0, 4));
  const first = parseCalendarValue(min)?.year ?? thisYear - 100;
  const last = parseCalendarValue(max)?.year ?? thisYear + 20;
  const years: number[] = [];
  for (let year = last; year >= first; year--) years.push(year);
  if (shownYear < first || shownYear > last) years.unshift(shownYear);
  return years;
}

/** A candidate day or month outside [min, max], each limit cut to the candidate's length. */
export function isOutOfRange(candidate: string, min?: string, max?: string): boolean {
  if (min && candidate < min.slice(0, candidate.length)) return true;
  if (max && candidate > max.slice(0, candidate.length)) return true;
  return false;
}

/** Blank cells before day 1 in a week that starts on Saturday. */
export function leadingBlanks(year: number, month: number): number {
  return (new Date(year, month, 1).getDay() + 1) % 7;
}

export function addDays(date: string, days: number): string {
  const parsed = parseCalendarValue(date)!;
  const moved = new Date(parsed.year, parsed.month, parsed.day + days);
  return formatDate(moved.getFullYear(), moved.getMonth(), moved.getDate());
}

export function addMonths(view: MonthView, months: number): MonthView {
  const total = view.year * 12 + view.month + months;
  return { year: Math.floor(total / 12), month: ((total % 12) + 12) % 12 };
}

/** The one day button in the tab order: the selected day, else today, else day 1 of the shown month. */
export function tabStopDay(view: MonthView, value: string, today: string): number {
  const prefix = formatMonth(view.year, view.month);
  for (const candidate of [value, today]) {
    if (candidate.length === 10 && candidate.startsWith(prefix)) return Number(candidate.slice(8));
  }
  return 1;
}

/** Moves within the grid: the grid runs right to left, so ArrowLeft is the later day. */
export const DAY_KEY_STEPS: Record<string, number> = {
  ArrowLeft: 1,
  ArrowRight: -1,
  ArrowDown: 7,
  ArrowUp: -7,
};

// Day-first text of the date inputs: DD/MM/YYYY for a date, MM/YYYY for a month, whatever the browser's locale.
export type CalendarMode = "date" | "month";

const SEPARATOR = "[/.\\-\\s]";
const DAY_FIRST: Record<CalendarMode, RegExp[]> = {
  date: [
    new RegExp(`^(?<day>\\d{1,2})${SEPARATOR}(?<month>\\d{1,2})${SEPARATOR}(?<year>\\d{4})$`),
    /^(?<day>\d{2})(?<month>\d{2})(?<year>\d{4})$/,
    /^(?<year>\d{4})-(?<month>\d{2})-(?<day>\d{2})$/,
  ],
  month: [
    new RegExp(`^(?<month>\\d{1,2})${SEPARATOR}(?<year>\\d{4})$`),
    /^(?<month>\d{2})(?<year>\d{4})$/,
    /^(?<year>\d{4})-(?<month>\d{2})$/,
  ],
};

/** "25/07/1978" (or "07/1978") from a stored value; "" for no value. */
export function formatDayFirst(value: string, mode: CalendarMode): string {
  const parsed = parseCalendarValue(value);
  if (!parsed || value.length !== (mode === "date" ? 10 : 7)) return "";
  const monthYear = `${pad(parsed.month + 1)}/${pad(parsed.year, 4)}`;
  return mode === "date" ? `${pad(parsed.day)}/${monthYear}` : monthYear;
}

/**
 * The stored value of typed text: day first with "/", "-", "." or a space between the parts, or the
 * parts run together, or the stored form itself (pasted). "" for blank text, null for text that is not a
 * whole, real date (yet).
 */
export function parseDayFirst(text: string, mode: CalendarMode): string | null {
  const trimmed = normalizeDigits(text).trim();
  if (trimmed === "") return "";
  for (const pattern of DAY_FIRST[mode]) {
    const parts = pattern.exec(trimmed)?.groups;
    if (!parts) continue;
    const month = formatMonth(Number(parts.year), Number(parts.month) - 1);
    const value = mode === "date" ? `${month}-${pad(Number(parts.day))}` : month;
    return parseCalendarValue(value) ? value : null;
  }
  return null;
}

/** Typing the last digit of the day or the month adds the "/" after it; a second "/" is dropped. */
export function maskDayFirst(previous: string, next: string, mode: CalendarMode): string {
  const typedAtEnd = next.length === previous.length + 1 && next.startsWith(previous);
  if (!typedAtEnd) return next;
  if (next.endsWith("//")) return previous;
  const partDone = mode === "date" ? /^\d{2}(\/\d{2})?$/ : /^\d{2}$/;
  return partDone.test(next) ? `${next}/` : next;
}
