import { useEffect, useRef, useState } from "react";

export const SEARCH_DEBOUNCE_MS = 250;

/** The list's search box: reports the trimmed text once typing pauses. */
export function TravelerSearchBox({ initial, onSearch }: { initial: string; onSearch: (q: string) => void }) {
  const [text, setText] = useState(initial);
  const reported = useRef(initial.trim());
  const latest = useRef(onSearch);
  useEffect(() => {
    latest.current = onSearch;
  });

  useEffect(() => {
    const q = text.trim();
    if (q === reported.current) return;
    const timer = setTimeout(() => {
      reported.current = q;
      latest.current(q);
    }, SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [text]);

  return (
    <div className="traveler-search">
      <input
        type="search"
        className="ui-input"
        placeholder="ابحث بالاسم أو الموبايل أو رقم الجواز"
        aria-label="بحث عن مسافر"
        autoFocus
        value={text}
        onChange={(event) => setText(event.currentTarget.value)}
      />
      {text !== "" && (
        <button
          type="button"
          className="traveler-search__clear"
          aria-label="مسح البحث"
          onClick={() => setText("")}
        >
          ×
        </button>
      )}
    </div>
  );
}
