import type { ReactNode } from "react";
import { Link, useNavigate, useParams, useSearchParams } from "react-router";
import { BookingsPermissions, canEdit } from "../../shared/bookings";
import { notify, useCan } from "../../core/feature";
import { EmptyState, buttonClass } from "../../kit";
import { BookingForm } from "./BookingForm";
import { useBookingOfRoute } from "./bookingOfRoute";
import { NOT_EDITABLE } from "./errors";
import { editPatch } from "./formModel";
import { useCreateBooking, useUpdateBooking } from "./queries";
import type { Booking } from "./types";

function Page({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="page">
      <div className="page-head">
        <h2>{title}</h2>
      </div>
      {children}
    </div>
  );
}

function NewBooking() {
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const create = useCreateBooking();
  return (
    <Page title="حجز جديد">
      <BookingForm
        booking={null}
        travelerId={params.get("traveler")}
        submitLabel="إنشاء الحجز"
        saving={create.isPending}
        onSubmit={async (input, status) => {
          const created = await create.mutateAsync({ input, status });
          navigate(`/bookings/${created.id}`, { replace: true });
        }}
        onCancel={() => navigate(-1)}
      />
    </Page>
  );
}

function EditBooking({ booking }: { booking: Booking }) {
  const can = useCan();
  const navigate = useNavigate();
  const update = useUpdateBooking();
  const details = `/bookings/${booking.id}`;
  if (!canEdit(booking.status))
    return (
      <EmptyState
        title={NOT_EDITABLE}
        action={
          <Link className={buttonClass()} to={details}>
            رجوع للحجز
          </Link>
        }
      />
    );
  return (
    <Page title={`تعديل الحجز ${booking.number ?? ""}`.trim()}>
      <BookingForm
        booking={booking}
        submitLabel="حفظ التعديلات"
        saving={update.isPending}
        onSubmit={async (input) => {
          const patch = editPatch(input, booking, can(BookingsPermissions.view_cost));
          if (Object.keys(patch).length > 0) await update.mutateAsync({ id: booking.id, patch });
          else notify("تم حفظ التعديلات", "ok");
          navigate(details);
        }}
        onCancel={() => navigate(details)}
      />
    </Page>
  );
}

function EditBookingOfRoute() {
  const found = useBookingOfRoute();
  if ("placeholder" in found) return found.placeholder;
  return <EditBooking key={found.booking.id} booking={found.booking} />;
}

/** One screen for `/bookings/new` and `/bookings/:id/edit`; the links to them check the rights. */
export default function BookingFormPage() {
  return useParams().id !== undefined ? <EditBookingOfRoute /> : <NewBooking />;
}
