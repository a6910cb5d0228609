import type { BalanceBooking, BalanceVoucher } from "./balances";
import type { DatedRate } from "./money";

// The reference data of the balance rules: bookings B (open) and C (cancelled) of supplier S and traveller T,
// and vouchers v1 to v7 (v7 for a booking X that is not in the list).
export function balancesSample(): {
  bookings: BalanceBooking[];
  vouchers: BalanceVoucher[];
  rates: DatedRate[];
} {
  const booking = (b: Partial<BalanceBooking> & { id: string }): BalanceBooking => ({
    saleCurrency: "USD",
    saleAmount: null,
    costCurrency: "USD",
    costAmount: null,
    supplierId: "S",
    travelerIds: ["T"],
    status: "confirmed",
    date: null,
    ...b,
  });
  const voucher = (v: Partial<BalanceVoucher> & { id: string }): BalanceVoucher => ({
    direction: "in",
    amount: 0,
    currency: "USD",
    rateToBase: 1,
    bookingId: null,
    partyType: "traveler",
    partyId: "T",
    partyName: null,
    note: null,
    date: "2026-10-01",
    number: null,
    localNumber: null,
    ...v,
  });
  return {
    rates: [
      { currency: "SYP", date: "2026-09-01", rateToBase: 13000 },
      { currency: "SYP", date: "2026-10-01", rateToBase: 12000 },
      { currency: "EUR", date: "2026-09-01", rateToBase: 0.9 },
    ],
    bookings: [
      booking({ id: "B", saleCurrency: "SYP", saleAmount: 1300000, costAmount: 100, date: "2026-10-10" }),
      booking({ id: "C", saleAmount: 500, costAmount: 400, status: "cancelled", date: "2026-10-12" }),
    ],
    vouchers: [
      voucher({ id: "v1", amount: 50, bookingId: "B", date: "2026-09-15" }),
      voucher({
        id: "v2",
        amount: 650000,
        currency: "SYP",
        rateToBase: 12500,
        bookingId: "B",
        partyName: "أحمد الحلبي",
        date: "2026-10-05",
      }),
      voucher({
        id: "v3",
        direction: "out",
        amount: 1300000,
        currency: "SYP",
        rateToBase: 13000,
        bookingId: "B",
        partyType: "supplier",
        partyId: "S",
        date: "2026-09-20",
        number: "2026-00003",
      }),
      voucher({
        id: "v4",
        direction: "out",
        amount: 200,
        currency: "EUR",
        rateToBase: 0.9,
        partyType: "supplier",
        partyId: "S",
        date: "2026-10-02",
        localNumber: "D1-0001",
      }),
      voucher({ id: "v5", amount: 500, bookingId: "C" }),
      voucher({
        id: "v6",
        direction: "out",
        amount: 400,
        bookingId: "C",
        partyType: "supplier",
        partyId: "S",
      }),
      voucher({ id: "v7", amount: 120, bookingId: "X", partyId: "T2", partyName: "زبون" }),
    ],
  };
}
