import { describe, expect, it } from "vitest";
import { VoucherInput } from "../../shared/finance";
import {
  closingRowState,
  currencyStep,
  differenceView,
  exchangeHint,
  initialVoucherValues,
  pageCount,
  prepareClosing,
  prepareTransfer,
  valuesForType,
  voucherInputOf,
  voucherTypeOf,
  type TransferValues,
  type VoucherFormContext,
} from "./rules";
import { cashbox, eurCash, ids, payment, sypCash, usdBank, usdCash } from "./testing";
import type { Currency } from "./types";

const rates = [
  { currency: "USD", rateToBase: 1, date: null },
  { currency: "SYP", rateToBase: 12500, date: "2026-12-01" },
  { currency: "EUR", rateToBase: null, date: null },
];
const context = (overrides: Partial<VoucherFormContext> = {}): VoucherFormContext => ({
  type: "out",
  bookingId: ids.booking,
  payment: payment(),
  cashboxes: [sypCash, usdBank, usdCash],
  rates,
  today: "2026-12-16",
  ...overrides,
});

describe("new voucher initial values", () => {
  it("pays the booking's supplier what is left of the cost, from a cash box of the cost currency", () => {
    expect(initialVoucherValues(context())).toEqual({
      type: "out",
      cashboxId: ids.usdCash,
      amount: "300",
      rate: "1",
      partyType: "supplier",
      partyId: ids.supplier,
      partyName: "الخطوط السورية",
      note: "",
      date: "2026-12-16",
      bookingId: ids.booking,
    });
  });

  it.each([
    ["the only cashbox of the currency is a bank", [sypCash, usdBank], ids.usdBank, "300", "1"],
    [
      "no cashbox has the currency: first active cash box, no amount",
      [cashbox({ id: ids.usdBank, currency: "TRY", type: "bank" }), eurCash, sypCash],
      ids.eurCash,
      "",
      "",
    ],
    ["inactive cashboxes are never chosen", [cashbox({ isActive: false }), usdBank], ids.usdBank, "300", "1"],
  ])("%s", (_, cashboxes, cashboxId, amount, rate) => {
    expect(initialVoucherValues(context({ cashboxes }))).toMatchObject({ cashboxId, amount, rate });
  });

  it("receives the remaining sale amount from the booking's customer, rounded in the cashbox currency", () => {
    const values = initialVoucherValues(
      context({ type: "in", payment: payment({ currency: "SYP", remaining: 1_250_000.4 }) }),
    );
    expect(values).toMatchObject({
      cashboxId: ids.sypCash,
      amount: "1250000",
      rate: "12500",
      partyType: "traveler",
      partyId: ids.traveler,
      partyName: "محمد أحمد",
    });
  });

  it.each([
    ["nothing left to pay", payment({ paidToSupplier: 800 }), ""],
    ["an unknown cost", payment({ cost: null }), ""],
  ])("leaves the amount empty with %s", (_, p, amount) => {
    expect(initialVoucherValues(context({ payment: p })).amount).toBe(amount);
  });

  it("drops the booking and names no party for an expense", () => {
    expect(initialVoucherValues(context({ type: "expense" }))).toMatchObject({
      bookingId: null,
      partyType: "expense",
      partyId: "",
      partyName: "",
    });
  });

  it("without a booking starts empty with the first cash box", () => {
    expect(initialVoucherValues(context({ type: "in", bookingId: null }))).toMatchObject({
      cashboxId: ids.sypCash,
      amount: "",
      partyId: "",
      bookingId: null,
    });
  });

  it("keeps a refund's supplier party when the type changes to receipt, clearing its name", () => {
    const refund = { ...initialVoucherValues(context({ type: "refund" })), partyType: "supplier" as const };
    expect(valuesForType(refund, context({ type: "in" }))).toMatchObject({
      type: "in",
      partyType: "supplier",
      partyId: "",
      partyName: "",
    });
    expect(valuesForType(refund, context({ type: "expense" }))).toMatchObject({ partyType: "expense" });
  });
});

describe("the voucher the form sends", () => {
  const values = initialVoucherValues(context({ type: "in", bookingId: null }));

  it("counts empty amount and rate as 0, so the rules answer them", () => {
    const parsed = VoucherInput.safeParse(
      voucherInputOf({ ...values, partyName: "زبون" }, sypCash, ids.voucher),
    );
    expect(parsed.success).toBe(false);
    expect(parsed.error?.issues.map((i) => [i.path.join("."), i.message])).toEqual([
      ["amount", "المبلغ لازم يكون أكبر من صفر"],
    ]);
    const noRate = VoucherInput.safeParse(
      voucherInputOf({ ...values, amount: "10", rate: "", partyName: "زبون" }, sypCash, ids.voucher),
    );
    expect(noRate.error?.issues[0].message).toBe("سعر الصرف لازم يكون أكبر من صفر");
  });

  it("takes the rate 1 in dollars, trims names and leaves out empty ones", () => {
    const input = voucherInputOf(
      { ...values, cashboxId: ids.usdCash, amount: "25.5", rate: "", partyName: "  زبون  ", note: "   " },
      usdCash,
      ids.voucher,
    );
    expect(VoucherInput.parse(input)).toEqual({
      id: ids.voucher,
      type: "in",
      amount: 25.5,
      currency: "USD",
      rateToBase: 1,
      cashboxId: ids.usdCash,
      partyType: "traveler",
      partyName: "زبون",
      date: "2026-12-16",
    });
  });
});

describe("transfers", () => {
  const values = (overrides: Partial<TransferValues>): TransferValues => ({
    fromCashboxId: ids.usdCash,
    toCashboxId: ids.sypCash,
    amount: "100",
    toAmount: "1250000",
    rate: "",
    date: "2026-12-16",
    note: " ",
    ...overrides,
  });

  it("sends dollars to pounds without a rate, and the sent amount twice within one currency", () => {
    expect(prepareTransfer(values({}), usdCash, sypCash)).toEqual({
      ok: true,
      input: {
        fromCashboxId: ids.usdCash,
        toCashboxId: ids.sypCash,
        amount: 100,
        toAmount: 1250000,
        date: "2026-12-16",
      },
    });
    const same = prepareTransfer(values({ toCashboxId: ids.usdBank, toAmount: "" }), usdCash, usdBank);
    expect(same.ok && same.input.toAmount).toBe(100);
  });

  it.each([
    [
      "a cross exchange without the source rate",
      values({ fromCashboxId: ids.sypCash, toCashboxId: ids.eurCash }),
      sypCash,
      eurCash,
      "أدخل سعر SYP مقابل USD",
    ],
    ["one cashbox twice", values({ toCashboxId: ids.usdCash }), usdCash, usdCash, "اختر صندوقين مختلفين"],
    ["an empty amount", values({ amount: "" }), usdCash, sypCash, "المبلغ لازم يكون أكبر من صفر"],
    ["no source", values({ fromCashboxId: "" }), undefined, sypCash, "اختر الصندوق"],
  ])("refuses %s", (_, v, from, to, message) => {
    expect(prepareTransfer(v, from, to)).toEqual({ ok: false, message });
  });

  it("passes the source rate of a cross exchange", () => {
    const result = prepareTransfer(
      values({
        fromCashboxId: ids.sypCash,
        toCashboxId: ids.eurCash,
        amount: "1300000",
        toAmount: "90",
        rate: "13000",
      }),
      sypCash,
      eurCash,
    );
    expect(result.ok && result.input.rateToBase).toBe(13000);
  });

  it.each([
    ["100", "1250000", "سعر الصرافة: 1 USD = 12,500 SYP"],
    ["3", "1", "سعر الصرافة: 1 USD = 0.333333 SYP"],
    ["100", "", null],
    ["0", "5", null],
  ])("hints the exchange rate of %s against %s", (sent, received, hint) => {
    expect(exchangeHint("USD", "SYP", sent, received)).toBe(hint);
  });
});

describe("daily closing", () => {
  const preview = {
    cashboxId: ids.usdCash,
    date: "2026-12-10",
    expected: 1000.5,
    closedUntil: null,
    closing: null,
  };

  it.each([
    ["no closing yet", preview, "open"],
    ["after the last closing", { ...preview, closedUntil: "2026-12-09" }, "open"],
    ["on or before the last closing", { ...preview, closedUntil: "2026-12-10" }, "closed-until"],
    [
      "its own closing",
      {
        ...preview,
        closedUntil: "2026-12-12",
        closing: {
          id: "c",
          cashboxId: ids.usdCash,
          date: "2026-12-10",
          expected: 1,
          counted: 1,
          difference: 0,
          note: null,
          closedBy: null,
          createdAt: "",
          version: 1,
        },
      },
      "closed",
    ],
  ])("a date with %s is %s", (_, p, state) => {
    expect(closingRowState(p, "2026-12-10")).toBe(state);
  });

  it.each([
    [0, { kind: "match" }],
    [2.25, { kind: "surplus", amount: 2.25 }],
    [-0.5, { kind: "shortage", amount: 0.5 }],
  ])("shows a difference of %s", (difference, view) => {
    expect(differenceView(difference)).toEqual(view);
  });

  it("sends a count of 0 but not an empty or negative one", () => {
    expect(
      prepareClosing(ids.usdCash, "2026-12-10", "0", " عد ", "60000000-0000-4000-8000-000000000001"),
    ).toEqual({
      id: "60000000-0000-4000-8000-000000000001",
      cashboxId: ids.usdCash,
      date: "2026-12-10",
      counted: 0,
      note: "عد",
    });
    expect(
      prepareClosing(ids.usdCash, "2026-12-10", "", "", "60000000-0000-4000-8000-000000000001"),
    ).toBeNull();
    expect(
      prepareClosing(ids.usdCash, "2026-12-10", "-1", "", "60000000-0000-4000-8000-000000000001"),
    ).toBeNull();
  });
});

describe("small rules", () => {
  const office = (code: string, isActive: boolean): Currency => ({
    id: code,
    code,
    name: code,
    symbol: code,
    decimals: 2,
    isActive,
    version: 1,
    updatedAt: "",
  });

  it("makes a cashbox currency an active office currency the one way it needs", () => {
    const list = [office("USD", true), office("EUR", false)];
    expect(currencyStep("USD", list)).toEqual({ kind: "ready" });
    expect(currencyStep("EUR", list)).toEqual({ kind: "activate", code: "EUR" });
    expect(currencyStep("KWD", list)).toEqual({
      kind: "create",
      input: { code: "KWD", name: "دينار كويتي", symbol: "د.ك", decimals: 3, isActive: true },
    });
  });

  it("reads the type of a link and counts pages of 25", () => {
    expect(["out", "expense", "refund", "transfer", "x", null].map(voucherTypeOf)).toEqual([
      "out",
      "expense",
      "refund",
      "in",
      "in",
      "in",
    ]);
    expect([0, 25, 26].map((total) => pageCount(total))).toEqual([1, 1, 2]);
  });
});
