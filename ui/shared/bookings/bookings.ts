import serviceTypes from "../data/service-types.json";
import { BASE_CURRENCY } from "../finance/currencies";
import { roundMoney } from "../finance/money";
import type { BookingDetails } from "./schemas";
import type { BookingStatus } from "./workflow";

export interface Booking {
  id: string;
  tenantId: string;
  version: number;
  updatedAt: string;
  deletedAt: string | null;
  serviceTypeId: string;
  supplierId: string | null;
  travelerIds: string[];
  travelDate: string;
  details: BookingDetails;
  saleAmount: number;
  saleCurrency: string;
  costAmount: number | null;
  costCurrency: string | null;
  number: string | null;
  status: BookingStatus;
  cancelReason: string | null;
  cancelledAt: string | null;
  refundToCustomer: number | null;
  supplierPenalty: number | null;
  createdBy: string | null;
  createdAt: string;
}

export interface BookingPage {
  items: Booking[];
  total: number;
  page: number;
}

export interface ServiceType {
  id: string;
  tenantId: string;
  version: number;
  updatedAt: string;
  deletedAt: string | null;
  name: string;
  defaultCurrency: string;
  requiredDocs: string[];
  /** The key of a built-in type, null for an office's own. */
  key: string | null;
  isActive: boolean;
  sort: number;
}

export interface DefaultServiceType {
  key: string;
  name: string;
  defaultCurrency: string;
  requiredDocs: string[];
}

/** The built-in service types every office starts with. */
export const DEFAULT_SERVICE_TYPES: readonly DefaultServiceType[] = serviceTypes;

/** Labels of document keys on booking screens; any other key shows as itself. */
export const DOCUMENT_KEY_LABELS: Readonly<Record<string, string>> = {
  passport: "جواز السفر",
  photo: "صورة شخصية",
  nid: "الهوية",
  visa_doc: "مستند التأشيرة",
  visa: "التأشيرة",
  ticket: "التذكرة",
  enjaz_payment: "سداد إنجاز",
};

export function documentKeyLabels(keys: readonly string[]): string {
  return keys
    .map((key) => (Object.hasOwn(DOCUMENT_KEY_LABELS, key) ? DOCUMENT_KEY_LABELS[key] : key))
    .join("، ");
}

// Profit and remaining amounts are shown to the hundredth: the two-decimal rounding of money.
const toHundredth = (value: number) => roundMoney(value, BASE_CURRENCY);

/** Sale less cost, or null when there is no cost or the two currencies differ. */
export function expectedProfit(
  booking: Pick<Booking, "saleAmount" | "saleCurrency" | "costAmount" | "costCurrency">,
): number | null {
  if (booking.costAmount === null || booking.costCurrency !== booking.saleCurrency) return null;
  return toHundredth(booking.saleAmount - booking.costAmount);
}

/** What the customer still owes: never below zero. */
export function remainingToPay(saleAmount: number, paid: number): number {
  return toHundredth(Math.max(0, saleAmount - paid));
}

/** Origin and destination, the non-blank ones, joined with an arrow. */
export function routeText(details: BookingDetails): string {
  return [details.origin, details.destination].filter((part) => part && part.trim() !== "").join(" ← ");
}

export const bookingsRoutes = {
  base: "/bookings",
  one: (id: string) => `/bookings/${id}`,
  status: (id: string) => `/bookings/${id}/status`,
  cancel: (id: string) => `/bookings/${id}/cancel`,
  serviceTypes: "/service-types",
  serviceType: (id: string) => `/service-types/${id}`,
} as const;

export const BookingEvents = {
  statusChanged: "bookings.status_changed",
  cancelled: "bookings.cancelled",
} as const;

export { BookingsPermissions } from "../auth/permissions";
