import type { z } from "zod";
import {
  ALLOWED_PARTIES,
  BASE_CURRENCY,
  CashClosingInput,
  TransferInput,
  currencyByCode,
  formatDecimal,
  roundMoney,
  type CurrencyCode,
  type CurrencyInput,
  type PartyType,
} from "../../shared/finance";
import { firstErrors } from "../../shared/validation";
import { FORM_VOUCHER_TYPES, type FormVoucherType } from "./display";
import type { BookingPayment, Cashbox, ClosingPreview, Currency, EffectiveRate } from "./types";

export const VOUCHER_PAGE_SIZE = 25;

/** The voucher type of a `type` URL parameter: "in" for anything the form does not offer. */
export function voucherTypeOf(param: string | null): FormVoucherType {
  return FORM_VOUCHER_TYPES.find((t) => t === param) ?? "in";
}

export const pageCount = (total: number, pageSize = VOUCHER_PAGE_SIZE) =>
  Math.max(1, Math.ceil(total / pageSize));

/** Rates and exchange quotients: en-US grouping, at most 6 decimals. */
export const formatRate = (rate: number) => formatDecimal(rate, 6);

/** Today's rate of a currency as the rate field holds it: 1 for the dollar, empty without a known rate. */
export function rateFieldOf(rates: readonly EffectiveRate[] | undefined, code: CurrencyCode): string {
  if (code === BASE_CURRENCY) return "1";
  const rate = rates?.find((row) => row.currency === code)?.rateToBase;
  return rate ? String(rate) : "";
}

/** A numeric field's value; empty counts as 0 so that the "greater than zero" rules answer it. */
const numberOf = (text: string) => (text.trim() === "" ? 0 : Number(text));
const trimmedOrAbsent = (text: string) => text.trim() || undefined;

export const activeCashboxes = <C extends Cashbox>(cashboxes: readonly C[]) =>
  cashboxes.filter((c) => c.isActive);

export const cashboxLabel = (cashbox: Cashbox, label: (code: string) => string) =>
  `${cashbox.name} (${label(cashbox.currency)})`;

// New voucher.

export interface VoucherFormValues {
  type: FormVoucherType;
  cashboxId: string;
  amount: string;
  rate: string;
  partyType: PartyType;
  partyId: string;
  partyName: string;
  note: string;
  date: string;
  bookingId: string | null;
}

export interface VoucherFormContext {
  type: FormVoucherType;
  bookingId: string | null;
  payment: BookingPayment | null;
  cashboxes: readonly Cashbox[];
  rates: readonly EffectiveRate[];
  today: string;
}

/** Supplier for a payment, customer otherwise, when the type allows it; else the type's first party. */
function defaultPartyType(type: FormVoucherType): PartyType {
  const wanted: PartyType = type === "out" ? "supplier" : "traveler";
  const allowed = ALLOWED_PARTIES[type];
  return allowed.includes(wanted) ? wanted : allowed[0];
}

function chooseCashbox(active: readonly Cashbox[], currency: CurrencyCode | null): Cashbox | undefined {
  const firstCash = (list: readonly Cashbox[]) => list.find((c) => c.type === "cash") ?? list[0];
  const ofCurrency = active.filter((c) => c.currency === currency);
  return ofCurrency.length > 0 ? firstCash(ofCurrency) : firstCash(active);
}

function suggestedAmount(type: FormVoucherType, payment: BookingPayment, currency: CurrencyCode): string {
  const due =
    type === "out"
      ? payment.cost == null
        ? null
        : payment.cost - payment.paidToSupplier
      : payment.remaining;
  return due != null && due > 0 ? String(roundMoney(due, currency)) : "";
}

/** What the form starts with for a booking (or none) and a type. */
export function initialVoucherValues(context: VoucherFormContext): VoucherFormValues {
  const { type, bookingId, today, rates } = context;
  const payment = bookingId ? context.payment : null;
  const wanted = payment ? (type === "out" ? payment.costCurrency : payment.currency) : null;
  const cashbox = chooseCashbox(activeCashboxes(context.cashboxes), wanted);
  const partyType = defaultPartyType(type);
  const fromBooking = payment && partyType === (type === "out" ? "supplier" : "traveler");
  const [partyId, partyName] = !fromBooking
    ? [null, null]
    : partyType === "supplier"
      ? [payment.supplierId, payment.supplierName]
      : [payment.travelerId, payment.travelerName];
  return {
    type,
    cashboxId: cashbox?.id ?? "",
    amount:
      payment && cashbox && cashbox.currency === wanted
        ? suggestedAmount(type, payment, cashbox.currency)
        : "",
    rate: cashbox ? rateFieldOf(rates, cashbox.currency) : "",
    partyType,
    partyId: partyId ?? "",
    partyName: partyName ?? "",
    note: "",
    date: today,
    bookingId: type === "expense" ? null : bookingId,
  };
}

/**
 * A change of type starts from the new type's initial values, but keeps the party type chosen before when
 * the new type allows it (its id and name are cleared then).
 */
export function valuesForType(previous: VoucherFormValues, context: VoucherFormContext): VoucherFormValues {
  const next = initialVoucherValues(context);
  const keep =
    ALLOWED_PARTIES[context.type].includes(previous.partyType) && previous.partyType !== next.partyType;
  return keep ? { ...next, partyType: previous.partyType, partyId: "", partyName: "" } : next;
}

/** The refund choice: to the customer or from the supplier. */
export const withRefundParty = (values: VoucherFormValues, partyType: PartyType): VoucherFormValues => ({
  ...values,
  partyType,
  partyId: "",
  partyName: "",
});

/** The voucher the form describes, before validation. */
export function voucherInputOf(values: VoucherFormValues, cashbox: Cashbox | undefined, id: string): unknown {
  const currency = cashbox?.currency ?? "";
  return {
    id,
    type: values.type,
    amount: numberOf(values.amount),
    currency,
    rateToBase: currency === BASE_CURRENCY ? 1 : numberOf(values.rate),
    cashboxId: values.cashboxId,
    bookingId: values.type === "expense" ? null : values.bookingId,
    partyType: values.partyType,
    partyId: values.partyId || null,
    partyName: trimmedOrAbsent(values.partyName),
    note: trimmedOrAbsent(values.note),
    date: values.date,
  };
}

// Transfer and exchange.

export interface TransferValues {
  fromCashboxId: string;
  toCashboxId: string;
  amount: string;
  toAmount: string;
  rate: string;
  date: string;
  note: string;
}

/** Neither currency is the dollar and they differ: the source rate against the dollar is needed. */
export const needsSourceRate = (from: CurrencyCode | undefined, to: CurrencyCode | undefined) =>
  !!from && !!to && from !== to && from !== BASE_CURRENCY && to !== BASE_CURRENCY;

/** "1 USD = 12,500 SYP" once both amounts are positive. */
export function exchangeHint(
  from: CurrencyCode,
  to: CurrencyCode,
  sent: string,
  received: string,
): string | null {
  const a = Number(sent);
  const b = Number(received);
  if (!(a > 0 && b > 0)) return null;
  return `سعر الصرافة: 1 ${from} = ${formatRate(b / a)} ${to}`;
}

export type Checked<T> = { ok: true; input: T } | { ok: false; message: string };

function checked<S extends z.ZodType>(schema: S, value: unknown): Checked<z.output<S>> {
  const parsed = schema.safeParse(value);
  if (parsed.success) return { ok: true, input: parsed.data };
  return { ok: false, message: Object.values(firstErrors(parsed.error))[0] ?? "" };
}

/** The transfer to send, or the one message the dialog shows. */
export function prepareTransfer(
  values: TransferValues,
  from: Cashbox | undefined,
  to: Cashbox | undefined,
): Checked<TransferInput> {
  const sameCurrency = !!from && !!to && from.currency === to.currency;
  const cross = needsSourceRate(from?.currency, to?.currency);
  const result = checked(TransferInput, {
    fromCashboxId: values.fromCashboxId,
    toCashboxId: values.toCashboxId,
    amount: numberOf(values.amount),
    toAmount: numberOf(sameCurrency ? values.amount : values.toAmount),
    rateToBase: cross && values.rate.trim() !== "" ? Number(values.rate) : undefined,
    date: values.date,
    note: trimmedOrAbsent(values.note),
  });
  if (result.ok && cross && result.input.rateToBase === undefined) {
    return { ok: false, message: `أدخل سعر ${from?.currency} مقابل ${BASE_CURRENCY}` };
  }
  return result;
}

// Daily closing.

export type ClosingRowState = "closed" | "closed-until" | "open";

export function closingRowState(preview: ClosingPreview, date: string): ClosingRowState {
  if (preview.closing) return "closed";
  return preview.closedUntil !== null && date <= preview.closedUntil ? "closed-until" : "open";
}

export type DifferenceView = { kind: "match" } | { kind: "surplus" | "shortage"; amount: number };

/** 0 matches; above is a surplus, below a shortage of the absolute value. */
export function differenceView(difference: number): DifferenceView {
  if (difference === 0) return { kind: "match" };
  return difference > 0 ? { kind: "surplus", amount: difference } : { kind: "shortage", amount: -difference };
}

/** The closing to send, or nothing when the count is empty or breaks a rule. */
export function prepareClosing(
  cashboxId: string,
  date: string,
  counted: string,
  note: string,
  id: string,
): CashClosingInput | null {
  if (counted.trim() === "") return null;
  const result = checked(CashClosingInput, {
    id,
    cashboxId,
    date,
    counted: Number(counted),
    note: trimmedOrAbsent(note),
  });
  return result.ok ? result.input : null;
}

// Office currencies.

export type CurrencyStep =
  { kind: "ready" } | { kind: "activate"; code: CurrencyCode } | { kind: "create"; input: CurrencyInput };

/** The office currency a new reference currency becomes: its reference name, symbol and decimals, active. */
export function officeCurrencyOf(code: CurrencyCode): CurrencyInput | null {
  const row = currencyByCode(code);
  return row ? { code, name: row.name, symbol: row.symbol, decimals: row.decimals, isActive: true } : null;
}

/** What makes `code` an active office currency before a cashbox in it is created. */
export function currencyStep(code: CurrencyCode, office: readonly Currency[]): CurrencyStep {
  const existing = office.find((c) => c.code === code);
  if (existing) return existing.isActive ? { kind: "ready" } : { kind: "activate", code };
  const input = officeCurrencyOf(code);
  return input ? { kind: "create", input } : { kind: "ready" };
}
