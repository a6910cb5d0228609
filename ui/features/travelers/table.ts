import { localTable, type ColumnType } from "../../core/feature";
import type { Traveler, TravelerField } from "./types";

/** The fields a traveller form and a local write set; "?" marks those that may be empty. */
const FIELD_TYPES = {
  fullName: "text",
  fatherName: "text",
  motherName: "text",
  mobile: "text",
  address: "text",
  birthDate: "text",
  passportNo: "text",
  passportExpiry: "text",
  nationalId: "text?",
  nationality: "text",
  notes: "text?",
  visitRequestNo: "text?",
  saudiResidenceNo: "text?",
  visaAppointment: "text?",
  passportIssueDate: "text?",
} as const satisfies Record<TravelerField, ColumnType>;

export const TRAVELER_FIELDS = Object.keys(FIELD_TYPES) as TravelerField[];

export const travelersTable = localTable<Traveler>({
  name: "travelers",
  columns: { duplicateOf: "text?", ...FIELD_TYPES },
  serverSet: ["duplicateOf"],
});
