import type { Row } from "../../core/db";
import type { Traveler } from "./types";

/** Editable fields and their columns, in table order. */
export const FIELD_COLUMNS = {
  fullName: "full_name",
  fatherName: "father_name",
  motherName: "mother_name",
  mobile: "mobile",
  address: "address",
  birthDate: "birth_date",
  passportNo: "passport_no",
  passportExpiry: "passport_expiry",
  nationalId: "national_id",
  nationality: "nationality",
  notes: "notes",
  visitRequestNo: "visit_request_no",
  saudiResidenceNo: "saudi_residence_no",
  visaAppointment: "visa_appointment",
  passportIssueDate: "passport_issue_date",
} as const;

export type TravelerField = keyof typeof FIELD_COLUMNS;
export const TRAVELER_FIELDS = Object.keys(FIELD_COLUMNS) as TravelerField[];

/** Fields that always hold a value; a patch cannot clear them. */
export const REQUIRED_FIELDS: ReadonlySet<TravelerField> = new Set([
  "fullName",
  "fatherName",
  "motherName",
  "mobile",
  "address",
  "birthDate",
  "passportNo",
  "passportExpiry",
  "nationality",
]);

export const TRAVELER_SELECT = `SELECT id, tenant_id, version, updated_at, deleted_at, duplicate_of, ${Object.values(
  FIELD_COLUMNS,
).join(", ")} FROM travelers`;

const text = (value: unknown): string => (value == null ? "" : String(value));
const optionalText = (value: unknown): string | null => (value == null ? null : String(value));

export function rowToTraveler(row: Row): Traveler {
  return {
    id: text(row.id),
    tenantId: text(row.tenant_id),
    version: Number(row.version ?? 0),
    updatedAt: text(row.updated_at),
    deletedAt: optionalText(row.deleted_at),
    fullName: text(row.full_name),
    fatherName: text(row.father_name),
    motherName: text(row.mother_name),
    mobile: text(row.mobile),
    address: text(row.address),
    birthDate: text(row.birth_date),
    passportNo: text(row.passport_no),
    passportIssueDate: optionalText(row.passport_issue_date),
    passportExpiry: text(row.passport_expiry),
    nationalId: optionalText(row.national_id),
    visitRequestNo: optionalText(row.visit_request_no),
    saudiResidenceNo: optionalText(row.saudi_residence_no),
    visaAppointment: optionalText(row.visa_appointment),
    nationality: text(row.nationality),
    notes: optionalText(row.notes),
    duplicateOf: optionalText(row.duplicate_of),
  };
}
