import { SupplierInput } from "../../shared/suppliers";
import { firstErrors, type FieldErrors } from "../../shared/validation";
import { SUPPLIER_FIELDS } from "./table";
import type { Supplier, SupplierField, SupplierFields, SupplierPatch } from "./types";

/** What the form holds: text for every field, "" for an empty one. */
export type FormValues = Record<SupplierField, string>;

export function initialValues(supplier: Supplier | null): FormValues {
  const values = {} as FormValues;
  for (const field of SUPPLIER_FIELDS) values[field] = supplier?.[field] ?? "";
  if (!supplier) values.currency = "USD";
  return values;
}

/** The messages of the whole form, one per field; new and edited suppliers follow the same rules. */
export function validateForm(values: FormValues): FieldErrors {
  const parsed = SupplierInput.safeParse(values);
  return parsed.success ? {} : firstErrors(parsed.error);
}

/** The parsed values of a form that passed `validateForm`. */
export function parseForm(values: FormValues): SupplierFields {
  return SupplierInput.parse(values);
}

/** The fields whose value differs from the stored record, absent and null counting as equal. */
export function changedFields(fields: SupplierFields, stored: Supplier): SupplierPatch {
  const patch: Record<string, unknown> = {};
  for (const field of SUPPLIER_FIELDS) {
    const next = fields[field] ?? null;
    if (next !== (stored[field] ?? null)) patch[field] = next;
  }
  return patch as SupplierPatch;
}
