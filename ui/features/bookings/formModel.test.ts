import { describe, expect, it } from "vitest";
import type { TodayRates } from "../../shared/finance";
import { editPatch, formInput, initialValues, profitNote, validate, type FormValues } from "./formModel";
import { supplierId, travelers, types } from "./testing";
import type { Booking } from "./types";

const values = (overrides: Partial<FormValues> = {}): FormValues => ({
  ...initialValues(null, travelers.sami),
  serviceTypeId: types.flight,
  travelDate: "2026-03-01",
  saleAmount: "100",
  costAmount: "80",
  ...overrides,
});

const errorsOf = (v: FormValues, viewCost = true) => {
  const checked = validate(formInput(v, viewCost, null));
  return "errors" in checked ? checked.errors : {};
};

describe("form validation", () => {
  it.each([
    [{ saleAmount: "0" }, { saleAmount: "سعر البيع لازم يكون أكبر من صفر" }],
    [{ saleAmount: "12.345" }, { saleAmount: "سعر البيع: خانتين عشريتين بالكثير" }],
    [{ saleAmount: "12.34" }, {}],
    [{ costAmount: "" }, { costAmount: "التكلفة لازم يكون رقماً" }],
    [{ costAmount: "0" }, {}],
    [{ serviceTypeId: "" }, { serviceTypeId: "اختر نوع الخدمة" }],
    [{ travelDate: "" }, { travelDate: "اختر تاريخ السفر" }],
    [{ travelerIds: [] }, { travelerIds: "اختر مسافراً واحداً على الأقل" }],
  ] as [Partial<FormValues>, Record<string, string>][])("%o gives %o", (overrides, expected) => {
    expect(errorsOf(values(overrides))).toEqual(expected);
  });

  it("gives a user without the cost right a cost of 0 in the sale currency, whatever the hidden fields hold", () => {
    const checked = validate(
      formInput(values({ costAmount: "", saleCurrency: "EUR", costCurrency: "USD" }), false, null),
    );
    expect(checked).toMatchObject({ input: { costAmount: 0, costCurrency: "EUR", saleCurrency: "EUR" } });
  });

  it("keeps only the non-blank details and a chosen supplier", () => {
    const input = formInput(values({ origin: " ", destination: "إسطنبول", supplierId }), true, null);
    expect(input).toMatchObject({ details: { destination: "إسطنبول" }, supplierId });
    expect(formInput(values(), true, null)).toMatchObject({ details: {}, supplierId: null });
  });
});

describe("edit patch", () => {
  const stored: Booking = {
    id: "b1",
    tenantId: "t",
    version: 3,
    updatedAt: "2026-01-01T00:00:00.000Z",
    deletedAt: null,
    serviceTypeId: types.flight,
    supplierId: null,
    travelerIds: [travelers.sami],
    travelDate: "2026-03-01",
    details: { destination: "إسطنبول" },
    saleAmount: 100,
    saleCurrency: "USD",
    // A user without the cost right holds no cost on his device.
    costAmount: null,
    costCurrency: null,
    number: "B-2026-0001",
    status: "processing",
    cancelReason: null,
    cancelledAt: null,
    refundToCustomer: null,
    supplierPenalty: null,
    createdBy: null,
    createdAt: "2026-01-01T00:00:00.000Z",
  };

  const patchOf = (overrides: Partial<FormValues>, viewCost: boolean) => {
    const checked = validate(formInput({ ...initialValues(stored), ...overrides }, viewCost, stored));
    if (!("input" in checked)) throw new Error(JSON.stringify(checked.errors));
    return editPatch(checked.input, stored, viewCost);
  };

  it("is empty for an unchanged form and never carries a hidden cost", () => {
    expect(patchOf({}, false)).toEqual({});
    expect(patchOf({ saleAmount: "150" }, false)).toEqual({ saleAmount: 150 });
    expect(patchOf({ costAmount: "70" }, true)).toEqual({ costAmount: 70, costCurrency: "USD" });
  });
});

describe("profit note", () => {
  const rates: TodayRates = { base: "USD", date: "2026-02-01", rates: { USD: 1, SYP: 10000 } };

  it.each([
    [{}, null, "الربح المتوقع: 20 🇺🇸 دولار"],
    [
      { costCurrency: "SYP", costAmount: "800000" },
      null,
      "الربح بيتحسب بسعر الصرف بالتقارير (العملتين مختلفتين).",
    ],
    [
      { costCurrency: "SYP", costAmount: "800000" },
      rates,
      "الربح المتوقع بسعر اليوم ≈ 20 🇺🇸 دولار (التقارير بتحسبه بسعر يوم الحجز).",
    ],
    [{ costAmount: "" }, rates, null],
    [{ costCurrency: "SYP", saleAmount: "" }, rates, null],
  ] as [Partial<FormValues>, TodayRates | null, string | null][])("%o with %o", (overrides, today, note) => {
    expect(profitNote(values(overrides), today)).toBe(note);
  });
});
