import type { BookingFilter } from "./types";

/** Every cached booking read lives under `bookingKeys.all`. */
export const bookingKeys = {
  all: ["bookings"] as const,
  list: (filter: BookingFilter, page: number) => ["bookings", "list", filter, page] as const,
  one: (id: string) => ["bookings", "one", id] as const,
  serviceTypes: () => ["bookings", "service-types"] as const,
};

export const SERVICE_TYPES_FRESH_MS = 60_000;
