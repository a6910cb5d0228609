import { describe, expect, it } from "vitest";
import { formatDecimal } from "./format";

// formatDecimal is written out digit by digit so that the server can do the same; it must agree with the
// platform's number formatting on every value.
describe("formatDecimal agrees with Intl.NumberFormat en-US", () => {
  const values = [
    1.005, 1.045, 2.675, 999.995, 1e21, 1.5e300, 1.23e-8, -0.001, -1.005, 5e-324, 0.125, 10.075,
  ];
  let seed = 7;
  for (let i = 0; i < 3000; i++) {
    seed = (seed * 48271) % 2147483647;
    values.push((seed / 2147483647 - 0.5) * 10 ** ((i % 14) - 4));
    values.push(Math.round(seed / 1000) / 1000 + 0.0005);
  }
  it.each([0, 2, 3])("with at most %i decimals", (digits) => {
    const intl = new Intl.NumberFormat("en-US", { maximumFractionDigits: digits, signDisplay: "negative" });
    for (const value of values) expect(formatDecimal(value, digits), String(value)).toBe(intl.format(value));
  });
});
