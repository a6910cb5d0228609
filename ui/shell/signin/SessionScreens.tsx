import { signOut } from "../../core/session";
import { Button, EmptyState } from "../../kit";
import { AuthCard } from "./AuthCard";
import { ChangePasswordForm } from "./ChangePasswordForm";

export function OfflineExpiredScreen() {
  return (
    <div className="auth-page">
      <EmptyState
        title="لازم تتصل بالإنترنت"
        description="مرّت فترة طويلة بدون اتصال بالخادم. اتصل بالإنترنت وسجّل الدخول من جديد."
        action={
          <Button variant="primary" onClick={() => void signOut()}>
            تسجيل الدخول
          </Button>
        }
      />
    </div>
  );
}

export function ForcedPasswordScreen() {
  return (
    <AuthCard title="اختر كلمة سر جديدة">
      <p className="auth-card__hint">
        كلمة السر الحالية مؤقتة. اختر كلمة سر خاصة بك لتكمل، ولا تشاركها مع أحد.
      </p>
      <ChangePasswordForm />
      <Button className="auth-card__signout" onClick={() => void signOut()}>
        خروج
      </Button>
    </AuthCard>
  );
}
