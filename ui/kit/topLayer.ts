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
