/** Every cached documents read lives under `documentKeys.all`. */
export const documentKeys = {
  all: ["documents"] as const,
  types: () => ["documents", "types"] as const,
  /** The settings page reads the office's types from the server, where they are changed. */
  officeTypes: () => ["documents", "types", "office"] as const,
  traveler: (travelerId: string) => ["documents", "traveler", travelerId] as const,
};

export const TYPES_FRESH_MS = 60_000;
export const TRAVELER_DOCUMENTS_REFRESH_MS = 30_000;
