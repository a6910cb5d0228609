import { useState, type FormEvent } from "react";
import { BookingsPermissions, CancelBookingInput } from "../../shared/bookings";
import { currencyLabel } from "../../shared/finance";
import type { FieldErrors } from "../../shared/validation";
import { useCan } from "../../core/feature";
import { Button, Modal, TextInput } from "../../kit";
import { BookingError } from "./errors";
import { useCancelBooking } from "./queries";
import type { Booking } from "./types";

interface Form {
  reason: string;
  refundToCustomer: string;
  supplierPenalty: string;
}

const FRESH: Form = { reason: "", refundToCustomer: "0", supplierPenalty: "0" };

/** A blank amount counts as 0 here. */
const amount = (text: string) => (text.trim() === "" ? 0 : Number(text.trim()));

/** Cancels through the server; opened afresh each time, so the fields start empty. */
export function CancelBookingDialog({ booking, onClose }: { booking: Booking; onClose: () => void }) {
  const can = useCan();
  const viewCost = can(BookingsPermissions.view_cost);
  const cancel = useCancelBooking();
  const [form, setForm] = useState<Form>(FRESH);
  const [errors, setErrors] = useState<FieldErrors>({});
  const set = (field: keyof Form) => (event: { currentTarget: { value: string } }) => {
    const { value } = event.currentTarget;
    setForm((current) => ({ ...current, [field]: value }));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    try {
      const input = BookingError.parseInput(CancelBookingInput, {
        reason: form.reason,
        refundToCustomer: amount(form.refundToCustomer),
        supplierPenalty: viewCost ? amount(form.supplierPenalty) : 0,
      });
      await cancel.mutateAsync({ id: booking.id, input });
      onClose();
    } catch (error) {
      setErrors(error instanceof BookingError ? error.fields : {});
    }
  };

  return (
    <Modal
      open
      onClose={onClose}
      title={`إلغاء الحجز ${booking.number ?? ""}`.trim()}
      footer={
        <>
          <Button onClick={onClose}>تراجع</Button>
          <Button variant="danger" type="submit" form="cancel-booking-form" disabled={cancel.isPending}>
            {cancel.isPending ? "جارٍ الإلغاء…" : "إلغاء الحجز"}
          </Button>
        </>
      }
    >
      <form id="cancel-booking-form" noValidate onSubmit={(event) => void submit(event)}>
        <TextInput
          label="سبب الإلغاء"
          autoFocus
          value={form.reason}
          error={errors.reason}
          onChange={set("reason")}
        />
        <TextInput
          label={`المبلغ المسترد للعميل (${currencyLabel(booking.saleCurrency)})`}
          inputMode="decimal"
          dir="ltr"
          hint="بيتسجّل سند استرداد بالمالية"
          value={form.refundToCustomer}
          error={errors.refundToCustomer}
          onChange={set("refundToCustomer")}
        />
        {viewCost && (
          <TextInput
            label={`غرامة المورد (${currencyLabel(booking.costCurrency ?? booking.saleCurrency)})`}
            inputMode="decimal"
            dir="ltr"
            hint="اللي ما بيرجعه المورد من المبلغ المدفوع له"
            value={form.supplierPenalty}
            error={errors.supplierPenalty}
            onChange={set("supplierPenalty")}
          />
        )}
        <p className="booking-warn">الإلغاء نهائي، وما بيرجع الحجز بعده.</p>
      </form>
    </Modal>
  );
}
