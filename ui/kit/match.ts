/** The comparable form of Arabic search text: alef forms, taa marbuta and alef maqsura folded. */
export function normalizeForMatch(text: string): string {
  return text.trim().toLowerCase().replace(/[أإآ]/g, "ا").replace(/ة/g, "ه").replace(/ى/g, "ي");
}

export interface SearchOption {
  value: string;
  label: string;
  keywords?: string;
  hint?: string;
}

export function filterOptions<T extends SearchOption>(options: readonly T[], search: string): T[] {
  const wanted = normalizeForMatch(search);
  if (!wanted) return [...options];
  return options.filter((option) =>
    normalizeForMatch(`${option.label} ${option.keywords ?? ""}`).includes(wanted),
  );
}
