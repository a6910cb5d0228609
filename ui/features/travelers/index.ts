// What other features use: the repository, the cached reads and the picker.
export { travelerRepository } from "./repository";
export { travelerKeys } from "./keys";
export { useTravelerSummary } from "./queries";
export { TravelerPicker } from "./TravelerPicker";
export { TravelerError } from "./errors";
export type { Traveler, TravelerPage, TravelerRepository, TravelerSummary } from "./types";
