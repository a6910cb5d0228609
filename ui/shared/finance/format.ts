import { currencyByCode, type CurrencyCode } from "./currencies";

// Digits of |value| in shortest round-trip form: "digits" without leading zeros and "point", the number of
// digits before the decimal point (may be negative or exceed the digit count).
function decimalDigits(value: number): { digits: string; point: number } {
  const [mantissa, exponent = "0"] = Math.abs(value).toExponential().split("e");
  const digits = mantissa.replace(".", "");
  return { digits, point: Number(exponent) + 1 };
}

function groupThousands(integer: string): string {
  return integer.replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

// Rounds half away from zero on the shortest decimal form, as number formatting does: 1.005 keeps two
// decimals as 1.01 even though its binary value lies just below the half.
export function formatDecimal(value: number, maxFractionDigits: number): string {
  if (Number.isNaN(value)) return "NaN";
  if (!Number.isFinite(value)) return value < 0 ? "-∞" : "∞";
  if (value === 0) return "0";
  const { digits, point } = decimalDigits(value);
  // units: |value| in steps of 10^-maxFractionDigits, truncated, then rounded on the first dropped digit.
  const keep = point + maxFractionDigits;
  if (keep < 0) return "0";
  let units = BigInt(`0${digits.slice(0, keep).padEnd(keep, "0")}`);
  if (keep < digits.length && digits.charCodeAt(keep) >= 53) units += 1n;
  if (units === 0n) return "0";
  const text = units.toString().padStart(maxFractionDigits + 1, "0");
  const integer = text.slice(0, text.length - maxFractionDigits);
  const fraction = text.slice(text.length - maxFractionDigits).replace(/0+$/, "");
  return `${value < 0 ? "-" : ""}${groupThousands(integer)}${fraction ? `.${fraction}` : ""}`;
}

export function formatAmount(amount: number, code: CurrencyCode): string {
  return formatDecimal(amount, currencyByCode(code)?.decimals ?? 2);
}
