// Locale-aware ordering of names, labels and booking numbers (Arabic collation, as the server's ICU).
const collator = new Intl.Collator("ar");

export function compareText(a: string, b: string): number {
  return collator.compare(a, b);
}
