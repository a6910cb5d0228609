const MARKS = /[\u064B-\u0652\u0640]/g;

/** The matching form of Arabic text: no short vowels or elongation, one alef, ه for ة, ي for ى. */
export function normalizeArabicName(text: string): string {
  return text
    .replace(MARKS, "")
    .replace(/[أإآٱ]/g, "ا")
    .replace(/ة/g, "ه")
    .replace(/ى/g, "ي")
    .toLowerCase()
    .trim();
}
