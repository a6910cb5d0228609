import { ApiError, NetworkError } from "../../core/api";
import { NETWORK_ERROR_TEXT, UNEXPECTED_ERROR_TEXT } from "../../core/api/errors";
import type { FieldErrors } from "../../shared/validation";

export const PASSPORT_TAKEN = "رقم الجواز مسجّل لمسافر آخر بالمكتب";
export const TRAVELER_NOT_FOUND = "المسافر غير موجود";

/** A refused traveller write: one message, and the messages that belong beside form fields. */
export class TravelerError extends Error {
  override readonly name = "TravelerError";
  constructor(
    message: string,
    readonly fields: FieldErrors = {},
  ) {
    super(message);
  }

  get hasFieldErrors(): boolean {
    return Object.keys(this.fields).length > 0;
  }
}

export const passportTaken = () => new TravelerError(PASSPORT_TAKEN, { passportNo: PASSPORT_TAKEN });

/** A server refusal of a write in the repository's terms; other failures pass through unchanged. */
export function fromServerError(error: unknown): unknown {
  if (!(error instanceof ApiError)) return error;
  const { message, details } = error.body;
  if (error.status === 409) return new TravelerError(message, { passportNo: message });
  if (details && details.length > 0) {
    const fields: FieldErrors = {};
    for (const detail of details) fields[detail.path] ??= detail.message;
    return new TravelerError(message, fields);
  }
  return new TravelerError(message);
}

/** What the traveller screens tell the user about a failure. */
export function travelerErrorText(error: unknown): string {
  if (error instanceof TravelerError || error instanceof ApiError) return error.message;
  if (error instanceof NetworkError) return NETWORK_ERROR_TEXT;
  if (error instanceof Error && error.message) return `${UNEXPECTED_ERROR_TEXT}: ${error.message}`;
  return UNEXPECTED_ERROR_TEXT;
}
