import { useEffect, useRef, useState } from "react";
import { Button } from "../../kit";
import { usePickerResults, useTravelerSummary } from "./queries";
import "./travelers.css";

export const PICKER_DEBOUNCE_MS = 200;

export interface TravelerPickerProps {
  value: string | null;
  onChange: (id: string) => void;
  id?: string;
}

function useDebounced(text: string, ms: number): string {
  const [settled, setSettled] = useState(text);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(text), ms);
    return () => clearTimeout(timer);
  }, [text, ms]);
  return settled;
}

export function TravelerPicker({ value, onChange, id }: TravelerPickerProps) {
  const [changing, setChanging] = useState(false);
  const [text, setText] = useState("");
  const [active, setActive] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const q = useDebounced(text.trim(), PICKER_DEBOUNCE_MS);
  const results = usePickerResults(q);
  const chosen = useTravelerSummary(value);
  const items = q.length >= 2 ? (results.data?.items ?? []) : [];
  const listId = `${id ?? "traveler-picker"}-list`;

  useEffect(() => {
    if (changing) input.current?.focus();
  }, [changing]);

  const choose = (travelerId: string) => {
    onChange(travelerId);
    setText("");
    setActive(0);
    setChanging(false);
  };

  if (value && !changing) {
    return (
      <div className="traveler-picker traveler-picker__chosen">
        <div>
          <strong>{chosen.data?.fullName ?? "…"}</strong>
          {chosen.data && (
            <div className="traveler-picker__sub">
              {chosen.data.passportNo} · {chosen.data.mobile}
            </div>
          )}
        </div>
        <Button size="sm" onClick={() => setChanging(true)}>
          تغيير
        </Button>
      </div>
    );
  }

  return (
    <div className="traveler-picker">
      <div className="traveler-picker__chosen">
        <input
          ref={input}
          id={id}
          className="ui-input"
          role="combobox"
          aria-expanded={items.length > 0}
          aria-controls={listId}
          aria-autocomplete="list"
          placeholder="اكتب حرفين من الاسم أو الموبايل أو الجواز"
          value={text}
          onChange={(event) => {
            setText(event.currentTarget.value);
            setActive(0);
          }}
          onKeyDown={(event) => {
            if (event.key === "ArrowDown") setActive((i) => Math.min(i + 1, Math.max(items.length - 1, 0)));
            else if (event.key === "ArrowUp") setActive((i) => Math.max(i - 1, 0));
            else if (event.key === "Enter") {
              if (items[active]) choose(items[active].id);
            } else if (event.key === "Escape") setText("");
            else return;
            event.preventDefault();
          }}
        />
        {changing && (
          <Button size="sm" onClick={() => setChanging(false)}>
            إلغاء
          </Button>
        )}
      </div>
      {q.length >= 2 &&
        (items.length > 0 ? (
          <ul className="traveler-picker__list" role="listbox" id={listId}>
            {items.map((t, i) => (
              <li
                key={t.id}
                role="option"
                aria-selected={i === active}
                className={`traveler-picker__option${i === active ? " is-active" : ""}`}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => choose(t.id)}
              >
                <div>{t.fullName}</div>
                <div className="traveler-picker__sub">
                  {t.passportNo} · {t.mobile}
                </div>
              </li>
            ))}
          </ul>
        ) : (
          <div className="note">{results.isFetching ? "جارٍ البحث…" : "ما في نتائج"}</div>
        ))}
    </div>
  );
}
