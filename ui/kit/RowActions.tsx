import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { IconButton, type GlyphName } from "./IconButton";
import { popoverMode, useTopLayerPopup } from "./topLayer";

export interface RowAction {
  glyph: GlyphName;
  label: string;
  onClick: () => void;
  variant?: "default" | "danger";
  disabled?: boolean;
}

/**
 * The actions of one table row: glyph buttons while the table has room, one "more" button opening a menu of
 * the same actions when it is narrow (the style sheet chooses by the table's width).
 */
export function RowActions({ label, actions }: { label: string; actions: readonly RowAction[] }) {
  return (
    <div className="ui-row-actions">
      <div className="ui-row-actions__inline">
        {actions.map((action) => (
          <IconButton
            key={action.label}
            glyph={action.glyph}
            label={action.label}
            variant={action.variant}
            disabled={action.disabled}
            onClick={action.onClick}
          />
        ))}
      </div>
      <RowMenu label={label} actions={actions} />
    </div>
  );
}

/** Places the menu under its button, growing toward the end (left) side; above it when there is no room. */
function placeMenu(menu: HTMLElement, anchor: HTMLElement) {
  const rect = anchor.getBoundingClientRect();
  const left = Math.max(8, Math.min(rect.right - menu.offsetWidth, window.innerWidth - menu.offsetWidth - 8));
  const below = rect.bottom + 4;
  const fitsBelow = below + menu.offsetHeight <= window.innerHeight - 8;
  const top = fitsBelow ? below : Math.max(8, rect.top - 4 - menu.offsetHeight);
  Object.assign(menu.style, { position: "fixed", margin: "0", left: `${left}px`, top: `${top}px` });
}

function RowMenu({ label, actions }: { label: string; actions: readonly RowAction[] }) {
  const [open, setOpen] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const items = () => [
    ...(menu.current?.querySelectorAll<HTMLButtonElement>("[role=menuitem]:enabled") ?? []),
  ];

  useTopLayerPopup(open, menu, trigger, placeMenu, () => setOpen(false));
  useLayoutEffect(() => {
    if (open) items()[0]?.focus();
  }, [open]);

  const close = () => {
    setOpen(false);
    trigger.current?.focus();
  };

  const onMenuKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const all = items();
    const at = all.indexOf(document.activeElement as HTMLButtonElement);
    const target = {
      ArrowDown: all[(at + 1) % all.length],
      ArrowUp: all[(at - 1 + all.length) % all.length],
      Home: all[0],
      End: all.at(-1),
    }[event.key];
    if (target) {
      event.preventDefault();
      target.focus();
    } else if (event.key === "Escape") {
      event.preventDefault();
      close();
    } else if (event.key === "Tab") {
      setOpen(false);
    }
  };

  return (
    <div className="ui-row-actions__menu">
      <IconButton
        ref={trigger}
        glyph="more"
        label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown") {
            event.preventDefault();
            setOpen(true);
          }
        }}
      />
      {open && (
        <div
          ref={menu}
          popover={popoverMode("auto")}
          role="menu"
          aria-label={label}
          className="ui-popup ui-menu"
          dir="rtl"
          onKeyDown={onMenuKey}
        >
          {actions.map((action) => (
            <button
              key={action.label}
              type="button"
              role="menuitem"
              className={
                action.variant === "danger" ? "ui-menu__item ui-menu__item--danger" : "ui-menu__item"
              }
              disabled={action.disabled}
              onClick={() => {
                close();
                action.onClick();
              }}
            >
              {action.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
