import { z } from "zod";
import { isCurrencyCode } from "../finance/currencies";
import { crossRule, isAbsent, object, optional, queryInt, text, withDefault } from "../validation";

export const SUPPLIER_TYPES = ["airline", "hotel", "agent", "embassy", "other"] as const;
export const SupplierType = z.enum(SUPPLIER_TYPES, { error: "اختر نوع المورد" });
export type SupplierType = z.output<typeof SupplierType>;

export const SUPPLIER_TYPE_LABELS: Readonly<Record<SupplierType, string>> = {
  airline: "شركة طيران",
  hotel: "فندق",
  agent: "وكيل",
  embassy: "سفارة / مركز تأشيرات",
  other: "أخرى",
};

export const CONTACT_REQUIRED = "أدخل الهاتف أو البريد الإلكتروني";
const PHONE_INVALID = "رقم هاتف غير صحيح";
const EMAIL_INVALID = "بريد إلكتروني غير صحيح";

/** An optional "+", a digit, 5 to 18 digits, spaces or dashes, and a final digit. */
export const SupplierPhone = text(PHONE_INVALID).regex(/^\+?\d[\d -]{5,18}\d$/, PHONE_INVALID);

const EMAIL =
  /^(?!\.)(?!.*\.\.)([A-Za-z0-9_'+\-.]*)[A-Za-z0-9_+-]@([A-Za-z0-9][A-Za-z0-9-]*\.)+[A-Za-z]{2,}$/;

const supplierShape = {
  name: text("اسم المورد حرفين على الأقل").min(2, "اسم المورد حرفين على الأقل").max(120, "اسم المورد طويل"),
  type: SupplierType,
  contactName: optional(
    text("اسم المسؤول حرفين على الأقل").min(2, "اسم المسؤول حرفين على الأقل").max(120, "اسم المسؤول طويل"),
  ),
  phone: optional(SupplierPhone),
  email: optional(text(EMAIL_INVALID).toLowerCase().regex(EMAIL, EMAIL_INVALID)),
  country: optional(
    text("اسم البلد حرفين على الأقل")
      .min(2, "اسم البلد حرفين على الأقل")
      .max(60, "اسم البلد حرفين على الأقل"),
  ),
  currency: withDefault(
    z.string({ error: "اختر عملة التعامل" }).refine(isCurrencyCode, "اختر عملة التعامل"),
    "USD",
  ),
  notes: optional(text("الملاحظات 1000 حرف كحد أقصى").max(1000, "الملاحظات 1000 حرف كحد أقصى")),
};

const noContact = (value: Record<string, unknown>) => isAbsent(value.phone) && isAbsent(value.email);

/** A new supplier: a phone or an e-mail is needed. */
export const SupplierInput = crossRule(
  crossRule(object(supplierShape), "phone", CONTACT_REQUIRED, noContact),
  "email",
  CONTACT_REQUIRED,
  noContact,
);
export type SupplierInput = z.output<typeof SupplierInput>;

/** A patch: every field optional, without the contact rule. */
export const UpdateSupplierInput = object(supplierShape).partial();
export type UpdateSupplierInput = z.output<typeof UpdateSupplierInput>;

export const SupplierQuery = object({
  type: optional(SupplierType),
  q: optional(text("نص البحث 100 حرف كحد أقصى").max(100, "نص البحث 100 حرف كحد أقصى")),
  includeInactive: optional(
    z.preprocess(
      (value) => (typeof value === "boolean" ? String(value) : value),
      z.enum(["true", "false"], { error: "قيمة غير صحيحة" }).transform((flag) => flag === "true"),
    ),
  ),
  page: queryInt("رقم الصفحة غير صحيح", 1, 1_000_000, 1),
  pageSize: queryInt("حجم الصفحة من 1 إلى 200", 1, 200, 50),
});
export type SupplierQuery = z.output<typeof SupplierQuery>;

export interface Supplier extends UpdateSupplierInput {
  id: string;
  tenantId: string;
  version: number;
  updatedAt: string;
  deletedAt: string | null;
  name: string;
  type: SupplierType;
  currency: string;
  isActive: boolean;
}

export interface SupplierPage {
  items: Supplier[];
  total: number;
  page: number;
}

export interface SupplierSummary {
  id: string;
  name: string;
  type: SupplierType;
  currency: string;
}

export const suppliersRoutes = {
  base: "/suppliers",
  one: (id: string) => `/suppliers/${id}`,
  deactivate: (id: string) => `/suppliers/${id}/deactivate`,
  activate: (id: string) => `/suppliers/${id}/activate`,
} as const;

export { SuppliersPermissions } from "../auth/permissions";
