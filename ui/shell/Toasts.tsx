import { useLayoutEffect, useRef } from "react";
import { hideFromTopLayer, popoverMode, showInTopLayer } from "../kit/topLayer";
import { useToasts } from "../core/feature/toasts";

/** Toasts sit in the top layer and are raised again on every new toast, so an open dialog never hides them. */
export function ToastArea() {
  const toasts = useToasts();
  const area = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    hideFromTopLayer(area.current);
    if (toasts.length > 0) showInTopLayer(area.current);
  }, [toasts]);
  return (
    <div ref={area} className="toasts" popover={popoverMode("manual")}>
      {toasts.map((toast) => (
        <div key={toast.id} className={`toast toast--${toast.tone}`} role="status" aria-live="polite">
          {toast.message}
        </div>
      ))}
    </div>
  );
}
