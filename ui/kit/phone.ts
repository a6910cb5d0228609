// Splitting a stored phone number into country and local part, and composing it back.

import { DEFAULT_COUNTRY } from "../shared/countries";

export interface DialCountry {
  iso: string;
  dial: string;
  /** The national trunk prefix ("0", "8", "06"…); "" where the number is dialled whole. */
  trunk?: string;
}

export interface PhoneParts {
  iso: string;
  local: string;
}

const digitsOf = (text: string) => text.replace(/\D/g, "");

/** Longest calling code first, so +1268… is Antigua and not the plain 1; ties keep table order. */
function byLongestDial<T extends DialCountry>(countries: readonly T[]): T[] {
  return [...countries].sort((a, b) => b.dial.length - a.dial.length);
}

export function splitPhone(stored: string, countries: readonly DialCountry[]): PhoneParts {
  const text = stored.trim();
  if (!text.startsWith("+")) return { iso: DEFAULT_COUNTRY, local: text };
  const digits = digitsOf(text.slice(1));
  const country = byLongestDial(countries).find((c) => c.dial && digits.startsWith(c.dial));
  if (!country) return { iso: DEFAULT_COUNTRY, local: text };
  const rest = digits.slice(country.dial.length);
  return { iso: country.iso, local: country.iso === DEFAULT_COUNTRY ? `0${rest}` : rest };
}

export function composePhone(iso: string, local: string, countries: readonly DialCountry[]): string {
  const digits = digitsOf(local);
  if (!digits) return "";
  if (iso === DEFAULT_COUNTRY) return digits.startsWith("0") ? digits : `0${digits}`;
  const country = countries.find((c) => c.iso === iso);
  // Only a trunk prefix goes: in Italy, for one, the leading 0 belongs to the number.
  const trunk = country?.trunk ?? "";
  const national = trunk && digits.startsWith(trunk) ? digits.slice(trunk.length) : digits;
  return `+${country?.dial ?? ""}${national}`;
}

/** The two regional-indicator symbols of an ISO alpha-2 code. */
export function flagOf(iso: string): string {
  return [...iso.toUpperCase()]
    .map((letter) => String.fromCodePoint(0x1f1e6 + letter.charCodeAt(0) - 65))
    .join("");
}
