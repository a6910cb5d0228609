import { useState, type FormEvent } from "react";
import { Navigate, useLocation, useNavigate } from "react-router";
import { ApiError, NetworkError } from "../../core/api";
import { signIn, useSession } from "../../core/session";
import { Phone } from "../../shared/auth";
import { Button, TextInput } from "../../kit";
import { PhoneInput } from "../../kit/CountryInputs";
import { AuthCard, FormError } from "./AuthCard";

/** Where the guard asked to come back to after signing in. */
export function returnPathOf(state: unknown): string {
  const from = (state as { from?: unknown } | null)?.from;
  return typeof from === "string" && from.startsWith("/") ? from : "/";
}

export function loginErrorText(error: unknown): string {
  if (error instanceof NetworkError) return "تعذّر الوصول للخادم. تأكد من الاتصال بالإنترنت";
  if (error instanceof ApiError) return error.message;
  return "حدث خطأ غير متوقع";
}

export function LoginPage() {
  const session = useSession();
  const location = useLocation();
  const navigate = useNavigate();
  const [phone, setPhone] = useState("");
  const [password, setPassword] = useState("");
  const [errors, setErrors] = useState<{ phone?: string; password?: string }>({});
  const [formError, setFormError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const target = returnPathOf(location.state);

  if (session) return <Navigate to={target} replace />;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const phoneCheck = Phone.safeParse(phone);
    const nextErrors = {
      phone: phoneCheck.success ? undefined : phoneCheck.error.issues[0]?.message,
      password: password.length > 0 ? undefined : "اكتب كلمة السر",
    };
    setErrors(nextErrors);
    if (nextErrors.phone || nextErrors.password) return;
    setFormError(null);
    setBusy(true);
    try {
      await signIn(phoneCheck.data ?? phone, password);
      navigate(target, { replace: true });
    } catch (error) {
      setFormError(loginErrorText(error));
      setBusy(false);
    }
  };

  return (
    <AuthCard title="تسجيل الدخول">
      <form className="form-stack" onSubmit={submit} noValidate>
        <PhoneInput
          id="login-phone"
          label="رقم الموبايل"
          placeholder="رقم الموبايل"
          value={phone}
          onChange={setPhone}
          error={errors.phone}
          autoFocus
          autoComplete="username"
        />
        <TextInput
          id="login-password"
          label="كلمة السر"
          type="password"
          dir="ltr"
          autoComplete="current-password"
          value={password}
          onChange={(event) => setPassword(event.target.value)}
          error={errors.password}
        />
        <FormError message={formError} />
        <Button type="submit" variant="primary" disabled={busy}>
          {busy ? "جارٍ الدخول…" : "دخول"}
        </Button>
      </form>
    </AuthCard>
  );
}
