import { useState, type FormEvent } from "react";
import { ApiError, NetworkError, apiJson, jsonInit } from "../../core/api";
import { reloadMe } from "../../core/session";
import { ChangePasswordInput, WRONG_PASSWORD, authRoutes } from "../../shared/auth";
import { firstErrors } from "../../shared/validation";
import { Button, TextInput } from "../../kit";
import { FormError } from "./AuthCard";

type Errors = Partial<Record<"currentPassword" | "newPassword" | "confirm", string>>;

export function validatePasswordChange(
  currentPassword: string,
  newPassword: string,
  confirm: string,
): Errors {
  const parsed = ChangePasswordInput.safeParse({ currentPassword, newPassword });
  const errors: Errors = parsed.success ? {} : firstErrors(parsed.error);
  if (confirm !== newPassword) errors.confirm = "كلمتا السر غير متطابقتين";
  return errors;
}

export function ChangePasswordForm({ onDone }: { onDone?: () => void }) {
  const [currentPassword, setCurrent] = useState("");
  const [newPassword, setNew] = useState("");
  const [confirm, setConfirm] = useState("");
  const [errors, setErrors] = useState<Errors>({});
  const [formError, setFormError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const found = validatePasswordChange(currentPassword, newPassword, confirm);
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setFormError(null);
    setBusy(true);
    try {
      await apiJson(authRoutes.changePassword, jsonInit("POST", { currentPassword, newPassword }));
      await reloadMe();
      setBusy(false);
      onDone?.();
    } catch (error) {
      setBusy(false);
      if (error instanceof ApiError && error.body.code === WRONG_PASSWORD) {
        setErrors({ currentPassword: error.message });
      } else if (error instanceof NetworkError) {
        setFormError("تعذّر الوصول للخادم. تغيير كلمة السر يحتاج اتصالاً بالإنترنت");
      } else {
        setFormError(error instanceof ApiError ? error.message : "حدث خطأ غير متوقع");
      }
    }
  };

  const passwordProps = { type: "password", dir: "ltr" } as const;
  return (
    <form className="form-stack" onSubmit={submit} noValidate>
      <TextInput
        {...passwordProps}
        id="cp-current"
        label="كلمة السر الحالية"
        autoComplete="current-password"
        autoFocus
        value={currentPassword}
        onChange={(event) => setCurrent(event.target.value)}
        error={errors.currentPassword}
      />
      <TextInput
        {...passwordProps}
        id="cp-new"
        label="كلمة السر الجديدة"
        hint="8 أحرف على الأقل"
        autoComplete="new-password"
        value={newPassword}
        onChange={(event) => setNew(event.target.value)}
        error={errors.newPassword}
      />
      <TextInput
        {...passwordProps}
        id="cp-confirm"
        label="تأكيد كلمة السر الجديدة"
        autoComplete="new-password"
        value={confirm}
        onChange={(event) => setConfirm(event.target.value)}
        error={errors.confirm}
      />
      <FormError message={formError} />
      <Button type="submit" variant="primary" disabled={busy}>
        {busy ? "جارٍ الحفظ…" : "حفظ كلمة السر"}
      </Button>
    </form>
  );
}
