export * from "./bookings";
export * from "./schemas";
export * from "./workflow";
