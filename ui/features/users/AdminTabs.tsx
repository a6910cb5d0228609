import type { ReactNode } from "react";
import { NavLink } from "react-router";
import { Button, EmptyState } from "../../kit";
import { useCan } from "../../core/feature";

export function AdminTabs() {
  const can = useCan();
  return (
    <nav className="tabs" aria-label="أقسام الإدارة">
      <NavLink to="/users" end>
        الموظفون
      </NavLink>
      <NavLink to="/users/roles">الأدوار والصلاحيات</NavLink>
      <NavLink to="/users/devices">الأجهزة</NavLink>
      {can("audit.view") && <NavLink to="/users/audit">سجل العمليات</NavLink>}
    </nav>
  );
}

/** The shared frame of the four administration screens. */
export function AdminPage({ actions, children }: { actions?: ReactNode; children: ReactNode }) {
  return (
    <div className="page">
      <div className="page-head">
        <h2>إدارة المكتب</h2>
        {actions != null && <div className="page-head__actions">{actions}</div>}
      </div>
      <AdminTabs />
      {children}
    </div>
  );
}

/** What a list shows in place of rows: loading, a failed read with retry, or nothing to show. */
export function ListStatus({
  loading,
  failed,
  failedText,
  emptyText,
  onRetry,
}: {
  loading: boolean;
  failed: boolean;
  failedText: string;
  emptyText: string;
  onRetry: () => void;
}) {
  if (loading) return <EmptyState title="جارٍ التحميل…" />;
  if (failed) {
    return <EmptyState title={failedText} action={<Button onClick={onRetry}>إعادة المحاولة</Button>} />;
  }
  return <EmptyState title={emptyText} />;
}
