import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Link } from "react-router";
import {
  BookingsPermissions,
  NEXT_STATUS,
  canCancel,
  canEdit,
  documentKeyLabels,
  expectedProfit,
  needsAllDocs,
  remainingToPay,
} from "../../shared/bookings";
import { FinancePermissions } from "../../shared/auth";
import { currencyLabel, formatAmount } from "../../shared/finance";
import { useCan } from "../../core/feature";
import { Button, Facts, Panel, buttonClass } from "../../kit";
import { useOnline } from "../../shell/online";
import { MoneyAmount, useBookingPayment } from "../finance";
import { supplierKeys, supplierRepository } from "../suppliers";
import { useTravelerSummary } from "../travelers";
import { CancelBookingDialog } from "./CancelBookingDialog";
import { BookingNumber, MissingChips, PaidBar, StatusChip, statusLabel } from "./display";
import { useBookingOfRoute } from "./bookingOfRoute";
import { useChangeStatus, useMissingByTraveler, useServiceTypes } from "./queries";
import type { Booking } from "./types";
import "./bookings.css";

const money = (amount: number, currency: string) => <MoneyAmount amount={amount} currency={currency} />;

function SupplierLink({ id }: { id: string | null }) {
  const supplier = useQuery({
    queryKey: supplierKeys.one(id ?? ""),
    queryFn: async () => (await supplierRepository()).get(id ?? ""),
    enabled: !!id,
  });
  if (!id) return "بدون مورد";
  if (supplier.isPending) return "…";
  return <Link to={`/suppliers/${id}`}>{supplier.data?.name ?? "—"}</Link>;
}

function TravelerLine({ id, missing }: { id: string; missing: readonly string[] | null }) {
  const summary = useTravelerSummary(id);
  return (
    <li className="booking-traveler">
      <Link to={`/travelers/${id}`}>{summary.data?.fullName ?? "…"}</Link>
      {missing && missing.length > 0 && (
        <>
          <MissingChips keys={missing} />
          <Link to={`/travelers/${id}/documents`}>رفع الأوراق</Link>
        </>
      )}
    </li>
  );
}

/** "ملغى: {reason}. المسترد للعميل {refund} {currency}، وغرامة المورد {penalty}." */
function cancelledLine(booking: Booking, viewCost: boolean): string {
  let line = "ملغى";
  if (booking.cancelReason) line += `: ${booking.cancelReason}`;
  const refund = formatAmount(booking.refundToCustomer ?? 0, booking.saleCurrency);
  line += `. المسترد للعميل ${refund} ${currencyLabel(booking.saleCurrency)}`;
  if (viewCost && booking.supplierPenalty)
    line += `، وغرامة المورد ${formatAmount(booking.supplierPenalty, booking.costCurrency ?? booking.saleCurrency)}`;
  return `${line}.`;
}

function BookingDetails({ booking }: { booking: Booking }) {
  const can = useCan();
  const online = useOnline();
  const viewCost = can(BookingsPermissions.view_cost);
  const types = useServiceTypes();
  const payment = useBookingPayment(booking.id);
  const changeStatus = useChangeStatus();
  const [cancelling, setCancelling] = useState(0);
  const type = types.data?.find((t) => t.id === booking.serviceTypeId);
  const required = type?.requiredDocs ?? [];
  const missing = useMissingByTraveler(booking.travelerIds, required);
  const anyMissing =
    required.length > 0 && (!missing.data || [...missing.data.values()].some((m) => m.length));
  const final = booking.status === "done" || booking.status === "cancelled";
  const next = NEXT_STATUS[booking.status];
  const blocked = next !== undefined && needsAllDocs(next) && anyMissing;
  const paid = payment.data?.paid;
  const profit = expectedProfit(booking);
  const mayPay = can(FinancePermissions.vouchers_create);

  return (
    <div className="page">
      <Link to="/bookings">→ الحجوزات</Link>
      <div className="page-head">
        <h2 className="booking-title">
          {type?.name ?? "حجز"} <BookingNumber number={booking.number} missing="بانتظار الرقم" />{" "}
          <StatusChip status={booking.status} />
        </h2>
        <div className="page-head__actions">
          {can(BookingsPermissions.update) && canEdit(booking.status) && (
            <Link className={buttonClass()} to={`/bookings/${booking.id}/edit`}>
              تعديل
            </Link>
          )}
          {can(BookingsPermissions.change_status) && next && (
            <Button
              variant="primary"
              disabled={blocked || changeStatus.isPending}
              title={blocked ? "أكمل الأوراق الناقصة أولاً" : undefined}
              onClick={() => changeStatus.mutate({ id: booking.id, to: next })}
            >
              ← {statusLabel(next)}
            </Button>
          )}
        </div>
      </div>
      {booking.status === "cancelled" && (
        <p className="booking-warn" role="status">
          {cancelledLine(booking, viewCost)}
        </p>
      )}
      <Panel title="المسافرون">
        <ul className="booking-travelers">
          {booking.travelerIds.map((id) => (
            <TravelerLine
              key={id}
              id={id}
              missing={!final && required.length > 0 ? (missing.data?.get(id) ?? null) : null}
            />
          ))}
        </ul>
        {required.length > 0 && <p className="note">مطلوب لهالخدمة: {documentKeyLabels(required)}</p>}
      </Panel>
      <Panel title="التفاصيل">
        <Facts
          items={[
            ["تاريخ السفر", booking.travelDate],
            ["من", booking.details.origin],
            ["إلى (الوجهة)", booking.details.destination],
            ["المورد", <SupplierLink id={booking.supplierId} />],
            [
              "مرجع المورد",
              booking.details.reference && (
                <span className="mono" dir="ltr">
                  {booking.details.reference}
                </span>
              ),
            ],
            ...(booking.details.notes ? [["ملاحظات", booking.details.notes] as const] : []),
          ]}
        />
      </Panel>
      <Panel title="المال">
        <Facts
          items={[
            ["سعر البيع", money(booking.saleAmount, booking.saleCurrency)],
            ...(viewCost && booking.costAmount !== null && booking.costCurrency
              ? ([
                  ["التكلفة", money(booking.costAmount, booking.costCurrency)],
                  [
                    "الربح المتوقع",
                    profit === null ? "عملتين مختلفتين" : money(profit, booking.saleCurrency),
                  ],
                ] as const)
              : []),
            ["المدفوع", paid === undefined ? null : <PaidBar booking={booking} paid={paid} />],
          ]}
        />
        {!final && mayPay && (
          <div className="booking-actions">
            {paid !== undefined && remainingToPay(booking.saleAmount, paid) > 0 && (
              <Link className={buttonClass("primary")} to={`/finance?booking=${booking.id}&type=in`}>
                قبض
              </Link>
            )}
            {viewCost && booking.supplierId && (
              <Link className={buttonClass()} to={`/finance?booking=${booking.id}&type=out`}>
                دفع للمورد
              </Link>
            )}
          </div>
        )}
      </Panel>
      {can(BookingsPermissions.cancel) && canCancel(booking.status) && (
        <Panel className="booking-danger">
          <Button variant="danger" disabled={!online} onClick={() => setCancelling((n) => n + 1)}>
            إلغاء الحجز
          </Button>
          {!online && <p className="note">الإلغاء بيحتاج اتصال بالخادم (بيسجّل الاسترداد بالمالية)</p>}
        </Panel>
      )}
      {cancelling > 0 && (
        <CancelBookingDialog key={cancelling} booking={booking} onClose={() => setCancelling(0)} />
      )}
    </div>
  );
}

export default function BookingDetailsPage() {
  const found = useBookingOfRoute();
  if ("placeholder" in found) return found.placeholder;
  return <BookingDetails key={found.booking.id} booking={found.booking} />;
}
