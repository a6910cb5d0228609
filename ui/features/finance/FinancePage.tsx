import { useState } from "react";
import { useSearchParams } from "react-router";
import { useCan } from "../../core/feature";
import { Button, KpiCard, Panel } from "../../kit";
import { BookingPaymentPanel } from "./BookingPaymentPanel";
import { FinanceFrame } from "./FinanceFrame";
import { MoneyAmount } from "./money";
import { NewVoucherForm } from "./NewVoucherForm";
import { useCashboxes } from "./queries";
import { activeCashboxes, voucherTypeOf } from "./rules";
import { TransferDialog } from "./TransferDialog";
import { VoucherList } from "./VoucherList";

/** One card per active cashbox with its balance. */
function CashboxStrip() {
  const { data } = useCashboxes();
  const active = activeCashboxes(data ?? []);
  if (active.length === 0) return null;
  return (
    <div className="kpi-strip">
      {active.map((c) => (
        <KpiCard
          key={c.id}
          label={c.name}
          value={<MoneyAmount amount={c.balance} currency={c.currency} />}
          tone={c.balance < 0 ? "bad" : "default"}
          sub={c.closedUntil ? `مقفول حتى ${c.closedUntil}` : undefined}
        />
      ))}
    </div>
  );
}

export default function FinancePage() {
  const can = useCan();
  const [params] = useSearchParams();
  const bookingId = params.get("booking") || null;
  const type = voucherTypeOf(params.get("type"));
  const [transferring, setTransferring] = useState(false);
  const mayCreate = can("finance.vouchers.create");
  return (
    <FinanceFrame
      title="المالية"
      actions={mayCreate ? <Button onClick={() => setTransferring(true)}>تحويل / صرافة</Button> : undefined}
    >
      <CashboxStrip />
      {bookingId && <BookingPaymentPanel bookingId={bookingId} />}
      {mayCreate && <NewVoucherForm bookingId={bookingId} type={type} />}
      <Panel title={bookingId ? "سندات هذا الحجز" : "السندات"}>
        <VoucherList key={bookingId ?? ""} bookingId={bookingId ?? undefined} />
      </Panel>
      {mayCreate && <TransferDialog open={transferring} onClose={() => setTransferring(false)} />}
    </FinanceFrame>
  );
}
