import { useRef, useState, type InputHTMLAttributes, type KeyboardEvent } from "react";
import { classNames } from "./Button";
import { Calendar } from "./Calendar";
import { formatDayFirst, maskDayFirst, parseDayFirst, type CalendarMode } from "./calendarRules";
import { Field, invalidProps, useFieldId, type FieldProps } from "./Field";
import { popoverMode, setValueAsUser, useTopLayerPopup } from "./topLayer";

export type DateInputProps = FieldProps &
  Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "min" | "max" | "value" | "defaultValue"> & {
    min?: string;
    max?: string;
    value?: string;
    defaultValue?: string;
  };

const POPUP_WIDTH = 300;
// The order of the parts, shown while the empty field has focus; the marks keep the words in that order.
const FORMAT_HINT: Record<CalendarMode, string> = {
  date: "يوم\u200e/شهر\u200e/سنة",
  month: "شهر\u200e/سنة",
};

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

/**
 * The field shows and takes the date day first (DD/MM/YYYY) whatever the browser's language; a hidden input
 * carries the stored form (YYYY-MM-DD), so change events, `name` and forms see that form. Text that is not a
 * whole date yet counts as no value.
 */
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
  value,
  defaultValue,
  name,
  onChange,
  onKeyDown,
  onBlur,
  onFocus,
  onClick,
  ...input
}: DateInputProps & { mode: CalendarMode }) {
  const fieldId = useFieldId(id);
  const textRef = useRef<HTMLInputElement>(null);
  const valueRef = useRef<HTMLInputElement>(null);
  const popupRef = useRef<HTMLDivElement>(null);
  // The stored value when the calendar opened, and whether it took focus; null while closed.
  const [opened, setOpened] = useState<{ value: string; takeFocus: boolean } | null>(null);
  const open = opened !== null;
  const [focused, setFocused] = useState(false);
  // The value the text stands for; a new value from outside redraws the text.
  const [drawn, setDrawn] = useState(value ?? defaultValue ?? "");
  const [text, setText] = useState(() => formatDayFirst(drawn, mode));
  if (value !== undefined && value !== drawn) {
    setDrawn(value);
    setText(formatDayFirst(value, mode));
  }
  const canPick = !disabled && !readOnly;

  useTopLayerPopup(open, popupRef, textRef, placePopup, () => setOpened(null));

  const store = (next: string) => {
    setDrawn(next);
    if (valueRef.current && valueRef.current.value !== next) setValueAsUser(valueRef.current, next);
  };

  const openCalendar = (takeFocus = true) => {
    if (canPick && valueRef.current) setOpened({ value: valueRef.current.value, takeFocus });
  };

  const pick = (picked: string) => {
    setText(formatDayFirst(picked, mode));
    store(picked);
    textRef.current?.focus();
    setOpened(null);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    onKeyDown?.(event);
    if ((event.altKey && event.key === "ArrowDown") || event.key === "F4") {
      event.preventDefault();
      openCalendar();
    }
  };

  return (
    <Field id={fieldId} label={label} optional={optional} hint={hint} error={error}>
      <div className="ui-date">
        <input
          {...input}
          ref={textRef}
          id={fieldId}
          type="text"
          dir="ltr"
          inputMode="numeric"
          autoComplete="off"
          maxLength={mode === "date" ? 10 : 7}
          placeholder={
            focused ? FORMAT_HINT[mode] : (placeholder ?? (mode === "date" ? "اختر التاريخ" : "اختر الشهر"))
          }
          disabled={disabled}
          readOnly={readOnly}
          className={classNames("ui-input", "ui-date__input", className)}
          {...invalidProps(fieldId, error)}
          value={text}
          onChange={(event) => {
            const next = maskDayFirst(text, event.currentTarget.value, mode);
            setText(next);
            store(parseDayFirst(next, mode) ?? "");
            setOpened(null);
          }}
          onKeyDown={handleKeyDown}
          onFocus={(event) => {
            onFocus?.(event);
            setFocused(true);
          }}
          onBlur={(event) => {
            onBlur?.(event);
            setFocused(false);
            const parsed = parseDayFirst(text, mode);
            if (parsed) setText(formatDayFirst(parsed, mode));
          }}
          onClick={(event) => {
            onClick?.(event);
            // A click into the empty field shows the calendar but leaves the caret there for typing.
            if (text === "") openCalendar(false);
          }}
        />
        <input
          ref={valueRef}
          type="text"
          hidden
          tabIndex={-1}
          aria-hidden="true"
          name={name}
          disabled={disabled}
          {...(value !== undefined
            ? { value, onChange: onChange ?? (() => {}) }
            : { defaultValue, onChange })}
        />
        {canPick && (
          <button
            type="button"
            className="ui-date__button"
            aria-label="فتح التقويم"
            tabIndex={-1}
            onClick={() => openCalendar()}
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
            <Calendar
              mode={mode}
              value={opened.value}
              min={min}
              max={max}
              onPick={pick}
              takeFocus={opened.takeFocus}
            />
          </div>
        )}
      </div>
    </Field>
  );
}
