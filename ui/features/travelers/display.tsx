import { COUNTRIES, EXTRA_NATIONALITIES } from "../../shared/countries";
import { ageOn, mrzLines, passportExpiryState } from "../../shared/travelers";
import { Chip, flagOf } from "../../kit";
import type { Traveler } from "./types";

export function ExpiryChip({ expiry }: { expiry: string }) {
  const state = passportExpiryState(expiry);
  if (state === "soon") return <Chip tone="warn">قريب الانتهاء</Chip>;
  if (state === "expired") return <Chip tone="bad">الجواز منتهي</Chip>;
  return null;
}

export const DuplicateChip = () => <Chip tone="warn">مكرر</Chip>;

const dateFormat = new Intl.DateTimeFormat("ar-SY-u-nu-latn", { dateStyle: "medium" });

/** A calendar date for reading; built from its parts so no time zone can move it. */
export function formatDate(date: string | null): string {
  const match = date ? /^(\d{4})-(\d{2})-(\d{2})$/.exec(date) : null;
  if (!match) return date || "—";
  return dateFormat.format(new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
}

export function age(birthDate: string): number | null {
  return /^\d{4}-\d{2}-\d{2}$/.test(birthDate) ? ageOn(birthDate) : null;
}

/** Flag, nationality word and code, as the nationality input shows them. */
export function nationalityLabel(code: string): string {
  const country = COUNTRIES.find((c) => c.iso3 === code);
  if (country) return `${flagOf(country.iso)} ${country.nationality} (${code})`;
  const extra = EXTRA_NATIONALITIES.find((n) => n.iso3 === code);
  return extra ? `${extra.nationality} (${code})` : code;
}

export function MrzPreview({ traveler }: { traveler: Traveler }) {
  const lines = mrzLines(traveler);
  return (
    <figure className="mrz-figure">
      <pre className="mrz" aria-label="شريط MRZ توضيحي">
        {lines.join("\n")}
      </pre>
      <figcaption className="note">
        شريط MRZ توضيحي، مبني من بيانات الملف (الاسم مكتوب بحروف لاتينية تقريبية)
      </figcaption>
    </figure>
  );
}
