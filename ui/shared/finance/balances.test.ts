import { describe, expect, it } from "vitest";
import { balancesSample } from "./balances-sample";
import { customerBalances, paidByCustomer, supplierBalances, supplierStatement } from "./balances";

const { bookings, vouchers, rates } = balancesSample();

describe("balances on the reference sample", () => {
  it("customer balances convert other currencies at the booking currency's dated rate", () => {
    expect(paidByCustomer(vouchers, "B", "SYP", rates)).toBe(1300000);
    expect(customerBalances(bookings, vouchers, rates)).toEqual([
      {
        bookingId: "B",
        travelerId: "T",
        currency: "SYP",
        sale: 1300000,
        paid: 1300000,
        remaining: 0,
        partyName: "أحمد الحلبي",
      },
      {
        bookingId: "X",
        travelerId: "T2",
        currency: "USD",
        sale: null,
        paid: 120,
        remaining: null,
        partyName: "زبون",
      },
    ]);
  });

  it("supplier balances ignore the cancelled booking and keep advances", () => {
    expect(supplierBalances(bookings, vouchers, rates)).toEqual([
      { supplierId: "S", currency: "USD", cost: 100, paid: 100, remaining: 0, partyName: null },
      { supplierId: "S", currency: "EUR", cost: 0, paid: 200, remaining: -200, partyName: null },
    ]);
  });

  it("supplier statement sorts by date and runs a balance per currency", () => {
    const [usd, eur] = supplierStatement("S", bookings, vouchers, rates);
    expect(usd.lines.map((l) => [l.refId, l.description, l.number, l.debit, l.credit, l.balance])).toEqual([
      ["v3", "دفعة للمورد", "2026-00003", 0, 100, -100],
      ["B", "تكلفة حجز", null, 100, 0, 0],
    ]);
    expect(usd.balance).toBe(0);
    expect(eur.lines.map((l) => [l.refId, l.number, l.credit, l.balance])).toEqual([
      ["v4", "D1-0001", 200, -200],
    ]);
  });

  it("on one date a booking line comes first and money back from the supplier is a debit", () => {
    const extra = [
      ...vouchers,
      {
        ...vouchers[2],
        id: "r1",
        direction: "in" as const,
        amount: 130000,
        date: "2026-10-10",
        number: null,
      },
    ];
    const [usd] = supplierStatement("S", bookings, extra, rates);
    expect(usd.lines.map((l) => [l.refId, l.description, l.debit])).toEqual([
      ["v3", "دفعة للمورد", 0],
      ["B", "تكلفة حجز", 100],
      ["r1", "مرتجع من المورد", 10],
    ]);
  });
});

describe("customer balances across many booking ids", () => {
  const base = vouchers[0];
  const paying = (id: string, bookingId: string, amount: number, more: Partial<typeof base> = {}) => ({
    ...base,
    id,
    bookingId,
    amount,
    ...more,
  });

  it("money for ids the list does not hold gives a row per id, in the order of its first voucher", () => {
    // Ninety ids, each paid twice: the second time in the first voucher's currency or refunded.
    const many = Array.from({ length: 180 }, (_, i) =>
      paying(`p${i}`, `x${i % 90}`, i + 1, {
        direction: i >= 90 && i % 3 === 0 ? "out" : "in",
        partyName: i >= 90 ? `n${i % 90}` : null,
      }),
    );
    const rows = customerBalances([], many, rates);
    expect(rows.map((r) => r.bookingId)).toEqual(Array.from({ length: 90 }, (_, k) => `x${k}`));
    rows.forEach((row, k) => {
      const second = k % 3 === 0 ? -(k + 91) : k + 91;
      expect([row.paid, row.partyName, row.sale, row.remaining]).toEqual([
        k + 1 + second,
        `n${k}`,
        null,
        null,
      ]);
    });
  });

  it("a repeated booking id under another currency counts all the id's money in each booking's currency", () => {
    const twice = [
      { ...bookings[0], id: "D", saleCurrency: "USD", saleAmount: 300 },
      { ...bookings[0], id: "D", saleCurrency: "SYP", saleAmount: 3000000 },
    ];
    const money = [
      paying("d1", "D", 100, { date: "2026-10-02" }),
      paying("d2", "D", 1200000, { currency: "SYP", rateToBase: 12000, date: "2026-10-02" }),
    ];
    expect(customerBalances(twice, money, rates).map((r) => [r.currency, r.paid, r.remaining])).toEqual([
      ["USD", 200, 100],
      ["SYP", 2400000, 600000],
    ]);
  });
});
