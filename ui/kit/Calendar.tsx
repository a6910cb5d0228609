import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { classNames } from "./Button";
import {
  DAY_KEY_STEPS,
  MONTH_NAMES,
  WEEKDAY_HEADERS,
  addDays,
  addMonths,
  daysInMonth,
  formatDate,
  formatMonth,
  initialMonthView,
  isOutOfRange,
  leadingBlanks,
  parseCalendarValue,
  tabStopDay,
  todayDate,
  yearOptions,
  type MonthView,
} from "./calendarRules";

export interface CalendarProps {
  mode: "date" | "month";
  value: string;
  min?: string;
  max?: string;
  onPick: (value: string) => void;
  /** False leaves focus where it is on opening (the field being typed in). */
  takeFocus?: boolean;
}

/** Drawn afresh on every opening: state starts from the value at mount. */
export function Calendar(props: CalendarProps) {
  return props.mode === "date" ? <DayCalendar {...props} /> : <MonthCalendar {...props} />;
}

function DayCalendar({ value, min, max, onPick, takeFocus = true }: CalendarProps) {
  const today = todayDate();
  const [view, setView] = useState<MonthView>(() => initialMonthView(value, max, today));
  const [focusTarget, setFocusTarget] = useState<string | null>(null);
  const grid = useRef<HTMLDivElement>(null);
  const years = yearOptions(min, max, view.year, today);
  const shownMonth = formatMonth(view.year, view.month);
  const stop = tabStopDay(view, value, today);

  useEffect(() => {
    const root = grid.current;
    if (!root || (focusTarget === null && !takeFocus)) return;
    const wanted = focusTarget ?? (value.startsWith(shownMonth) ? value : null);
    const cell =
      (wanted && root.querySelector<HTMLButtonElement>(`[data-date="${wanted}"]`)) ||
      root.querySelector<HTMLButtonElement>('button[tabindex="0"]') ||
      root.querySelector<HTMLButtonElement>(`[data-date="${today}"]`);
    cell?.focus();
    // Only on mount and after keyboard moves: clicks on the selectors keep their own focus.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusTarget]);

  const onDayKey = (event: KeyboardEvent<HTMLButtonElement>, date: string) => {
    const step = DAY_KEY_STEPS[event.key];
    if (step !== undefined) {
      event.preventDefault();
      const target = addDays(date, step);
      if (!target.startsWith(shownMonth)) setView(addMonths(view, step > 0 ? 1 : -1));
      setFocusTarget(target);
    } else if (event.key === "PageUp" || event.key === "PageDown") {
      event.preventDefault();
      const next = addMonths(view, event.key === "PageUp" ? -1 : 1);
      setView(next);
      // Keep the keyboard in the grid: the same day of the new month, or its last day.
      const day = Math.min(Number(date.slice(8)), daysInMonth(next.year, next.month));
      setFocusTarget(formatDate(next.year, next.month, day));
    }
  };

  const blanks = leadingBlanks(view.year, view.month);
  const days = Array.from({ length: daysInMonth(view.year, view.month) }, (_, i) => i + 1);

  return (
    <div className="ui-cal">
      <div className="ui-cal__head">
        <button
          type="button"
          className="ui-cal__nav"
          aria-label="الشهر السابق"
          onClick={() => setView(addMonths(view, -1))}
        >
          ›
        </button>
        <select
          aria-label="الشهر"
          className="ui-cal__select"
          value={view.month}
          onChange={(event) => setView({ ...view, month: Number(event.target.value) })}
        >
          {MONTH_NAMES.map((name, index) => (
            <option key={name} value={index}>
              {name}
            </option>
          ))}
        </select>
        <select
          aria-label="السنة"
          className="ui-cal__select"
          value={view.year}
          onChange={(event) => setView({ ...view, year: Number(event.target.value) })}
        >
          {years.map((year) => (
            <option key={year} value={year}>
              {year}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="ui-cal__nav"
          aria-label="الشهر التالي"
          onClick={() => setView(addMonths(view, 1))}
        >
          ‹
        </button>
      </div>
      <div className="ui-cal__grid" ref={grid} role="grid">
        {WEEKDAY_HEADERS.map((name) => (
          <div key={name} className="ui-cal__weekday" role="columnheader">
            {name}
          </div>
        ))}
        {Array.from({ length: blanks }, (_, i) => (
          <div key={`blank-${i}`} className="ui-cal__blank" data-blank="" />
        ))}
        {days.map((day) => {
          const date = formatDate(view.year, view.month, day);
          return (
            <button
              type="button"
              key={date}
              data-date={date}
              className={classNames(
                "ui-cal__day",
                date === value && "is-selected",
                date === today && "is-today",
              )}
              aria-label={`${day} ${MONTH_NAMES[view.month]} ${view.year}`}
              aria-pressed={date === value}
              tabIndex={day === stop ? 0 : -1}
              disabled={isOutOfRange(date, min, max)}
              onClick={() => onPick(date)}
              onKeyDown={(event) => onDayKey(event, date)}
            >
              {day}
            </button>
          );
        })}
      </div>
      <div className="ui-cal__foot">
        <button
          type="button"
          className="ui-btn ui-btn--sm"
          disabled={isOutOfRange(today, min, max)}
          onClick={() => onPick(today)}
        >
          اليوم
        </button>
        {value && (
          <button type="button" className="ui-btn ui-btn--sm" onClick={() => onPick("")}>
            مسح
          </button>
        )}
      </div>
    </div>
  );
}

function MonthCalendar({ value, min, max, onPick, takeFocus = true }: CalendarProps) {
  const today = todayDate();
  const thisMonth = today.slice(0, 7);
  const [year, setYear] = useState(() => initialMonthView(value, max, today).year);
  const years = yearOptions(min, max, year, today);
  const firstYear = Math.min(...years);
  const lastYear = Math.max(...years);
  const grid = useRef<HTMLDivElement>(null);
  const selected = parseCalendarValue(value) ? value.slice(0, 7) : "";

  useEffect(() => {
    const root = grid.current;
    if (!takeFocus) return;
    const cell =
      root?.querySelector<HTMLButtonElement>(".is-selected:not(:disabled)") ??
      root?.querySelector<HTMLButtonElement>(".is-today:not(:disabled)");
    cell?.focus();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <div className="ui-cal ui-cal--months">
      <div className="ui-cal__head">
        <button
          type="button"
          className="ui-cal__nav"
          aria-label="السنة السابقة"
          disabled={year <= firstYear}
          onClick={() => setYear(year - 1)}
        >
          ›
        </button>
        <div className="ui-cal__title">{year}</div>
        <button
          type="button"
          className="ui-cal__nav"
          aria-label="السنة التالية"
          disabled={year >= lastYear}
          onClick={() => setYear(year + 1)}
        >
          ‹
        </button>
      </div>
      <div className="ui-cal__months" ref={grid}>
        {MONTH_NAMES.map((name, index) => {
          const month = formatMonth(year, index);
          return (
            <button
              type="button"
              key={month}
              className={classNames(
                "ui-cal__month",
                month === selected && "is-selected",
                month === thisMonth && "is-today",
              )}
              aria-pressed={month === selected}
              disabled={isOutOfRange(month, min, max)}
              onClick={() => onPick(month)}
            >
              {name}
            </button>
          );
        })}
      </div>
      <div className="ui-cal__foot">
        <button
          type="button"
          className="ui-btn ui-btn--sm"
          disabled={isOutOfRange(thisMonth, min, max)}
          onClick={() => onPick(thisMonth)}
        >
          هذا الشهر
        </button>
      </div>
    </div>
  );
}
