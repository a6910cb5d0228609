import {
  BOOKING_STATUS_LABELS,
  DOCUMENT_KEY_LABELS,
  remainingToPay,
  type Booking,
  type BookingStatus,
} from "../../shared/bookings";
import { Chip } from "../../kit";
import { MoneyAmount } from "../finance";

export const statusLabel = (status: BookingStatus) => BOOKING_STATUS_LABELS[status]?.label ?? status;

export function StatusChip({ status }: { status: BookingStatus }) {
  const shown = BOOKING_STATUS_LABELS[status];
  return <Chip tone={shown?.tone ?? "neutral"}>{shown?.label ?? status}</Chip>;
}

export const documentLabel = (key: string) =>
  Object.hasOwn(DOCUMENT_KEY_LABELS, key) ? DOCUMENT_KEY_LABELS[key] : key;

/** A red chip per required document the traveller lacks. */
export function MissingChips({ keys }: { keys: readonly string[] }) {
  return (
    <span className="booking-chips">
      {keys.map((key) => (
        <Chip key={key} tone="bad">
          {documentLabel(key)}
        </Chip>
      ))}
    </span>
  );
}

/** How much of the sale is paid: a thin bar and what remains. */
export function PaidBar({ booking, paid }: { booking: Booking; paid: number }) {
  const sale = booking.saleAmount;
  const percent = sale > 0 ? Math.min(100, (paid / sale) * 100) : 0;
  const remaining = remainingToPay(sale, paid);
  return (
    <div className="paid-bar">
      <div className="paid-bar__track" aria-hidden="true">
        <div className="paid-bar__fill" style={{ width: `${percent}%` }} />
      </div>
      <span className="paid-bar__text">
        {booking.status === "cancelled" ? (
          "ملغى"
        ) : remaining > 0 ? (
          <>
            متبقي <MoneyAmount amount={remaining} currency={booking.saleCurrency} />
          </>
        ) : (
          "مدفوع بالكامل"
        )}
      </span>
    </div>
  );
}

export const BookingNumber = ({ number, missing }: { number: string | null; missing: string }) => (
  <span className={number ? "mono" : undefined}>{number ?? missing}</span>
);
