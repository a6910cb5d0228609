import { AUDIT_FIELD_LABELS, auditChanges, type AuditChange } from "../../shared/audit";
import { formatDayFirst } from "../../kit";
import { formatShortDateTime } from "./format";

// The synchronised record header: bookkeeping of sync, nothing a reader of the log acts on.
const HEADER_MEMBERS = new Set(["id", "tenantId", "version", "updatedAt", "deletedAt"]);

/** Labels of the members of every audited kind of record, beyond the administration's own. */
const RECORD_FIELD_LABELS: Readonly<Record<string, string>> = {
  ...AUDIT_FIELD_LABELS,
  fullName: "الاسم الكامل",
  fatherName: "اسم الأب",
  motherName: "اسم الأم",
  mobile: "الموبايل",
  birthDate: "تاريخ الميلاد",
  passportNo: "رقم الجواز",
  passportIssueDate: "تاريخ إصدار الجواز",
  passportExpiry: "انتهاء الجواز",
  nationalId: "الرقم الوطني",
  visitRequestNo: "رقم طلب الزيارة",
  saudiResidenceNo: "رقم الإقامة السعودي",
  visaAppointment: "موعد التأشيرة",
  nationality: "الجنسية",
  duplicateOf: "مكرر من",
  notes: "ملاحظات",
  type: "النوع",
  contactName: "اسم المسؤول",
  email: "البريد الإلكتروني",
  country: "البلد",
  currency: "العملة",
  status: "الحالة",
  travelerId: "المسافر",
  travelerIds: "المسافرون",
  typeKey: "نوع الورقة",
  fileKey: "الملف",
  mime: "نوع الملف",
  size: "حجم الملف",
  expiryDate: "تاريخ الانتهاء",
  uploadStatus: "حالة الرفع",
  serviceTypeId: "نوع الخدمة",
  supplierId: "المورد",
  travelDate: "تاريخ السفر",
  details: "التفاصيل",
  saleAmount: "سعر البيع",
  saleCurrency: "عملة البيع",
  costAmount: "التكلفة",
  costCurrency: "عملة التكلفة",
  number: "الرقم",
  cancelReason: "سبب الإلغاء",
  cancelledAt: "وقت الإلغاء",
  refundToCustomer: "المبلغ المسترد",
  supplierPenalty: "غرامة المورد",
  amount: "المبلغ",
  date: "التاريخ",
  userId: "الموظف",
  createdBy: "أنشأه",
  createdAt: "وقت الإنشاء",
};

// Members that name the record, shown when nothing else is left to say which record it was.
const NAME_MEMBERS = ["fullName", "name"];

const DATE = /^\d{4}-\d{2}-\d{2}$/;
const DATE_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/;

/** Dates day first and date-times in the log's own style; every other value as the audit rules give it. */
function readable(value: string | null): string | null {
  if (value === null) return null;
  if (DATE.test(value)) return formatDayFirst(value, "date") || value;
  if (DATE_TIME.test(value)) return formatShortDateTime(value);
  return value;
}

export interface AuditDetail {
  label: string;
  before: string | null;
  after: string | null;
}

/** The lines of one entry, labelled in Arabic, without the record header. */
export function auditDetails(
  before: unknown,
  after: unknown,
  roleNames: Readonly<Record<string, string>> = {},
): AuditDetail[] {
  const blank = (value: string | null) => value === null || value === "—";
  const shown = (changes: AuditChange[]) =>
    changes
      // A field left empty on both sides (say, an optional one of a new record) says nothing.
      .filter(
        ({ member, before: was, after: now }) => !HEADER_MEMBERS.has(member) && !(blank(was) && blank(now)),
      )
      .map(({ member, before: was, after: now }) => ({
        label: RECORD_FIELD_LABELS[member] ?? member,
        before: readable(was),
        after: readable(now),
      }));
  const lines = shown(auditChanges(before, after, roleNames));
  if (lines.length > 0) return lines;
  // A deletion changes only the header: name the record that went.
  const record = (after ?? before) as Record<string, unknown> | null;
  const nameMember = NAME_MEMBERS.find((member) => typeof record?.[member] === "string");
  return nameMember ? shown(auditChanges(null, { [nameMember]: record![nameMember] })) : [];
}

/**
 * One line: the label, then each value isolated, so a left-to-right value (a passport number, a phone)
 * cannot swap places with the arrow or the other value.
 */
export function AuditDetailLine({ detail }: { detail: AuditDetail }) {
  const { label, before, after } = detail;
  return (
    <li>
      {label}:{" "}
      {before === null ? (
        <bdi>{after}</bdi>
      ) : after === null ? (
        <>
          <bdi>{before}</bdi> (حُذف)
        </>
      ) : (
        <>
          <bdi>{before}</bdi> ← <bdi>{after}</bdi>
        </>
      )}
    </li>
  );
}
