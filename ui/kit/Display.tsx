import { useEffect, useRef, type ReactNode } from "react";
import { Button, classNames } from "./Button";
import { useFieldId } from "./Field";

export function EmptyState({
  title,
  description,
  action,
}: {
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
}) {
  return (
    <div className="ui-empty">
      <div className="ui-empty__title">{title}</div>
      {description != null && <div className="ui-empty__desc">{description}</div>}
      {action != null && <div className="ui-empty__action">{action}</div>}
    </div>
  );
}

export type ChipTone = "neutral" | "accent" | "ok" | "warn" | "bad" | "gold";

export function Chip({ tone = "neutral", children }: { tone?: ChipTone; children: ReactNode }) {
  return <span className={`ui-chip ui-chip--${tone}`}>{children}</span>;
}

export function KpiCard({
  label,
  value,
  sub,
  tone = "default",
}: {
  label: ReactNode;
  value: ReactNode;
  sub?: ReactNode;
  tone?: "default" | "ok" | "bad";
}) {
  return (
    <div className={classNames("ui-kpi", tone !== "default" && `ui-kpi--${tone}`)}>
      <div className="ui-kpi__label">{label}</div>
      <div className="ui-kpi__value">{value}</div>
      {sub != null && <div className="ui-kpi__sub">{sub}</div>}
    </div>
  );
}

export function Panel({
  title,
  actions,
  children,
  className,
}: {
  title?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
  className?: string;
}) {
  return (
    <section className={classNames("ui-panel", className)}>
      {(title != null || actions != null) && (
        <div className="ui-panel__head">
          {title != null && <h4 className="ui-panel__title">{title}</h4>}
          {actions != null && <div className="ui-panel__actions">{actions}</div>}
        </div>
      )}
      {children}
    </section>
  );
}

/** Label and value pairs; an empty value shows as "—". */
export function Facts({ items }: { items: readonly (readonly [string, ReactNode])[] }) {
  return (
    <dl className="ui-facts">
      {items.map(([label, value]) => (
        <div key={label} className="ui-facts__pair">
          <dt>{label}</dt>
          <dd>{value === null || value === undefined || value === "" ? "—" : value}</dd>
        </div>
      ))}
    </dl>
  );
}

/** "السابق" / "صفحة {page} من {pages} · {total} {unit}" / "التالي". */
export function Pager({
  page,
  pageSize,
  total,
  unit,
  onPage,
}: {
  page: number;
  pageSize: number;
  total: number;
  unit: string;
  onPage: (page: number) => void;
}) {
  const pages = Math.max(1, Math.ceil(total / pageSize));
  return (
    <div className="pager">
      <Button size="sm" disabled={page <= 1} onClick={() => onPage(page - 1)}>
        السابق
      </Button>
      <span>
        صفحة {page} من {pages} · {total} {unit}
      </span>
      <Button size="sm" disabled={page >= pages} onClick={() => onPage(page + 1)}>
        التالي
      </Button>
    </div>
  );
}

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
}

const FIRST_FIELD = ".ui-modal__body :is(input:not([type=hidden]), select, textarea):not([disabled])";

/** A native modal dialog that follows `open`; any way of closing it reports through onClose. */
export function Modal({ open, onClose, title, children, footer }: ModalProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const latest = useRef({ open, onClose });
  useEffect(() => {
    latest.current = { open, onClose };
  });

  useEffect(() => {
    const element = dialog.current;
    if (!element) return;
    if (open && !element.open) {
      if (typeof element.showModal === "function") element.showModal();
      else element.setAttribute("open", "");
      // Opening focuses the first focusable element, the close button; the hand goes to the first field.
      element.querySelector<HTMLElement>(FIRST_FIELD)?.focus();
    } else if (!open && element.open) {
      if (typeof element.close === "function") element.close();
      else element.removeAttribute("open");
    }
  }, [open]);

  useEffect(() => {
    const element = dialog.current;
    if (!element) return;
    // Escape closes the native dialog by itself; report it unless the parent closed it.
    const onNativeClose = () => {
      if (latest.current.open) latest.current.onClose();
    };
    element.addEventListener("close", onNativeClose);
    return () => element.removeEventListener("close", onNativeClose);
  }, []);

  const titleId = `${useFieldId()}-title`;
  return (
    <dialog ref={dialog} className="ui-modal" aria-labelledby={titleId}>
      {open && (
        <>
          <div className="ui-modal__head">
            <h3 className="ui-modal__title" id={titleId}>
              {title}
            </h3>
            <button type="button" className="ui-modal__close" aria-label="إغلاق" onClick={() => onClose()}>
              ×
            </button>
          </div>
          <div className="ui-modal__body">{children}</div>
          {footer != null && <div className="ui-modal__footer">{footer}</div>}
        </>
      )}
    </dialog>
  );
}
