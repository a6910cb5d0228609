import type { ReactNode } from "react";
import { ApiError, NetworkError } from "../../core/api";
import { EmptyState } from "../../kit";
import { BASE_CURRENCY, type VoucherType } from "../../shared/finance";
import { MoneyAmount } from "../finance";

export const LOADING_TEXT = "جارٍ التحميل…";
export const NO_ACCESS_TEXT = "لا تملك صلاحية عرض هذا التقرير";

/** A date or month kept left to right inside Arabic text (2026-10-01 would otherwise read 01-10-2026). */
export const Day = ({ date }: { date: string }) => <span className="num">{date}</span>;

export const periodText = (p: { from: string; to: string }) => (
  <>
    من <Day date={p.from} /> إلى <Day date={p.to} />
  </>
);
export const marginText = (pct: number | null) => (pct == null ? "—" : `${pct}%`);

/** Voucher types as the reports name them. */
export const VOUCHER_TYPE_TEXT: Readonly<Record<VoucherType, string>> = {
  in: "قبض",
  out: "دفع",
  expense: "مصروف",
  transfer: "تحويل",
  refund: "استرداد",
};

const STATUS_TEXT: Readonly<Record<string, string>> = {
  draft: "مسودة",
  docs_pending: "بانتظار الأوراق",
  processing: "قيد التنفيذ",
  confirmed: "مؤكد",
  done: "منجز",
  cancelled: "ملغى",
};
export const statusText = (status: string) => STATUS_TEXT[status] ?? status;

/** An amount in dollars. */
export const Base = ({ amount }: { amount: number }) => (
  <MoneyAmount amount={amount} currency={BASE_CURRENCY} />
);

/** An amount coloured by its sign: bad below 0, ok above. */
export function Signed({ amount, currency = BASE_CURRENCY }: { amount: number; currency?: string }) {
  const tone = amount < 0 ? "expense" : amount > 0 ? "income" : undefined;
  return (
    <span className={tone}>
      <MoneyAmount amount={amount} currency={currency} />
    </span>
  );
}

/** Why a report could not be read, in the user's words. */
export function readFailureText(error: unknown): string {
  if (error instanceof NetworkError) return "تعذّر الاتصال بالخادم";
  if (error instanceof ApiError || (error instanceof Error && error.message)) return error.message;
  return "حدث خطأ غير متوقع";
}

/** A report's body: the body with data, the failure after one, or the loading line. */
export function ReportBody<T>({
  read,
  children,
}: {
  read: { data: T | undefined; error: unknown };
  children: (data: T) => ReactNode;
}) {
  if (read.data !== undefined) return <>{children(read.data)}</>;
  if (read.error) {
    return <EmptyState title="تعذّر تحميل التقرير" description={readFailureText(read.error)} />;
  }
  return <EmptyState title={LOADING_TEXT} />;
}
