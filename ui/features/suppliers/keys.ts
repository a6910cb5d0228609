import type { SupplierFilter } from "./types";

/** Every cached supplier read lives under `supplierKeys.all`. */
export const supplierKeys = {
  all: ["suppliers"] as const,
  list: (filter: SupplierFilter, page: number) => ["suppliers", "list", filter, page] as const,
  one: (id: string) => ["suppliers", "one", id] as const,
  options: () => ["suppliers", "options"] as const,
};

export const OPTIONS_FRESH_MS = 30_000;
