import { z } from "zod";
import {
  crossRule,
  isIsoDate,
  isoDate,
  object,
  optional,
  queryInt,
  text,
  uuid,
  withDefault,
} from "../validation";
import { ageOn, todayIso } from "./dates";

export const FULL_NAME_INVALID = "الاسم الكامل كلمتين على الأقل";
export const MOBILE_REQUIRED = "الموبايل مطلوب";
export const MOBILE_INVALID = "رقم الموبايل غير صحيح";
export const PASSPORT_NO_INVALID = "رقم الجواز من 6 إلى 12 حرف أو رقم إنكليزي";
export const AGE_OUT_OF_RANGE = "العمر لازم يكون بين 0 و 120";
export const ISSUE_AFTER_TODAY = "تاريخ الإصدار لا يكون بعد اليوم";
export const ISSUE_AFTER_EXPIRY = "تاريخ الإصدار بعد تاريخ الانتهاء";
export const PASSPORT_EXPIRED = "الجواز منتهي";

const TRAVELER_MOBILE = /^(09\d{8}|\+9639\d{8}|\+(?!963)\d{10,14})$/;

/** 09 and 8 digits, +9639 and 8 digits, or "+" and 10 to 14 digits of another country. */
export const TravelerMobile = text(MOBILE_REQUIRED)
  .min(1, MOBILE_REQUIRED)
  .regex(TRAVELER_MOBILE, MOBILE_INVALID);

export const PassportNo = text(PASSPORT_NO_INVALID)
  .toUpperCase()
  .regex(/^[A-Z0-9]{6,12}$/, PASSPORT_NO_INVALID);

const atLeastTwoLetters = (label: string) => {
  const message = `${label} حرفين على الأقل`;
  return text(message).min(2, message);
};

const nationalIdMessage = "الرقم الوطني من 4 إلى 20 حرف أو رقم";
const nationalityMessage = "رمز الجنسية 3 أحرف (مثل SYR)";

const travelerShape = {
  fullName: text(FULL_NAME_INVALID)
    .overwrite((name) => name.replace(/\s+/g, " "))
    .min(3, FULL_NAME_INVALID)
    .refine((name) => name.split(" ").length >= 2, FULL_NAME_INVALID),
  fatherName: atLeastTwoLetters("اسم الأب"),
  motherName: atLeastTwoLetters("اسم الأم"),
  mobile: TravelerMobile,
  address: atLeastTwoLetters("العنوان"),
  birthDate: isoDate("تاريخ الميلاد مطلوب"),
  passportNo: PassportNo,
  passportIssueDate: optional(isoDate("تاريخ إصدار الجواز غير صحيح")),
  passportExpiry: isoDate("تاريخ انتهاء الجواز مطلوب"),
  nationalId: optional(text(nationalIdMessage).regex(/^[A-Za-z0-9/-]{4,20}$/, nationalIdMessage)),
  visitRequestNo: optional(
    text("رقم طلب الزيارة 30 حرفاً كحد أقصى").max(30, "رقم طلب الزيارة 30 حرفاً كحد أقصى"),
  ),
  saudiResidenceNo: optional(
    text("رقم الإقامة السعودي 10 أرقام").regex(/^\d{10}$/, "رقم الإقامة السعودي 10 أرقام"),
  ),
  visaAppointment: optional(isoDate("تاريخ موعد التأشيرة غير صحيح")),
  nationality: withDefault(
    text(nationalityMessage)
      .toUpperCase()
      .regex(/^[A-Z]{3}$/, nationalityMessage),
    "SYR",
  ),
  notes: optional(text("الملاحظات 1000 حرف كحد أقصى").max(1000, "الملاحظات 1000 حرف كحد أقصى")),
};

/** The age, issue-date and (unless `checkExpiry` is off) expiry rules, applied to the dates present and valid. */
function withDateRules<S extends z.ZodType>(schema: S, today?: string, checkExpiry = true): S {
  const day = () => today ?? todayIso();
  const date = (value: Record<string, unknown>, field: string) =>
    isIsoDate(value[field]) ? (value[field] as string) : null;
  let rules = crossRule(schema, "birthDate", AGE_OUT_OF_RANGE, (value) => {
    const birth = date(value, "birthDate");
    if (birth === null) return false;
    const age = ageOn(birth, day());
    return age < 0 || age > 120;
  });
  rules = crossRule(rules, "passportIssueDate", ISSUE_AFTER_TODAY, (value) => {
    const issue = date(value, "passportIssueDate");
    return issue !== null && issue > day();
  });
  rules = crossRule(rules, "passportIssueDate", ISSUE_AFTER_EXPIRY, (value) => {
    const issue = date(value, "passportIssueDate");
    const expiry = date(value, "passportExpiry");
    return issue !== null && issue <= day() && expiry !== null && issue > expiry;
  });
  return crossRule(rules, "passportExpiry", PASSPORT_EXPIRED, (value) => {
    const expiry = date(value, "passportExpiry");
    return checkExpiry && expiry !== null && expiry < day();
  });
}

/** A new traveller; `today` fixes the day the date rules use (default: the current local date). */
export const travelerInputOn = (today?: string) => withDateRules(object(travelerShape), today);
/**
 * The edit form of a stored traveller: all fields, but an expired passport is refused only when
 * `expiryChanged` (a traveller whose passport has expired can still be edited).
 */
export const travelerEditInputOn = (expiryChanged: boolean, today?: string) =>
  withDateRules(object(travelerShape), today, expiryChanged);
/** A patch: every field optional, the date rules applied to the fields present. */
export const updateTravelerInputOn = (today?: string) =>
  withDateRules(object(travelerShape).partial(), today);

export const TravelerInput = travelerInputOn();
export const UpdateTravelerInput = updateTravelerInputOn();

export type TravelerFields = z.output<typeof TravelerInput>;

export const MergeTravelerInput = object({ intoId: uuid("اختر السجل الأصلي") });

export const TravelerQuery = object({
  q: optional(text("نص البحث 100 حرف كحد أقصى").max(100, "نص البحث 100 حرف كحد أقصى")),
  page: queryInt("رقم الصفحة غير صحيح", 1, 1_000_000, 1),
  pageSize: queryInt("حجم الصفحة من 1 إلى 200", 1, 200, 50),
});
export type TravelerQuery = z.output<typeof TravelerQuery>;
