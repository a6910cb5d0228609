import type { ReactNode } from "react";
import { NavLink } from "react-router";
import { featureErrorText, useCan } from "../../core/feature";
import { Button, EmptyState } from "../../kit";
import { LOADING_TEXT, RETRY_TEXT } from "./display";
import "./finance.css";

export function FinanceTabs() {
  const can = useCan();
  return (
    <nav className="tabs" aria-label="أقسام المالية">
      <NavLink to="/finance" end>
        السندات
      </NavLink>
      <NavLink to="/finance/cashboxes">الصناديق</NavLink>
      <NavLink to="/finance/rates">أسعار الصرف</NavLink>
      <NavLink to="/finance/closing">الإقفال اليومي</NavLink>
      {can("finance.balances.view") && <NavLink to="/finance/balances">الذمم</NavLink>}
    </nav>
  );
}

/** The header and tab strip of every finance screen; without `finance.view` only the refusal. */
export function FinanceFrame({
  title,
  actions,
  children,
}: {
  title: ReactNode;
  actions?: ReactNode;
  children: ReactNode;
}) {
  const can = useCan();
  return (
    <div className="page finance">
      <div className="page-head">
        <h2>{title}</h2>
        {actions != null && can("finance.view") && <div className="page-head__actions">{actions}</div>}
      </div>
      <FinanceTabs />
      {can("finance.view") ? children : <EmptyState title="لا تملك صلاحية عرض المالية" />}
    </div>
  );
}

/** A date or number kept on one line, left to right. */
export const DateText = ({ date }: { date: string | null }) => <span className="num">{date || "—"}</span>;

/** What a list shows in place of rows: loading, a failed read with retry, or nothing to show. */
/** Without a failure text of its own, a failed read says the common message for its error. */
export function ReadStatus({
  read,
  failedText,
  emptyText,
}: {
  read: { isPending: boolean; isError: boolean; error: unknown; refetch: () => unknown };
  failedText?: string;
  emptyText: string;
}) {
  if (read.isError) {
    return (
      <EmptyState
        title={failedText ?? featureErrorText(read.error)}
        description={failedText ? featureErrorText(read.error) : undefined}
        action={<Button onClick={() => void read.refetch()}>{RETRY_TEXT}</Button>}
      />
    );
  }
  return <EmptyState title={read.isPending ? LOADING_TEXT : emptyText} />;
}
