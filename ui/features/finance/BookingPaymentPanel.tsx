import type { ReactNode } from "react";
import { Link } from "react-router";
import { Panel } from "../../kit";
import { MoneyAmount } from "./money";
import { useBookingPayment } from "./queries";

const money = (amount: number | null, currency: string | null) =>
  amount == null || !currency ? "—" : <MoneyAmount amount={amount} currency={currency} />;

function Item({ label, children, tone }: { label: string; children: ReactNode; tone?: string }) {
  return (
    <span className={tone}>
      {label}: {children}
    </span>
  );
}

/** One booking's money position, shown once loaded. */
export function BookingPaymentPanel({ bookingId }: { bookingId: string }) {
  const { data } = useBookingPayment(bookingId);
  if (!data) return null;
  return (
    <Panel title="الحجز">
      <div className="booking-payment">
        <Link to={`/bookings/${encodeURIComponent(bookingId)}`}>فتح الحجز</Link>
        {data.travelerName && <Item label="العميل">{data.travelerName}</Item>}
        <Item label="السعر">{money(data.sale, data.currency)}</Item>
        <Item label="المدفوع" tone="income">
          {money(data.paid, data.currency)}
        </Item>
        <Item label="المتبقي" tone="expense">
          {money(data.remaining, data.currency)}
        </Item>
        {data.supplierName && <Item label="المورد">{data.supplierName}</Item>}
        <Item label="المدفوع للمورد">{money(data.paidToSupplier, data.costCurrency)}</Item>
        <Link to="/finance">إغلاق</Link>
      </div>
    </Panel>
  );
}
