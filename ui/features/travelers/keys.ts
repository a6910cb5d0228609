/** Every cached traveller read lives under `travelerKeys.all`. */
export const travelerKeys = {
  all: ["travelers"] as const,
  search: (q: string, page: number) => ["travelers", "search", q, page] as const,
  one: (id: string) => ["travelers", "one", id] as const,
  summary: (id: string) => ["travelers", "summary", id] as const,
  duplicates: () => ["travelers", "duplicates"] as const,
  picker: (q: string) => ["travelers", "picker", q] as const,
};

export const SUMMARY_FRESH_MS = 60_000;
