/** Every cached traveller read lives under `travelerKeys.all`. */
export const travelerKeys = {
  all: ["travelers"] as const,
  search: (q: string, page: number) => ["travelers", "search", q, page] as const,
  one: (id: string) => ["travelers", "one", id] as const,
  summary: (id: string) => ["travelers", "summary", id] as const,
  duplicates: () => ["travelers", "duplicates"] as const,
  picker: (q: string) => ["travelers", "picker", q] as const,
};

/**
 * Every read a removal can change except the full records: the removed one's page would re-read it (a
 * failed request) just before leaving, and no other record changes; the kept record of a merge is read
 * afresh when its page opens.
 */
export const keysChangedByRemoval = [
  ["travelers", "search"],
  ["travelers", "summary"],
  ["travelers", "duplicates"],
  ["travelers", "picker"],
] as const;

export const SUMMARY_FRESH_MS = 60_000;
