import {
  PASSPORT_EXPIRED,
  TravelerInput,
  ageOn,
  todayIso,
  type TravelerFields,
} from "../../shared/travelers";
import { firstErrors, type FieldErrors } from "../../shared/validation";
import { TRAVELER_FIELDS, type TravelerField } from "./columns";
import type { Traveler, TravelerPatch } from "./types";

/** What the form holds: text for every field, "" for an empty one. */
export type FormValues = Record<TravelerField, string>;

export function initialValues(traveler: Traveler | null): FormValues {
  const values = {} as FormValues;
  for (const field of TRAVELER_FIELDS) values[field] = traveler?.[field] ?? "";
  if (!traveler) values.nationality = "SYR";
  return values;
}

/**
 * The messages of the whole form. A passport that expired is only refused when the expiry was changed, so a
 * traveller whose passport has expired can still be edited.
 */
export function validateForm(values: FormValues, editing: Traveler | null): FieldErrors {
  const parsed = TravelerInput.safeParse(values);
  if (parsed.success) return {};
  const errors = firstErrors(parsed.error);
  if (
    editing &&
    values.passportExpiry === editing.passportExpiry &&
    errors.passportExpiry === PASSPORT_EXPIRED
  )
    delete errors.passportExpiry;
  return errors;
}

/** The parsed values of a form that passed `validateForm`. */
export function parseForm(values: FormValues): TravelerFields {
  const parsed = TravelerInput.safeParse(values);
  if (parsed.success) return parsed.data;
  // An edit may keep an expired passport: the cross-field refusal is the only failure left then.
  const loose = TravelerInput.safeParse({ ...values, passportExpiry: "9999-12-31" });
  if (!loose.success) throw parsed.error;
  return { ...loose.data, passportExpiry: values.passportExpiry };
}

/** The fields whose value differs from the stored record, absent and null counting as equal. */
export function changedFields(fields: TravelerFields, stored: Traveler): TravelerPatch {
  const patch: Record<string, unknown> = {};
  for (const field of TRAVELER_FIELDS) {
    const next = fields[field] ?? null;
    if (next !== (stored[field] ?? null)) patch[field] = next;
  }
  return patch as TravelerPatch;
}

/** "العمر: 5 سنوات" while the date is complete and gives an age from 0 to 120; otherwise nothing. */
export function ageHint(birthDate: string, today = todayIso()): string | null {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(birthDate) || birthDate > today) return null;
  const age = ageOn(birthDate, today);
  if (age < 0 || age > 120) return null;
  return `العمر: ${age} ${age >= 3 && age <= 10 ? "سنوات" : "سنة"}`;
}
