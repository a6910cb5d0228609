import { addMonths } from "../reports/dates";

/** The local calendar date as YYYY-MM-DD. */
export function todayIso(date: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

function parts(date: string): [number, number, number] {
  return [Number(date.slice(0, 4)), Number(date.slice(5, 7)), Number(date.slice(8, 10))];
}

/** Completed years on `on`, from the calendar parts of both dates (no time zone involved). */
export function ageOn(birthDate: string, on: string = todayIso()): number {
  const [by, bm, bd] = parts(birthDate);
  const [oy, om, od] = parts(on);
  return oy - by - (om < bm || (om === bm && od < bd) ? 1 : 0);
}

export type PassportExpiryState = "expired" | "soon" | "valid";

/** "expired" before today, "soon" before today plus six calendar months, else "valid". */
export function passportExpiryState(expiry: string, today: string = todayIso()): PassportExpiryState {
  if (expiry < today) return "expired";
  return expiry < addMonths(today, 6) ? "soon" : "valid";
}
