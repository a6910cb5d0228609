// What other features use: the repository, its keys and the status display.
export { bookingRepository } from "./repository";
export { bookingKeys } from "./keys";
export { BookingError } from "./errors";
export { StatusChip } from "./display";
export type { Booking, BookingFilter, BookingPage, BookingRepository, ServiceType } from "./types";
