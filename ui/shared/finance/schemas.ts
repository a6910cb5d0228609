import { z } from "zod";
import {
  boolean,
  crossRule,
  isAbsent,
  isoDate,
  object,
  optional,
  queryInt,
  text,
  uuid,
  withDefault,
} from "../validation";
import { isCurrencyCode } from "./currencies";
import { ALLOWED_PARTIES, CASHBOX_TYPES, PARTY_TYPES, VOUCHER_TYPES, type VoucherType } from "./vouchers";

export const AMOUNT_POSITIVE = "المبلغ لازم يكون أكبر من صفر";
export const RATE_POSITIVE = "سعر الصرف لازم يكون أكبر من صفر";
export const PARTY_NOT_ALLOWED = "نوع الطرف لا يناسب نوع السند";
export const EXPENSE_WITH_BOOKING = "المصروف لا يرتبط بحجز";
export const PARTY_NAME_REQUIRED = "اكتب اسم الطرف";
export const SAME_CASHBOX = "اختر صندوقين مختلفين";
export const REVERSAL_REASON_REQUIRED = "اكتب سبب العكس";
export const COUNTED_NEGATIVE = "المبلغ المعدود لا يكون سالباً";
export const CASHBOX_CURRENCY_FIXED = "عملة الصندوق لا تتغير";

// Messages of fields that break a rule without a message of their own.
export const CURRENCY_INVALID = "اختر العملة";
export const DATE_INVALID = "تاريخ غير صحيح";
export const ID_INVALID = "المعرّف غير صحيح";
export const CASHBOX_REQUIRED = "اختر الصندوق";
export const BOOKING_INVALID = "الحجز غير صحيح";
export const PARTY_INVALID = "الطرف غير صحيح";
export const VOUCHER_TYPE_INVALID = "نوع السند غير صحيح";
export const PARTY_TYPE_INVALID = "نوع الطرف غير صحيح";
export const CASHBOX_TYPE_INVALID = "نوع الصندوق غير صحيح";
export const ACTIVE_INVALID = "الحالة غير صحيحة";
export const NOTE_TOO_LONG = "الملاحظة 500 حرف كحد أقصى";

const oneOf = (values: readonly string[], message: string) =>
  text(message).refine((v) => values.includes(v), message);

const currency = text(CURRENCY_INVALID).refine(isCurrencyCode, CURRENCY_INVALID);
const positive = (message: string) => z.number({ error: message }).gt(0, message);
const note = optional(text(NOTE_TOO_LONG).max(500, NOTE_TOO_LONG));
const id = optional(uuid(ID_INVALID));
const dateFilter = optional(isoDate(DATE_INVALID));

// Office currencies and rates.

const DECIMALS_RANGE = "الخانات العشرية من 0 إلى 4";
const currencyDetails = {
  name: text("اسم العملة حرفين على الأقل")
    .min(2, "اسم العملة حرفين على الأقل")
    .max(40, "اسم العملة 40 حرفاً كحد أقصى"),
  symbol: text("رمز العملة مطلوب").min(1, "رمز العملة مطلوب").max(10, "رمز العملة 10 أحرف كحد أقصى"),
  decimals: z
    .number({ error: DECIMALS_RANGE })
    .int(DECIMALS_RANGE)
    .min(0, DECIMALS_RANGE)
    .max(4, DECIMALS_RANGE),
};

export const CurrencyInput = object({
  code: currency,
  ...currencyDetails,
  isActive: withDefault(boolean(ACTIVE_INVALID), true),
});
export type CurrencyInput = z.output<typeof CurrencyInput>;

export const UpdateCurrencyInput = object({
  ...currencyDetails,
  isActive: boolean(ACTIVE_INVALID),
}).partial();
export type UpdateCurrencyInput = z.output<typeof UpdateCurrencyInput>;

export const ExchangeRateInput = object({
  id,
  currency,
  rateToBase: positive(RATE_POSITIVE),
  date: isoDate(DATE_INVALID),
});
export type ExchangeRateInput = z.output<typeof ExchangeRateInput>;

export const ExchangeRatesQuery = object({ date: dateFilter });
export const RateHistoryQuery = object({ currency: optional(currency), from: dateFilter, to: dateFilter });

// Cashboxes.

const cashboxName = text("اسم الصندوق حرفين على الأقل")
  .min(2, "اسم الصندوق حرفين على الأقل")
  .max(60, "اسم الصندوق 60 حرفاً كحد أقصى");
const cashboxType = oneOf(CASHBOX_TYPES, CASHBOX_TYPE_INVALID);

export const CashboxInput = object({
  id,
  name: cashboxName,
  currency,
  type: withDefault(cashboxType, "cash"),
  isActive: withDefault(boolean(ACTIVE_INVALID), true),
});
export type CashboxInput = z.output<typeof CashboxInput>;

export const UpdateCashboxInput = object({
  name: cashboxName,
  type: cashboxType,
  isActive: boolean(ACTIVE_INVALID),
}).partial();
export type UpdateCashboxInput = z.output<typeof UpdateCashboxInput>;

// Vouchers.

type Kind = "string" | "number";

// Cross-member rules run once every member holds a value of the right kind (required ones present, optional
// ones absent or of their kind); a member of the wrong kind already has its own message.
function typed(
  value: Record<string, unknown>,
  required: Record<string, Kind>,
  optionals: Record<string, Kind>,
) {
  const kindOk = (v: unknown, kind: Kind) => typeof v === kind;
  return (
    Object.entries(required).every(([key, kind]) => kindOk(value[key], kind)) &&
    Object.entries(optionals).every(([key, kind]) => isAbsent(value[key]) || kindOk(value[key], kind))
  );
}

const VOUCHER_REQUIRED: Record<string, Kind> = {
  type: "string",
  amount: "number",
  currency: "string",
  rateToBase: "number",
  cashboxId: "string",
  partyType: "string",
  date: "string",
};
const VOUCHER_OPTIONAL: Record<string, Kind> = {
  id: "string",
  bookingId: "string",
  partyId: "string",
  partyName: "string",
  note: "string",
  localNumber: "string",
};
const isVoucherType = (v: unknown): v is VoucherType => VOUCHER_TYPES.some((t) => t === v);

const voucherFields = object({
  id,
  type: oneOf(
    VOUCHER_TYPES.filter((t) => t !== "transfer"),
    VOUCHER_TYPE_INVALID,
  ),
  amount: positive(AMOUNT_POSITIVE),
  currency,
  rateToBase: positive(RATE_POSITIVE),
  cashboxId: uuid(CASHBOX_REQUIRED),
  bookingId: optional(uuid(BOOKING_INVALID)),
  partyType: oneOf(PARTY_TYPES, PARTY_TYPE_INVALID),
  partyId: optional(uuid(PARTY_INVALID)),
  partyName: optional(text("اسم الطرف 120 حرفاً كحد أقصى").max(120, "اسم الطرف 120 حرفاً كحد أقصى")),
  note,
  date: isoDate(DATE_INVALID),
  localNumber: optional(text("الرقم المؤقت 30 حرفاً كحد أقصى").max(30, "الرقم المؤقت 30 حرفاً كحد أقصى")),
});

const voucherTyped = (v: Record<string, unknown>) => typed(v, VOUCHER_REQUIRED, VOUCHER_OPTIONAL);

export const VoucherInput = crossRule(
  crossRule(
    crossRule(voucherFields, "partyType", PARTY_NOT_ALLOWED, (v) => {
      if (!voucherTyped(v) || !isVoucherType(v.type)) return false;
      return !ALLOWED_PARTIES[v.type].some((p) => p === v.partyType);
    }),
    "bookingId",
    EXPENSE_WITH_BOOKING,
    (v) => voucherTyped(v) && v.type === "expense" && !isAbsent(v.bookingId),
  ),
  "partyName",
  PARTY_NAME_REQUIRED,
  (v) => voucherTyped(v) && isAbsent(v.partyId) && isAbsent(v.partyName),
);
export type VoucherInput = z.output<typeof VoucherInput>;

export const VoucherQuery = object({
  type: optional(oneOf(VOUCHER_TYPES, VOUCHER_TYPE_INVALID)),
  cashboxId: optional(uuid(CASHBOX_REQUIRED)),
  bookingId: optional(uuid(BOOKING_INVALID)),
  partyId: optional(uuid(PARTY_INVALID)),
  from: dateFilter,
  to: dateFilter,
  page: queryInt("رقم الصفحة غير صحيح", 1, 1_000_000, 1),
  pageSize: queryInt("حجم الصفحة من 1 إلى 200", 1, 200, 50),
});
export type VoucherQuery = z.output<typeof VoucherQuery>;

export const ReverseVoucherInput = object({
  reason: text(REVERSAL_REASON_REQUIRED)
    .min(3, REVERSAL_REASON_REQUIRED)
    .max(300, "سبب العكس 300 حرف كحد أقصى"),
  date: dateFilter,
});
export type ReverseVoucherInput = z.output<typeof ReverseVoucherInput>;

export const TransferInput = crossRule(
  object({
    id,
    toId: id,
    fromCashboxId: uuid(CASHBOX_REQUIRED),
    toCashboxId: uuid(CASHBOX_REQUIRED),
    amount: positive(AMOUNT_POSITIVE),
    rateToBase: optional(positive(RATE_POSITIVE)),
    toAmount: positive(AMOUNT_POSITIVE),
    date: isoDate(DATE_INVALID),
    note,
  }),
  "toCashboxId",
  SAME_CASHBOX,
  (v) => typeof v.fromCashboxId === "string" && v.fromCashboxId === v.toCashboxId,
);
export type TransferInput = z.output<typeof TransferInput>;

// Cash closings.

export const CashClosingInput = object({
  id,
  cashboxId: uuid(CASHBOX_REQUIRED),
  date: isoDate(DATE_INVALID),
  counted: z.number({ error: COUNTED_NEGATIVE }).min(0, COUNTED_NEGATIVE),
  note,
});
export type CashClosingInput = z.output<typeof CashClosingInput>;

export const CashClosingsQuery = object({ cashboxId: optional(uuid(CASHBOX_REQUIRED)) });
export const ClosingPreviewQuery = object({ cashboxId: uuid(CASHBOX_REQUIRED), date: isoDate(DATE_INVALID) });
