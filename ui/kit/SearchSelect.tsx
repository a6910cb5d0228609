import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { classNames } from "./Button";
import { useFieldId } from "./Field";
import { filterOptions, type SearchOption } from "./match";
import { hideFromTopLayer, popoverMode, showInTopLayer } from "./topLayer";

export interface SearchSelectProps {
  id?: string;
  options: readonly SearchOption[];
  value: string;
  onChange: (value: string) => void;
  display: ReactNode;
  buttonClassName?: string;
  disabled?: boolean;
  searchPlaceholder?: string;
  emptyText?: string;
  minPanelWidth?: number;
  onBlur?: () => void;
  "aria-invalid"?: boolean;
  "aria-describedby"?: string;
}

const MAX_PANEL = 340;
const MIN_ROOM_BELOW = 160;
const EDGE = 8;

function wantedPanelHeight(optionCount: number): number {
  return Math.min(MAX_PANEL, 56 + 40 * Math.min(7, Math.max(1, optionCount)));
}

const roomBelow = (rect: DOMRect) => window.innerHeight - rect.bottom - 16;

function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && node.scrollHeight > node.clientHeight) return node;
  }
  const root = document.scrollingElement as HTMLElement | null;
  return root && root.scrollHeight > root.clientHeight ? root : null;
}

function placePanel(panel: HTMLElement, button: HTMLElement, minPanelWidth: number) {
  const rect = button.getBoundingClientRect();
  const width = Math.max(rect.width, minPanelWidth);
  const left = Math.max(EDGE, Math.min(rect.left, window.innerWidth - width - EDGE));
  const below = roomBelow(rect);
  const style: Partial<CSSStyleDeclaration> = {
    position: "fixed",
    margin: "0",
    width: `${width}px`,
    left: `${left}px`,
  };
  if (below >= MIN_ROOM_BELOW) {
    Object.assign(style, {
      top: `${rect.bottom + 4}px`,
      bottom: "auto",
      maxHeight: `${Math.min(MAX_PANEL, below)}px`,
    });
  } else {
    Object.assign(style, {
      top: "auto",
      bottom: `${window.innerHeight - rect.top + 4}px`,
      maxHeight: `${Math.min(MAX_PANEL, rect.top - 16)}px`,
    });
  }
  Object.assign(panel.style, style);
}

export function SearchSelect({
  id,
  options,
  value,
  onChange,
  display,
  buttonClassName,
  disabled,
  searchPlaceholder = "ابحث…",
  emptyText = "لا توجد نتائج",
  minPanelWidth = 0,
  onBlur,
  ...aria
}: SearchSelectProps) {
  const baseId = useFieldId(id);
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const search = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const shown = filterOptions(options, query);
  const latest = useRef({ onBlur });
  useEffect(() => {
    latest.current = { onBlur };
  });

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };

  const openPanel = () => {
    const element = button.current;
    if (!element || disabled) return;
    setQuery("");
    setActive(
      Math.max(
        0,
        options.findIndex((option) => option.value === value),
      ),
    );
    const shortfall = wantedPanelHeight(options.length) - roomBelow(element.getBoundingClientRect());
    const scroller = shortfall > 0 ? scrollingAncestor(element) : null;
    if (scroller && scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop > 1) {
      scroller.scrollTop += shortfall;
      requestAnimationFrame(() => requestAnimationFrame(() => setOpen(true)));
    } else {
      setOpen(true);
    }
  };

  useLayoutEffect(() => {
    if (!open || !panel.current || !button.current) return;
    showInTopLayer(panel.current);
    placePanel(panel.current, button.current, minPanelWidth);
    search.current?.focus({ preventScroll: true });
    const current = panel.current;
    return () => hideFromTopLayer(current);
  }, [open, minPanelWidth]);

  useEffect(() => {
    if (!open) return;
    const inside = (target: EventTarget | null) => target instanceof Node && !!root.current?.contains(target);
    const onPointerDown = (event: MouseEvent) => {
      if (inside(event.target)) return;
      setOpen(false);
      latest.current.onBlur?.();
    };
    // Only a scroll that moves the button closes the panel: a text field scrolling its own text back when it
    // loses focus (a long number, for one) happens just as the panel opens.
    const onScroll = (event: Event) => {
      const target = event.target;
      const movesButton =
        target instanceof Document || (target instanceof Node && target.contains(root.current));
      if (movesButton && !inside(target)) setOpen(false);
    };
    const onResize = () => setOpen(false);
    document.addEventListener("mousedown", onPointerDown, true);
    document.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", onResize);
    return () => {
      document.removeEventListener("mousedown", onPointerDown, true);
      document.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", onResize);
    };
  }, [open]);

  useEffect(() => {
    if (open) list.current?.querySelector(".is-active")?.scrollIntoView?.({ block: "nearest" });
  }, [open, active, query]);

  const pick = (option: SearchOption) => {
    onChange(option.value);
    close(true);
  };

  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    const handled = ["ArrowDown", "ArrowUp", "Enter", "Escape"].includes(event.key);
    if (!handled) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.key === "ArrowDown") setActive(Math.min(active + 1, shown.length - 1));
    else if (event.key === "ArrowUp") setActive(Math.max(active - 1, 0));
    else if (event.key === "Enter" && shown[active]) pick(shown[active]);
    else if (event.key === "Escape") close(true);
  };

  const onButtonKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (!open && ["ArrowDown", "Enter", " "].includes(event.key)) {
      event.preventDefault();
      openPanel();
    }
  };

  const listId = `${baseId}-list`;
  return (
    <div className="ui-ss" ref={root}>
      <button
        id={baseId}
        ref={button}
        type="button"
        className={classNames("ui-ss__button", buttonClassName)}
        aria-haspopup="listbox"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => (open ? close(false) : openPanel())}
        onKeyDown={onButtonKey}
        {...aria}
      >
        <span className="ui-ss__display">{display}</span>
        <span className="ui-ss__chevron" aria-hidden="true">
          ▾
        </span>
      </button>
      {open && (
        <div ref={panel} popover={popoverMode("manual")} className="ui-popup ui-ss__panel" dir="rtl">
          <input
            ref={search}
            type="search"
            className="ui-input ui-ss__search"
            placeholder={searchPlaceholder}
            aria-label={searchPlaceholder}
            role="combobox"
            aria-expanded="true"
            aria-controls={listId}
            aria-activedescendant={shown[active] ? `${listId}-${active}` : undefined}
            value={query}
            onChange={(event) => {
              setQuery(event.target.value);
              setActive(0);
            }}
            onKeyDown={onSearchKey}
          />
          <ul className="ui-ss__list" role="listbox" id={listId} ref={list}>
            {shown.length === 0 && <li className="ui-ss__empty">{emptyText}</li>}
            {shown.map((option, index) => (
              <li
                key={option.value}
                id={`${listId}-${index}`}
                role="option"
                aria-selected={index === active}
                className={classNames(
                  "ui-ss__option",
                  index === active && "is-active",
                  option.value === value && "is-selected",
                )}
                onMouseEnter={() => setActive(index)}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => pick(option)}
              >
                <span className="ui-ss__label">{option.label}</span>
                {option.hint != null && <span className="ui-ss__hint">{option.hint}</span>}
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
