import table from "./data/countries.json";
import trunks from "./data/trunk-prefixes.json";

export interface Country {
  /** ISO 3166-1 alpha-2 (Kosovo XK). */
  iso: string;
  /** The three-letter code written in passports (Kosovo RKS). */
  iso3: string;
  /** Arabic country name. */
  name: string;
  /** Arabic nationality adjective, feminine form. */
  nationality: string;
  /** International calling code, digits without "+". */
  dial: string;
  /** The national trunk prefix, dropped when the number is dialled from abroad; "" where there is none. */
  trunk: string;
}

/** A nationality without a country: no flag, no calling code. */
export interface ExtraNationality {
  iso3: string;
  nationality: string;
}

/** 198 countries: the 38 of the priority group first, then the rest by English short name. */
export const COUNTRIES: readonly Country[] = table.countries.map((country) => ({
  ...country,
  trunk: (trunks.prefixes as Record<string, string>)[country.iso] ?? "",
}));

/** Offered by the nationality input after the countries. */
export const EXTRA_NATIONALITIES: readonly ExtraNationality[] = table.extraNationalities;

export const DEFAULT_COUNTRY = "SY";

export function countryByIso(iso: string): Country | undefined {
  return COUNTRIES.find((country) => country.iso === iso);
}

export function countryByIso3(iso3: string): Country | undefined {
  return COUNTRIES.find((country) => country.iso3 === iso3);
}
