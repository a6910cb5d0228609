import { useEffect, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useSession } from "../../core/session";
import { currencyByCode, formatAmount, voucherNumber } from "../../shared/finance";
import type { OfficeSettings } from "../../shared/auth";
import { PARTY_LABELS, VOUCHER_TYPE_LABELS } from "./display";
import { useOfficeSettings } from "./queries";
import type { Voucher } from "./types";

const PRINTING_CLASS = "printing-receipt";
// The paper the print asks for, which the desktop host's print dialog starts on (it ignores @page sizes).
const RECEIPT_PAPER = "A5";

/** The amount in figures with the currency's name and code: "1,250,000 ليرة سورية (SYP)". */
function receiptAmount(voucher: Pick<Voucher, "amount" | "currency">): string {
  const name = currencyByCode(voucher.currency)?.name;
  const figures = formatAmount(voucher.amount, voucher.currency);
  return name ? `${figures} ${name} (${voucher.currency})` : `${figures} ${voucher.currency}`;
}

// A booking is named by the start of its id until vouchers carry the booking's own number.
const bookingReference = (bookingId: string) => bookingId.slice(0, 8).toUpperCase();

function Line({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="receipt__line">
      <span className="receipt__label">{label}</span>
      <span className="receipt__value">{children}</span>
    </div>
  );
}

/** One voucher as an A5 receipt a customer can take away. */
function Receipt({
  voucher,
  office,
  cashboxName,
}: {
  voucher: Voucher;
  office: OfficeSettings;
  cashboxName: string;
}) {
  const incoming = voucher.direction === "in";
  return (
    <article className="receipt" dir="rtl" lang="ar">
      <header className="receipt__head">
        <div className="receipt__office">{office.officeName}</div>
        {office.address && <div>{office.address}</div>}
        {office.phone && (
          <div>
            هاتف: <span className="mono">{office.phone}</span>
          </div>
        )}
      </header>
      <h1 className="receipt__title">{incoming ? "سند قبض" : "سند صرف"}</h1>
      <Line label="رقم السند">
        <span className="mono">{voucherNumber(voucher) ?? "—"}</span>
      </Line>
      <Line label="التاريخ">
        <span className="mono">{voucher.date}</span>
      </Line>
      <Line label="النوع">{VOUCHER_TYPE_LABELS[voucher.type]}</Line>
      <Line label={incoming ? "استلمنا من" : "دفعنا إلى"}>
        {voucher.partyName || "—"} <span className="receipt__muted">({PARTY_LABELS[voucher.partyType]})</span>
      </Line>
      <Line label="المبلغ">
        <strong className="receipt__amount">{receiptAmount(voucher)}</strong>
      </Line>
      {voucher.bookingId && (
        <Line label="الحجز">
          <span className="mono">{bookingReference(voucher.bookingId)}</span>
        </Line>
      )}
      {cashboxName && <Line label="الصندوق">{cashboxName}</Line>}
      {voucher.note && <Line label="البيان">{voucher.note}</Line>}
      {voucher.reversesId && <Line label="ملاحظة">سند عكسي</Line>}
      <div className="receipt__signatures">
        <span>توقيع المستلم</span>
        <span>توقيع المحاسب</span>
      </div>
      {office.receiptFooter && <footer className="receipt__footer">{office.receiptFooter}</footer>}
    </article>
  );
}

/**
 * Prints `voucher` as a receipt through the platform's print dialog (the browser's, or the desktop host's
 * print of the page), then reports done. Only the receipt is printed while it is on the page.
 */
export function ReceiptPrinter({
  voucher,
  cashboxName,
  onDone,
}: {
  voucher: Voucher | null;
  cashboxName: string;
  onDone: () => void;
}) {
  const session = useSession();
  const settings = useOfficeSettings(voucher !== null);
  const ready = voucher !== null && !settings.isPending;
  const done = useRef(onDone);
  useEffect(() => {
    done.current = onDone;
  });

  // Once per voucher: a re-render while the dialog is open must not print again.
  const printingId = ready ? voucher.id : null;
  useEffect(() => {
    if (!printingId) return;
    const root = document.documentElement;
    const end = () => {
      document.body.classList.remove(PRINTING_CLASS);
      delete root.dataset.printPaper;
    };
    document.body.classList.add(PRINTING_CLASS);
    root.dataset.printPaper = RECEIPT_PAPER;
    // The sheet stays until printing has ended: a print dialog may lay the pages out after print() returns.
    const finish = () => {
      end();
      done.current();
    };
    window.addEventListener("afterprint", finish, { once: true });
    window.print();
    return () => {
      window.removeEventListener("afterprint", finish);
      end();
    };
  }, [printingId]);

  if (!voucher || !ready) return null;
  const office: OfficeSettings = settings.data ?? {
    officeName: session?.user.officeName ?? "",
    phone: null,
    address: null,
    receiptFooter: null,
  };
  return createPortal(
    <div className="receipt-sheet">
      <Receipt voucher={voucher} office={office} cashboxName={cashboxName} />
    </div>,
    document.body,
  );
}
