import { describe, expect, it } from "vitest";
import { conversionsToday, convertToday, todayRatesFrom } from "./today";

const today = todayRatesFrom("2026-10-01", [
  { currency: "SYP", rateToBase: 12000, date: "2026-10-01" },
  { currency: "TRY", rateToBase: null, date: null },
  { currency: "EUR", rateToBase: 0.9, date: "2026-09-01" },
  { currency: "GBP", rateToBase: 0, date: "2026-09-01" },
]);

describe("today's rates", () => {
  it("keeps the dollar first and only known, non-zero rates", () => {
    expect(today.rates).toEqual({ USD: 1, SYP: 12000, EUR: 0.9 });
    expect(Object.keys(today.rates)).toEqual(["USD", "SYP", "EUR"]);
  });

  it("converts through the dollar and gives nothing without both rates", () => {
    expect(convertToday(today, 100, "USD", "SYP")).toBe(1200000);
    expect(convertToday(today, 1200000, "SYP", "EUR")).toBeCloseTo(90, 10);
    expect(convertToday(today, 100, "USD", "TRY")).toBeUndefined();
    expect(convertToday(null, 100, "USD", "SYP")).toBeUndefined();
  });

  it("lists every other currency in the map's order, never the source itself", () => {
    expect(conversionsToday(today, 10, "USD").map((c) => c.code)).toEqual(["SYP", "EUR"]);
    expect(conversionsToday(today, 10, "TRY")).toEqual([]);
    expect(conversionsToday(today, Number.NaN, "USD")).toEqual([]);
    expect(conversionsToday(undefined, 10, "USD")).toEqual([]);
  });
});
