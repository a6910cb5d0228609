import { FeatureError } from "../../core/feature";

export const PASSPORT_TAKEN = "رقم الجواز مسجّل لمسافر آخر بالمكتب";
export const TRAVELER_NOT_FOUND = "المسافر غير موجود";

/** A refused traveller write; a conflict is always about the passport number. */
export class TravelerError extends FeatureError {
  override readonly name = "TravelerError";
  static override conflictField = "passportNo";
}

export const passportTaken = () => new TravelerError(PASSPORT_TAKEN, { passportNo: PASSPORT_TAKEN });
