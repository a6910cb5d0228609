import { isIsoDate } from "../validation";

const LATIN: Readonly<Record<string, string>> = {
  ا: "A",
  أ: "A",
  إ: "I",
  آ: "A",
  ء: "",
  ؤ: "O",
  ئ: "E",
  ب: "B",
  ت: "T",
  ث: "TH",
  ج: "J",
  ح: "H",
  خ: "KH",
  د: "D",
  ذ: "TH",
  ر: "R",
  ز: "Z",
  س: "S",
  ش: "SH",
  ص: "S",
  ض: "D",
  ط: "T",
  ظ: "Z",
  ع: "A",
  غ: "GH",
  ف: "F",
  ق: "Q",
  ك: "K",
  ل: "L",
  م: "M",
  ن: "N",
  ه: "H",
  ة: "A",
  و: "W",
  ي: "Y",
  ى: "A",
};

/** Approximate Latin form of a name for the machine-readable strip: A–Z words joined with "<". */
export function toMrzLatin(name: string): string {
  return [...name]
    .map((char) => LATIN[char] ?? char)
    .join("")
    .toUpperCase()
    .normalize("NFD")
    .replace(/[^A-Z\s]/g, "")
    .trim()
    .replace(/\s+/g, "<");
}

/** A record's code or number in the strip's alphabet: Latin letters upper-cased, digits, "<" for anything else. */
function mrzText(text: string): string {
  return [...text]
    .map((char) => (/^[A-Z0-9]$/.test(char) ? char : /^[a-z]$/.test(char) ? char.toUpperCase() : "<"))
    .join("");
}

function pad(text: string, length: number): string {
  return text.padEnd(length, "<").slice(0, length);
}

/** ICAO 9303 check digit: weights 7, 3, 1; digits by value, A–Z as 10–35, anything else 0. */
export function mrzCheckDigit(text: string): string {
  const weights = [7, 3, 1];
  let sum = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    const value = code >= 48 && code <= 57 ? code - 48 : code >= 65 && code <= 90 ? code - 55 : 0;
    sum += value * weights[i % 3];
  }
  return String(sum % 10);
}

function mrzDate(date: string): string {
  return isIsoDate(date) ? date.slice(2, 4) + date.slice(5, 7) + date.slice(8, 10) : "<<<<<<";
}

export interface MrzSource {
  fullName: string;
  nationality: string;
  passportNo: string;
  birthDate: string;
  passportExpiry: string;
  nationalId?: string | null;
}

/** The two 44-character lines of an illustrative passport strip built from a traveller's record. */
export function mrzLines(record: MrzSource): [string, string] {
  const names = toMrzLatin(record.fullName).split("<");
  const surname = names.length >= 2 ? names[names.length - 1] : names[0];
  const givenNames = names.length >= 2 ? names.slice(0, -1).join("<") : "";
  const nationality = pad(mrzText(record.nationality), 3);
  const line1 = pad(`P<${nationality}${surname}<<${givenNames}`, 44);

  const number = mrzText(record.passportNo);
  const long = number.length > 9;
  const documentField = long ? `${number.slice(0, 9)}<` : pad(number, 9) + mrzCheckDigit(pad(number, 9));
  const optional = long ? number.slice(9) + mrzCheckDigit(number) : mrzText(record.nationalId ?? "");
  const optionalField = pad(optional, 14);
  const optionalCheck = optional ? mrzCheckDigit(optionalField) : "<";
  const birth = mrzDate(record.birthDate);
  const expiry = mrzDate(record.passportExpiry);
  const birthWithCheck = birth + mrzCheckDigit(birth);
  const expiryWithCheck = expiry + mrzCheckDigit(expiry);
  const composite = mrzCheckDigit(
    documentField + birthWithCheck + expiryWithCheck + optionalField + optionalCheck,
  );
  const line2 = `${documentField}${nationality}${birthWithCheck}<${expiryWithCheck}${optionalField}${optionalCheck}${composite}`;
  return [line1, line2];
}
