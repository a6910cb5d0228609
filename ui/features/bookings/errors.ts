import { FeatureError } from "../../core/feature";

export const BOOKING_NOT_FOUND = "الحجز غير موجود";
export const NOT_EDITABLE = "الحجز ما بينعدّل بعد تأكيده";
export const TRANSITION_REFUSED = "ما بينتقل الحجز لهالمرحلة";

/** A refused booking or service-type operation, with the messages that belong beside fields. */
export class BookingError extends FeatureError {
  override readonly name = "BookingError";
}
