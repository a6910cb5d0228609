import {
  BookingInput,
  expectedProfit,
  type Booking,
  type BookingDetails,
  type UpdateBookingInput,
} from "../../shared/bookings";
import { convertToday, currencyLabel, formatAmount, roundMoney, type TodayRates } from "../../shared/finance";
import { firstErrors, type FieldErrors } from "../../shared/validation";
import { changedBookingFields } from "./changes";

/** What the booking form holds: text for every field, the chosen travellers in order. */
export interface FormValues {
  serviceTypeId: string;
  travelDate: string;
  travelerIds: string[];
  origin: string;
  destination: string;
  reference: string;
  notes: string;
  supplierId: string;
  saleAmount: string;
  saleCurrency: string;
  costAmount: string;
  costCurrency: string;
}

const amountText = (amount: number | null | undefined) => (amount == null ? "" : String(amount));

export function initialValues(booking: Booking | null, travelerId: string | null = null): FormValues {
  return {
    serviceTypeId: booking?.serviceTypeId ?? "",
    travelDate: booking?.travelDate ?? "",
    travelerIds: booking ? [...booking.travelerIds] : travelerId ? [travelerId] : [],
    origin: booking?.details.origin ?? "",
    destination: booking?.details.destination ?? "",
    reference: booking?.details.reference ?? "",
    notes: booking?.details.notes ?? "",
    supplierId: booking?.supplierId ?? "",
    saleAmount: amountText(booking?.saleAmount),
    saleCurrency: booking?.saleCurrency ?? "USD",
    costAmount: amountText(booking?.costAmount),
    costCurrency: booking?.costCurrency ?? "USD",
  };
}

/** An amount typed in; blank is not a number. */
export const parseAmount = (text: string): number => (text.trim() === "" ? Number.NaN : Number(text.trim()));

/** What the form sends, before validation. Without the cost right the cost is the booking's own. */
export function formInput(values: FormValues, viewCost: boolean, booking: Booking | null): unknown {
  const details: BookingDetails = {};
  for (const field of ["origin", "destination", "reference", "notes"] as const) {
    if (values[field].trim() !== "") details[field] = values[field];
  }
  return {
    serviceTypeId: values.serviceTypeId,
    supplierId: values.supplierId === "" ? null : values.supplierId,
    travelerIds: values.travelerIds,
    travelDate: values.travelDate,
    details,
    saleAmount: parseAmount(values.saleAmount),
    saleCurrency: values.saleCurrency,
    costAmount: viewCost ? parseAmount(values.costAmount) : (booking?.costAmount ?? 0),
    costCurrency: viewCost ? values.costCurrency : (booking?.costCurrency ?? values.saleCurrency),
  };
}

/** The form's messages, one per field; the service type and travel date ask to be chosen. */
export function validate(input: unknown): { input: BookingInput } | { errors: FieldErrors } {
  const parsed = BookingInput.safeParse(input);
  if (parsed.success) return { input: parsed.data };
  const errors = firstErrors(parsed.error);
  if (errors.serviceTypeId) errors.serviceTypeId = "اختر نوع الخدمة";
  if (errors.travelDate) errors.travelDate = "اختر تاريخ السفر";
  return { errors };
}

/**
 * The patch of an edit: the changed fields only. A user who may not see costs never sends them (the device
 * may hold no cost for him to keep).
 */
export function editPatch(input: BookingInput, booking: Booking, viewCost: boolean): UpdateBookingInput {
  const patch = changedBookingFields(booking, input);
  if (!viewCost) {
    delete patch.costAmount;
    delete patch.costCurrency;
  }
  return patch;
}

const money = (amount: number, currency: string) =>
  `${formatAmount(amount, currency)} ${currencyLabel(currency)}`;

/** The profit line under the prices, or null when there is nothing to say. */
export function profitNote(values: FormValues, today: TodayRates | null): string | null {
  const sale = parseAmount(values.saleAmount);
  const cost = parseAmount(values.costAmount);
  if (!Number.isFinite(sale) || !Number.isFinite(cost)) return null;
  const { saleCurrency, costCurrency } = values;
  if (saleCurrency === costCurrency) {
    const profit = expectedProfit({ saleAmount: sale, saleCurrency, costAmount: cost, costCurrency });
    return profit === null ? null : `الربح المتوقع: ${money(profit, saleCurrency)}`;
  }
  const costInSale = convertToday(today, cost, costCurrency, saleCurrency);
  if (costInSale === undefined) return "الربح بيتحسب بسعر الصرف بالتقارير (العملتين مختلفتين).";
  const amount = roundMoney(sale - costInSale, saleCurrency);
  return `الربح المتوقع بسعر اليوم ≈ ${money(amount, saleCurrency)} (التقارير بتحسبه بسعر يوم الحجز).`;
}

/** The number of required documents missing over all the chosen travellers. */
export const missingCount = (missing: ReadonlyMap<string, readonly string[]> | undefined) =>
  [...(missing?.values() ?? [])].reduce((sum, keys) => sum + keys.length, 0);
