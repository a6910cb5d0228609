import { useNavigate } from "react-router";
import { Button, EmptyState } from "../kit";

export function NotFoundPage() {
  const navigate = useNavigate();
  return (
    <EmptyState
      title="الصفحة غير موجودة"
      description="ربما لم تُبنَ هذه الشاشة بعد."
      action={<Button onClick={() => navigate("/")}>لوحة التحكم</Button>}
    />
  );
}

/** Stands in for a screen whose feature is not in this build yet. */
export function ComingSoonPage({ title }: { title: string }) {
  return (
    <div className="page">
      <div className="page-head">
        <h2>{title}</h2>
      </div>
      <EmptyState title="هذه الشاشة قيد الإعداد" description="ستتوفر في تحديث قادم من تارفو." />
    </div>
  );
}

export function PageLoading() {
  return (
    <div className="page-loading" role="status">
      جارٍ التحميل…
    </div>
  );
}
