import { addDays, type ReportsSample } from "../../ui/shared/reports";
import type { ReportBooking, ReportVoucher } from "../../ui/shared/reports";

// A smaller office for a quick look: TARVO_BENCH_SCALE=0.1.
export const SCALE = Number(process.env.TARVO_BENCH_SCALE ?? 1);
export const BOOKINGS = Math.round(50_000 * SCALE);
export const VOUCHERS = Math.round(200_000 * SCALE);
const TRAVELERS = 5_000;
const SUPPLIERS = 60;
export const TODAY = "2026-10-15";
const START = "2025-01-01";

export const id = (kind: number, n: number) =>
  `${kind}0000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const CURRENCIES = ["USD", "USD", "USD", "SYP", "EUR"];
const STATUSES = [
  "draft",
  "docs_pending",
  "processing",
  "confirmed",
  "done",
  "done",
  "cancelled",
];

/** Two years of an office: bookings with their payments and refunds, expenses and transfers. */
export function officeData(): ReportsSample {
  const cashboxes = ["USD", "SYP", "EUR", "USD"].map((currency, n) => ({
    id: id(1, n),
    name: `صندوق ${n}`,
    currency,
    isActive: true,
  }));
  const cashboxOf = (currency: string) =>
    cashboxes.find((c) => c.currency === currency)!.id;
  const rateOf = (currency: string) =>
    currency === "SYP" ? 13000 : currency === "EUR" ? 0.9 : 1;
  const rates = Array.from({ length: 24 }, (_, m) => [
    {
      currency: "SYP",
      date: addDays(START, m * 30),
      rateToBase: 13000 - m * 20,
    },
    { currency: "EUR", date: addDays(START, m * 30), rateToBase: 0.9 },
  ]).flat();
  const bookings: ReportBooking[] = Array.from({ length: BOOKINGS }, (_, n) => {
    const currency = CURRENCIES[n % CURRENCIES.length];
    const created = addDays(START, n % 640);
    const sale = (200 + (n % 900)) * (currency === "SYP" ? 13000 : 1);
    return {
      id: id(2, n),
      number: `2025-${String(n).padStart(6, "0")}`,
      serviceTypeId: id(3, n % 5),
      supplierId: n % 11 === 0 ? null : id(4, n % SUPPLIERS),
      travelerIds: [id(5, n % TRAVELERS)],
      travelDate: addDays(created, 10 + (n % 40)),
      saleAmount: sale,
      saleCurrency: currency,
      costAmount: Math.round(sale * 0.8),
      costCurrency: currency,
      status: STATUSES[n % STATUSES.length],
      createdBy: id(6, n % 8),
      createdAt: `${created}T10:00:00.000Z`,
    };
  });
  const vouchers: ReportVoucher[] = [];
  const add = (
    v: Omit<
      ReportVoucher,
      | "id"
      | "number"
      | "localNumber"
      | "reversesId"
      | "reversedBy"
      | "createdAt"
    >,
  ) => {
    const n = vouchers.length;
    vouchers.push({
      ...v,
      id: id(7, n),
      number: `V-${n}`,
      localNumber: null,
      reversesId: null,
      reversedBy: null,
      createdAt: `${v.date}T12:00:${String(n % 60).padStart(2, "0")}.000Z`,
    });
  };
  for (let n = 0; vouchers.length < VOUCHERS; n++) {
    const b = bookings[n % BOOKINGS];
    const date = addDays(b.createdAt.slice(0, 10), 1 + (n % 20));
    const common = {
      currency: b.saleCurrency,
      rateToBase: rateOf(b.saleCurrency),
      cashboxId: cashboxOf(b.saleCurrency),
      note: null,
      date,
    };
    switch (n % 4) {
      case 0:
        add({
          ...common,
          type: "in",
          direction: "in",
          amount: Math.round(b.saleAmount / 2),
          bookingId: b.id,
          partyType: "traveler",
          partyId: b.travelerIds[0],
          partyName: null,
        });
        break;
      case 1:
        add({
          ...common,
          type: "out",
          direction: "out",
          amount: Math.round((b.costAmount ?? 0) / 2),
          bookingId: b.id,
          partyType: "supplier",
          partyId: b.supplierId,
          partyName: null,
        });
        break;
      case 2:
        add({
          ...common,
          type: "expense",
          direction: "out",
          amount: 25,
          bookingId: null,
          partyType: "expense",
          partyId: null,
          partyName: ["إيجار", "رواتب", "كهرباء"][n % 3],
        });
        break;
      default:
        add({
          ...common,
          type: "transfer",
          direction: "out",
          amount: 10,
          bookingId: null,
          partyType: "cashbox",
          partyId: null,
          partyName: null,
        });
    }
  }
  return {
    rates,
    bookings,
    vouchers,
    cashboxes,
    travelers: Array.from({ length: TRAVELERS }, (_, n) => ({
      id: id(5, n),
      fullName: `مسافر ${n}`,
      mobile: `09${String(n).padStart(8, "0")}`,
      passportNo: `N${n}`,
      passportExpiry: addDays(TODAY, n % 400),
    })),
    documents: Array.from({ length: TRAVELERS }, (_, n) => ({
      travelerId: id(5, n),
      typeKey: "visa",
      expiryDate: addDays(TODAY, n % 300),
    })),
    serviceNames: Object.fromEntries(
      Array.from({ length: 5 }, (_, n) => [id(3, n), `خدمة ${n}`]),
    ),
    userNames: {},
    supplierNames: Object.fromEntries(
      Array.from({ length: SUPPLIERS }, (_, n) => [id(4, n), `مورد ${n}`]),
    ),
  };
}
