import { z } from "zod";
import { isCurrencyCode } from "../finance/currencies";
import {
  boolean,
  isUuid,
  isoDate,
  object,
  optional,
  orNull,
  queryInt,
  text,
  uuid,
  withDefault,
} from "../validation";
import { BOOKING_STATUSES } from "./workflow";

export const CURRENCY_REQUIRED = "اختر العملة";
export const TRAVELERS_REQUIRED = "اختر مسافراً واحداً على الأقل";
export const TRAVELERS_TOO_MANY = "30 مسافراً بالكثير في حجز واحد";
export const TRAVELER_INVALID = "مسافر غير صحيح";
export const TRAVELER_REPEATED = "نفس المسافر مكرر في الحجز";
export const STATUS_INVALID = "المرحلة غير صحيحة";

/** A number with at most two decimals. */
export function hasTwoDecimals(value: number): boolean {
  return Math.round(value * 100) / 100 === value;
}

/** The money rule of bookings, by label. */
export function money(label: string) {
  return z
    .number({ error: `${label} لازم يكون رقماً` })
    .refine(hasTwoDecimals, `${label}: خانتين عشريتين بالكثير`);
}

const currency = (message: string) => z.string({ error: message }).refine(isCurrencyCode, message);

const maxText = (max: number, message: string) => optional(text(message).max(max, message));

export const BookingDetails = object({
  origin: maxText(120, "نقطة الانطلاق 120 حرفاً كحد أقصى"),
  destination: maxText(120, "الوجهة 120 حرفاً كحد أقصى"),
  reference: maxText(60, "مرجع المورد 60 حرفاً كحد أقصى"),
  notes: maxText(500, "الملاحظات 500 حرف كحد أقصى"),
});
export type BookingDetails = z.output<typeof BookingDetails>;

const details = withDefault(
  z.object(BookingDetails.shape, { error: "تفاصيل الحجز غير صحيحة" }),
  {} as z.output<typeof BookingDetails>,
);

const travelerIds = z
  .array(z.string({ error: TRAVELER_INVALID }), { error: TRAVELERS_REQUIRED })
  .min(1, TRAVELERS_REQUIRED)
  .max(30, TRAVELERS_TOO_MANY)
  .refine((ids) => ids.every(isUuid), TRAVELER_INVALID)
  .refine((ids) => new Set(ids).size === ids.length, TRAVELER_REPEATED);

const bookingShape = {
  serviceTypeId: uuid("اختر نوع الخدمة"),
  supplierId: orNull(uuid("اختر المورد")),
  travelerIds,
  travelDate: isoDate("تاريخ غير صحيح"),
  details,
  saleAmount: money("سعر البيع").refine((amount) => amount > 0, "سعر البيع لازم يكون أكبر من صفر"),
  saleCurrency: currency(CURRENCY_REQUIRED),
  costAmount: money("التكلفة").refine((amount) => amount >= 0, "التكلفة ما بتكون سالبة"),
  costCurrency: currency(CURRENCY_REQUIRED),
};

/** A new booking; the same traveller may not appear twice. */
export const BookingInput = object(bookingShape);
export type BookingInput = z.output<typeof BookingInput>;
/** A patch: every field optional, each checked as in a new booking. */
export const UpdateBookingInput = object(bookingShape).partial();
export type UpdateBookingInput = z.output<typeof UpdateBookingInput>;

export const BookingQuery = object({
  status: optional(z.enum([...BOOKING_STATUSES, "open"], { error: STATUS_INVALID })),
  travelerId: optional(uuid("مسافر غير صحيح")),
  supplierId: optional(uuid("مورد غير صحيح")),
  serviceTypeId: optional(uuid("نوع خدمة غير صحيح")),
  from: optional(isoDate("تاريخ البداية غير صحيح")),
  to: optional(isoDate("تاريخ النهاية غير صحيح")),
  q: maxText(100, "نص البحث 100 حرف كحد أقصى"),
  page: queryInt("رقم الصفحة غير صحيح", 1, 1_000_000, 1),
  pageSize: queryInt("حجم الصفحة من 1 إلى 200", 1, 200, 50),
});
export type BookingQuery = z.output<typeof BookingQuery>;

/** Cancelled is reached only through cancel. */
export const ChangeStatusInput = object({
  to: z.enum(["docs_pending", "processing", "confirmed", "done"], { error: STATUS_INVALID }),
});

export const CancelBookingInput = object({
  reason: text("اكتب سبب الإلغاء").min(2, "اكتب سبب الإلغاء").max(300, "سبب الإلغاء 300 حرف كحد أقصى"),
  refundToCustomer: money("المبلغ المسترد").refine((amount) => amount >= 0, "المبلغ المسترد ما بيكون سالباً"),
  supplierPenalty: money("غرامة المورد").refine((amount) => amount >= 0, "غرامة المورد ما بتكون سالبة"),
});
export type CancelBookingInput = z.output<typeof CancelBookingInput>;

const REQUIRED_DOCS_INVALID = "الأوراق المطلوبة غير صحيحة";

const serviceTypeShape = {
  name: text("اكتب اسم الخدمة").min(2, "اكتب اسم الخدمة").max(60, "اسم الخدمة 60 حرفاً كحد أقصى"),
  defaultCurrency: currency(CURRENCY_REQUIRED),
  requiredDocs: z
    .array(z.string({ error: REQUIRED_DOCS_INVALID }), { error: REQUIRED_DOCS_INVALID })
    .max(20, "20 ورقة بالكثير")
    .refine(
      (keys) => keys.every((key) => [...key].length >= 1 && [...key].length <= 40),
      REQUIRED_DOCS_INVALID,
    ),
};

export const ServiceTypeInput = object(serviceTypeShape);
export type ServiceTypeInput = z.output<typeof ServiceTypeInput>;
export const UpdateServiceTypeInput = object({
  ...serviceTypeShape,
  isActive: boolean("حالة الخدمة غير صحيحة"),
}).partial();
export type UpdateServiceTypeInput = z.output<typeof UpdateServiceTypeInput>;
