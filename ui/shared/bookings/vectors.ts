import type { VectorFunctions, VectorSchemas } from "../vectors";
import { expectedProfit, remainingToPay } from "./bookings";
import {
  BookingInput,
  BookingQuery,
  CancelBookingInput,
  ChangeStatusInput,
  ServiceTypeInput,
  UpdateBookingInput,
  UpdateServiceTypeInput,
} from "./schemas";
import { canCancel, canEdit, canTransition, initialStatus, needsAllDocs } from "./workflow";

// Entry points of this module that the shared test vectors call.
export const functions: VectorFunctions = {
  canTransition,
  canEdit,
  canCancel,
  initialStatus,
  needsAllDocs,
  expectedProfit,
  remainingToPay,
};
export const schemas: VectorSchemas = {
  BookingInput: () => BookingInput,
  UpdateBookingInput: () => UpdateBookingInput,
  BookingQuery: () => BookingQuery,
  ChangeStatusInput: () => ChangeStatusInput,
  CancelBookingInput: () => CancelBookingInput,
  ServiceTypeInput: () => ServiceTypeInput,
  UpdateServiceTypeInput: () => UpdateServiceTypeInput,
};
