import type { VectorFunctions, VectorSchemas } from "../vectors";
import { ageOn, passportExpiryState } from "./dates";
import { mrzLines, toMrzLatin } from "./mrz";
import { normalizeArabicName } from "./names";
import { MergeTravelerInput, TravelerQuery, travelerInputOn, updateTravelerInputOn } from "./schemas";

// Entry points of this module that the shared test vectors call.
export const functions: VectorFunctions = {
  ageOn,
  passportExpiryState,
  normalizeArabicName,
  toMrzLatin,
  mrzLines,
};
export const schemas: VectorSchemas = {
  TravelerInput: (today) => travelerInputOn(today),
  UpdateTravelerInput: (today) => updateTravelerInputOn(today),
  MergeTravelerInput: () => MergeTravelerInput,
  TravelerQuery: () => TravelerQuery,
};
