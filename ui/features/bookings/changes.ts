import type { UpdateBookingInput } from "../../shared/bookings";
import type { Booking } from "./types";

/** JSON with object keys in order, so two equal values compare equal whatever their key order. */
function canonical(value: unknown): string {
  if (value === undefined || value === null) return "null";
  if (Array.isArray(value)) return `[${value.map(canonical).join(",")}]`;
  if (typeof value === "object") {
    const entries = Object.entries(value as Record<string, unknown>)
      .filter(([, v]) => v !== undefined)
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${entries.map(([k, v]) => `${JSON.stringify(k)}:${canonical(v)}`).join(",")}}`;
  }
  return JSON.stringify(value);
}

/** The fields of `patch` whose value differs from the stored booking, absent and null counting as equal. */
export function changedBookingFields(stored: Booking, patch: UpdateBookingInput): UpdateBookingInput {
  const changed: Record<string, unknown> = {};
  for (const [field, value] of Object.entries(patch)) {
    if (canonical(value) !== canonical(stored[field as keyof Booking])) changed[field] = value ?? null;
  }
  return changed as UpdateBookingInput;
}
