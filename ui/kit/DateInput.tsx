import { useLayoutEffect, useRef, useState, type InputHTMLAttributes, type KeyboardEvent } from "react";
import { classNames } from "./Button";
import { Calendar } from "./Calendar";
import { Field, invalidProps, useFieldId, type FieldProps } from "./Field";
import { hideFromTopLayer, popoverMode, setValueAsUser, showInTopLayer } from "./topLayer";

export type DateInputProps = FieldProps &
  Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "min" | "max"> & { min?: string; max?: string };

// Keys that do not start typing a date by hand.
const NON_TYPING_KEYS = new Set(["Tab", "Shift", "Escape", "Enter", "Alt", "Control", "Meta", "F4"]);
const POPUP_WIDTH = 300;

export function DateInput(props: DateInputProps) {
  return <CalendarInput mode="date" {...props} />;
}

export function MonthInput(props: DateInputProps) {
  return <CalendarInput mode="month" {...props} />;
}

/** Places the pop-up under the input toward the start (right) side; above it when there is no room below. */
function placePopup(popup: HTMLElement, anchor: HTMLElement) {
  const rect = anchor.getBoundingClientRect();
  const width = Math.min(POPUP_WIDTH, window.innerWidth - 16);
  const left = Math.max(8, Math.min(rect.right - width, window.innerWidth - width - 8));
  const height = popup.offsetHeight;
  const below = rect.bottom + 4;
  const top =
    below + height > window.innerHeight - 8 && rect.top - 4 - height >= 8 ? rect.top - 4 - height : below;
  Object.assign(popup.style, {
    position: "fixed",
    margin: "0",
    width: `${width}px`,
    left: `${left}px`,
    top: `${top}px`,
  });
}

function CalendarInput({
  mode,
  id,
  label,
  optional,
  hint,
  error,
  min,
  max,
  placeholder,
  disabled,
  readOnly,
  className,
  onKeyDown,
  onBlur,
  onInput,
  onClick,
  ...input
}: DateInputProps & { mode: "date" | "month" }) {
  const fieldId = useFieldId(id);
  const inputRef = useRef<HTMLInputElement>(null);
  const popupRef = useRef<HTMLDivElement>(null);
  // The input's value when the calendar opened; null while closed.
  const [openedWith, setOpenedWith] = useState<string | null>(null);
  const open = openedWith !== null;
  const [typing, setTyping] = useState(false);
  const [domFilled, setDomFilled] = useState(Boolean(input.value ?? input.defaultValue));
  const filled = input.value !== undefined ? Boolean(input.value) : domFilled;
  const empty = !filled && !typing;
  const canPick = !disabled && !readOnly;

  useLayoutEffect(() => {
    const popup = popupRef.current;
    if (!open || !popup || !inputRef.current) return;
    showInTopLayer(popup);
    placePopup(popup, inputRef.current);
    const onToggle = (event: Event) => {
      if ((event as ToggleEvent).newState === "closed") setOpenedWith(null);
    };
    popup.addEventListener("toggle", onToggle);
    return () => {
      popup.removeEventListener("toggle", onToggle);
      hideFromTopLayer(popup);
    };
  }, [open]);

  const openCalendar = () => {
    if (canPick && inputRef.current) setOpenedWith(inputRef.current.value);
  };

  const pick = (value: string) => {
    const element = inputRef.current;
    if (!element) return;
    setValueAsUser(element, value);
    setDomFilled(Boolean(value));
    setTyping(false);
    element.focus();
    setOpenedWith(null);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    onKeyDown?.(event);
    if ((event.altKey && event.key === "ArrowDown") || event.key === "F4") {
      event.preventDefault();
      openCalendar();
    } else if (!NON_TYPING_KEYS.has(event.key)) {
      setTyping(true);
    }
  };

  return (
    <Field id={fieldId} label={label} optional={optional} hint={hint} error={error}>
      <div className={classNames("ui-date", empty && "ui-date--empty")}>
        <input
          {...input}
          ref={inputRef}
          id={fieldId}
          type={mode}
          min={min}
          max={max}
          disabled={disabled}
          readOnly={readOnly}
          className={classNames("ui-input", "ui-date__input", className)}
          {...invalidProps(fieldId, error)}
          onKeyDown={handleKeyDown}
          onInput={(event) => {
            onInput?.(event);
            setDomFilled(Boolean(event.currentTarget.value));
          }}
          onBlur={(event) => {
            onBlur?.(event);
            setTyping(event.currentTarget.validity.badInput);
          }}
          onClick={(event) => {
            onClick?.(event);
            if (empty) openCalendar();
          }}
        />
        {empty && (
          <span className="ui-date__placeholder" aria-hidden="true">
            {placeholder ?? (mode === "date" ? "اختر التاريخ" : "اختر الشهر")}
          </span>
        )}
        {canPick && (
          <button
            type="button"
            className="ui-date__button"
            aria-label="فتح التقويم"
            tabIndex={-1}
            onClick={openCalendar}
          >
            <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true">
              <path
                fill="currentColor"
                d="M7 2v2H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2V6a2 2 0 0 0-2-2h-2V2h-2v2H9V2zm-2 8h14v10H5z"
              />
            </svg>
          </button>
        )}
        {open && (
          <div
            ref={popupRef}
            popover={popoverMode("auto")}
            role="dialog"
            aria-label={mode === "date" ? "اختيار التاريخ" : "اختيار الشهر"}
            className="ui-popup ui-date__popup"
            dir="rtl"
          >
            <Calendar mode={mode} value={openedWith} min={min} max={max} onPick={pick} />
          </div>
        )}
      </div>
    </Field>
  );
}
