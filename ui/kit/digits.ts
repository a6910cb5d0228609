const ARABIC_INDIC_ZERO = 0x0660;
const EXTENDED_ARABIC_INDIC_ZERO = 0x06f0;
const EASTERN_DIGIT = /[\u0660-\u0669\u06f0-\u06f9]/g;

/** Every Arabic-Indic and Extended Arabic-Indic digit becomes the ASCII digit of the same value. */
export function normalizeDigits(text: string): string {
  return text.replace(EASTERN_DIGIT, (digit) => {
    const code = digit.charCodeAt(0);
    const zero = code >= EXTENDED_ARABIC_INDIC_ZERO ? EXTENDED_ARABIC_INDIC_ZERO : ARABIC_INDIC_ZERO;
    return String(code - zero);
  });
}

function hasEasternDigit(text: string): boolean {
  return /[\u0660-\u0669\u06f0-\u06f9]/.test(text);
}

const TEXT_INPUT_TYPES = new Set(["text", "search", "tel", "url", "email", "password"]);

function isTextField(target: EventTarget | null): target is HTMLInputElement | HTMLTextAreaElement {
  if (target instanceof HTMLTextAreaElement) return true;
  return target instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(target.type);
}

function insertedText(event: InputEvent): string | null {
  if (event.data != null) return event.data;
  return event.dataTransfer?.getData("text/plain") ?? null;
}

/** Inserts text at the caret the way typing does; falls back to a range edit where execCommand is missing. */
function insertAsUser(field: HTMLInputElement | HTMLTextAreaElement, text: string) {
  const ownerDocument = field.ownerDocument;
  if (
    typeof ownerDocument.execCommand === "function" &&
    ownerDocument.execCommand("insertText", false, text)
  ) {
    return;
  }
  const start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? start;
  field.setRangeText(text, start, end, "end");
  field.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText", data: text }));
}

function onBeforeInput(event: Event) {
  if (!(event instanceof InputEvent) || !isTextField(event.target) || event.isComposing) return;
  const text = insertedText(event);
  if (text == null || !hasEasternDigit(text)) return;
  event.preventDefault();
  if (event.target !== event.target.ownerDocument.activeElement) event.target.focus();
  insertAsUser(event.target, normalizeDigits(text));
}

/** Installs the document-wide rewrite of typed, pasted or dropped digits; returns the uninstaller. */
export function installDigitNormalization(target: Document = document): () => void {
  target.addEventListener("beforeinput", onBeforeInput, { capture: true });
  return () => target.removeEventListener("beforeinput", onBeforeInput, { capture: true });
}
