import { localTable, type ColumnType } from "../../core/feature";
import type { Supplier, SupplierField } from "./types";

/** The fields a supplier form and a local write set; "?" marks those that may be empty. */
const FIELD_TYPES = {
  name: "text",
  type: "text",
  contactName: "text?",
  phone: "text?",
  email: "text?",
  country: "text?",
  currency: "text",
  notes: "text?",
} as const satisfies Record<SupplierField, ColumnType>;

export const SUPPLIER_FIELDS = Object.keys(FIELD_TYPES) as SupplierField[];

export const suppliersTable = localTable<Supplier>({
  name: "suppliers",
  columns: { ...FIELD_TYPES, isActive: "flag" },
});
