import { useLayoutEffect, type RefObject } from "react";

// Pop-ups live in the browser's top layer where the Popover API exists; elsewhere (tests) they render in place.

export function showInTopLayer(element: HTMLElement | null) {
  if (element && typeof element.showPopover === "function" && !element.matches(":popover-open")) {
    element.showPopover();
  }
}

export function hideFromTopLayer(element: HTMLElement | null) {
  if (element && typeof element.hidePopover === "function" && element.matches(":popover-open")) {
    element.hidePopover();
  }
}

/** Writes a value into a native input the way typing would, so React and forms see input and change. */
export function setValueAsUser(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  setter?.call(input, value);
  input.dispatchEvent(new Event("input", { bubbles: true }));
  input.dispatchEvent(new Event("change", { bubbles: true }));
}

const popoverSupported = typeof HTMLElement !== "undefined" && "showPopover" in HTMLElement.prototype;

/** The popover attribute where the platform has a top layer; nothing elsewhere, so the pop-up stays visible. */
export function popoverMode(mode: "auto" | "manual"): "auto" | "manual" | undefined {
  return popoverSupported ? mode : undefined;
}

/**
 * While `open`, shows the pop-up in the top layer where `place` puts it beside its anchor; a light dismiss
 * (Escape, a press outside) is reported through `onDismissed`.
 */
export function useTopLayerPopup(
  open: boolean,
  popupRef: RefObject<HTMLElement | null>,
  anchorRef: RefObject<HTMLElement | null>,
  place: (popup: HTMLElement, anchor: HTMLElement) => void,
  onDismissed: () => void,
) {
  useLayoutEffect(() => {
    const popup = popupRef.current;
    if (!open || !popup || !anchorRef.current) return;
    showInTopLayer(popup);
    place(popup, anchorRef.current);
    const onToggle = (event: Event) => {
      if ((event as ToggleEvent).newState === "closed") onDismissed();
    };
    popup.addEventListener("toggle", onToggle);
    return () => {
      popup.removeEventListener("toggle", onToggle);
      hideFromTopLayer(popup);
    };
    // Placed once per opening; the callbacks only set state.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
}
