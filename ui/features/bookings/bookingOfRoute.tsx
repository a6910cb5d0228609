import type { ReactNode } from "react";
import { Link, useParams } from "react-router";
import { ReadFailure } from "../../core/feature";
import { EmptyState, buttonClass } from "../../kit";
import { BOOKING_NOT_FOUND } from "./errors";
import { useBooking } from "./queries";
import type { Booking } from "./types";

/** The booking of the address, or what stands in its place while it loads, fails or is missing. */
export function useBookingOfRoute(): { booking: Booking } | { placeholder: ReactNode } {
  const { id = "" } = useParams();
  const booking = useBooking(id);
  if (booking.isPending) return { placeholder: <EmptyState title="جارٍ التحميل…" /> };
  if (booking.isError)
    return {
      placeholder: <ReadFailure title="تعذّر تحميل الحجز" error={booking.error} onRetry={booking.refetch} />,
    };
  if (!booking.data)
    return {
      placeholder: (
        <EmptyState
          title={BOOKING_NOT_FOUND}
          action={
            <Link className={buttonClass()} to="/bookings">
              الحجوزات
            </Link>
          }
        />
      ),
    };
  return { booking: booking.data };
}
