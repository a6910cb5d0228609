import type { ReactNode } from "react";

/** The centred card of the sign-in screens. */
export function AuthCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="auth-page">
      <div className="auth-card">
        <div className="brand auth-card__brand">تارفو</div>
        <h2 className="auth-card__title">{title}</h2>
        {children}
      </div>
    </div>
  );
}

export function FormError({ message }: { message: string | null }) {
  return message ? (
    <div className="form-error" role="alert">
      {message}
    </div>
  ) : null;
}
