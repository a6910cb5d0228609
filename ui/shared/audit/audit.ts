import { z } from "zod";
import { isoDate, object, optional, queryInt, text, uuid } from "../validation";

export const AUDIT_ACTIONS = ["create", "update", "delete", "status", "merge", "reverse"] as const;
export const AuditAction = z.enum(AUDIT_ACTIONS, { error: "نوع العملية غير صحيح" });
export type AuditAction = z.output<typeof AuditAction>;

export interface AuditLogEntry {
  id: string;
  userId: string;
  userName: string | null;
  entity: string;
  entityId: string;
  action: AuditAction;
  before: unknown;
  after: unknown;
  createdAt: string;
}

export const AUDIT_PAGE_SIZE = 50;

export const auditRoutes = { list: "/audit" } as const;
export const AuditEvents = { record: "audit.record" } as const;

/** Query of the audit log; numbers arrive as query text. */
export const AuditQuery = object({
  entity: optional(text("نوع السجل غير صحيح").max(40, "نوع السجل غير صحيح")),
  entityId: optional(text("معرّف السجل غير صحيح").max(100, "معرّف السجل غير صحيح")),
  userId: optional(uuid("معرّف الموظف غير صحيح")),
  from: optional(isoDate("تاريخ البداية غير صحيح")),
  to: optional(isoDate("تاريخ النهاية غير صحيح")),
  page: queryInt("رقم الصفحة غير صحيح", 1, 1_000_000, 1),
  pageSize: queryInt("حجم الصفحة من 1 إلى 200", 1, 200, AUDIT_PAGE_SIZE),
});
export type AuditQuery = z.output<typeof AuditQuery>;

/** Kinds of audited records with their labels; also the options of the type filter, in this order. */
export const AUDIT_ENTITY_LABELS: Readonly<Record<string, string>> = {
  users: "موظف",
  roles: "دور",
  devices: "جهاز",
  office_settings: "إعدادات المكتب",
  travelers: "مسافر",
  documents: "ورقة",
  bookings: "حجز",
  vouchers: "سند",
  suppliers: "مورد",
};

export type AuditTone = "neutral" | "accent" | "ok" | "warn" | "bad" | "gold";

export const AUDIT_ACTION_LABELS: Readonly<Record<AuditAction, { label: string; tone: AuditTone }>> = {
  create: { label: "إضافة", tone: "ok" },
  update: { label: "تعديل", tone: "accent" },
  delete: { label: "حذف", tone: "bad" },
  status: { label: "تغيير حالة", tone: "gold" },
  merge: { label: "دمج", tone: "warn" },
  reverse: { label: "عكس", tone: "warn" },
};

/** Label and tone of an action; an unknown action shows its raw name. */
export function auditActionLabel(action: string): { label: string; tone: AuditTone } {
  return (
    (AUDIT_ACTION_LABELS as Record<string, { label: string; tone: AuditTone }>)[action] ?? {
      label: action,
      tone: "neutral",
    }
  );
}

export const AUDIT_FIELD_LABELS: Readonly<Record<string, string>> = {
  name: "الاسم",
  phone: "الموبايل",
  roleId: "الدور",
  isActive: "فعّال",
  permissions: "الصلاحيات",
  officeName: "اسم المكتب",
  address: "العنوان",
  receiptFooter: "تذييل الإيصالات",
  revoked: "ملغى",
  passwordReset: "تغيير كلمة السر",
};

const ID_TEXT = /^[0-9a-f-]{36}$/;

/** One audited value as the log shows it; role ids become role names, other ids their first 8 characters. */
export function formatAuditValue(value: unknown, roleNames: Readonly<Record<string, string>> = {}): string {
  if (value === null || value === undefined || value === "") return "—";
  if (typeof value === "boolean") return value ? "نعم" : "لا";
  if (Array.isArray(value)) return `${value.length} عنصر`;
  if (typeof value === "object") return "…";
  const textValue = String(value);
  if (Object.hasOwn(roleNames, textValue)) return roleNames[textValue];
  return ID_TEXT.test(textValue) ? textValue.slice(0, 8) : textValue;
}

function members(side: unknown): Record<string, unknown> {
  return typeof side === "object" && side !== null && !Array.isArray(side)
    ? (side as Record<string, unknown>)
    : {};
}

/** One changed member of an entry, its values as the log shows them; null for the side that lacks it. */
export interface AuditChange {
  member: string;
  before: string | null;
  after: string | null;
}

/** The members whose JSON text differs between the two sides: those of `before` in order, then the new ones. */
export function auditChanges(
  before: unknown,
  after: unknown,
  roleNames: Readonly<Record<string, string>> = {},
): AuditChange[] {
  const old = members(before);
  const next = members(after);
  const names = [...Object.keys(old), ...Object.keys(next).filter((name) => !Object.hasOwn(old, name))];
  return names
    .filter((name) => JSON.stringify(old[name]) !== JSON.stringify(next[name]))
    .map((member) => ({
      member,
      before: Object.hasOwn(old, member) ? formatAuditValue(old[member], roleNames) : null,
      after: Object.hasOwn(next, member) ? formatAuditValue(next[member], roleNames) : null,
    }));
}

/** The readable lines of one entry: one per member whose JSON text differs between the two sides. */
export function auditChangeLines(
  before: unknown,
  after: unknown,
  roleNames: Readonly<Record<string, string>> = {},
): string[] {
  return auditChanges(before, after, roleNames).map(({ member, before: was, after: now }) => {
    const label = AUDIT_FIELD_LABELS[member] ?? member;
    if (was === null) return `${label}: ${now}`;
    if (now === null) return `${label}: ${was} (حُذف)`;
    return `${label}: ${was} ← ${now}`;
  });
}
