import type { ChipTone } from "../../kit";
import type { CashboxType, PartyType, VoucherType } from "../../shared/finance";

export const VOUCHER_TYPE_LABELS: Readonly<Record<VoucherType, string>> = {
  in: "قبض",
  out: "دفع لمورد",
  expense: "مصروف",
  transfer: "تحويل",
  refund: "استرداد",
};

export const VOUCHER_TYPE_TONES: Readonly<Record<VoucherType, ChipTone>> = {
  in: "ok",
  out: "warn",
  expense: "bad",
  transfer: "accent",
  refund: "gold",
};

export const PARTY_LABELS: Readonly<Record<PartyType, string>> = {
  traveler: "عميل",
  supplier: "مورد",
  expense: "بند مصروف",
  cashbox: "صندوق",
};

export const CASHBOX_TYPE_LABELS: Readonly<Record<CashboxType, string>> = {
  cash: "نقدي",
  bank: "حساب بنكي",
};

/** The types the new-voucher form offers, in its order; transfers have their own dialog. */
export const FORM_VOUCHER_TYPES = [
  "in",
  "out",
  "expense",
  "refund",
] as const satisfies readonly VoucherType[];
export type FormVoucherType = (typeof FORM_VOUCHER_TYPES)[number];

/** Amount and rate fields: numeric, decimal keypad, left to right, any step. */
export const AMOUNT_INPUT = {
  type: "number",
  inputMode: "decimal",
  dir: "ltr",
  min: 0,
  step: "any",
} as const;

export const LOADING_TEXT = "جارٍ التحميل…";
export const RETRY_TEXT = "إعادة المحاولة";
