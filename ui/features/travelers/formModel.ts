import {
  TravelerInput,
  ageOn,
  todayIso,
  travelerEditInputOn,
  type TravelerFields,
} from "../../shared/travelers";
import { firstErrors, type FieldErrors } from "../../shared/validation";
import { TRAVELER_FIELDS } from "./table";
import type { Traveler, TravelerField, TravelerPatch } from "./types";

/** What the form holds: text for every field, "" for an empty one. */
export type FormValues = Record<TravelerField, string>;

export function initialValues(traveler: Traveler | null): FormValues {
  const values = {} as FormValues;
  for (const field of TRAVELER_FIELDS) values[field] = traveler?.[field] ?? "";
  if (!traveler) values.nationality = "SYR";
  return values;
}

/** New travellers follow the full rules; an edit refuses an expired passport only when the expiry was changed. */
function formRules(values: FormValues, editing: Traveler | null) {
  return editing ? travelerEditInputOn(values.passportExpiry !== editing.passportExpiry) : TravelerInput;
}

/** The messages of the whole form, one per field. */
export function validateForm(values: FormValues, editing: Traveler | null): FieldErrors {
  const parsed = formRules(values, editing).safeParse(values);
  return parsed.success ? {} : firstErrors(parsed.error);
}

/** The parsed values of a form that passed `validateForm`. */
export function parseForm(values: FormValues, editing: Traveler | null): TravelerFields {
  return formRules(values, editing).parse(values);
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
