import type { ButtonHTMLAttributes, Ref } from "react";
import { buttonClass, classNames, type ButtonProps } from "./Button";

// Line glyphs of row actions, drawn in the current text colour.
const GLYPHS = {
  edit: "M4 20h4L19 9l-4-4L4 16zM13.5 6.5l4 4",
  key: "M8 15a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM11.5 12H21M18 12v3M15 12v2",
  pause: "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM10 9v6M14 9v6",
  play: "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM10 8.5v7l5.5-3.5z",
  trash: "M4 7h16M10 11v6M14 11v6M6 7l1 13h10l1-13M9 7V4h6v3",
  ban: "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM5.6 5.6l12.8 12.8",
  more: "M5 13a1 1 0 1 0 0-2 1 1 0 0 0 0 2zM12 13a1 1 0 1 0 0-2 1 1 0 0 0 0 2zM19 13a1 1 0 1 0 0-2 1 1 0 0 0 0 2z",
} as const;

export type GlyphName = keyof typeof GLYPHS;

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "children"> {
  glyph: GlyphName;
  /** The action's name: the tooltip and what assistive technology reads. */
  label: string;
  variant?: ButtonProps["variant"];
  ref?: Ref<HTMLButtonElement>;
}

/** A small square button showing only a glyph, so row actions fit the narrowest table. */
export function IconButton({
  glyph,
  label,
  variant,
  title,
  className,
  type = "button",
  ...rest
}: IconButtonProps) {
  return (
    <button
      type={type}
      className={classNames(buttonClass(variant, "sm"), "ui-btn--icon", className)}
      aria-label={label}
      title={title ?? label}
      {...rest}
    >
      <LineGlyph path={GLYPHS[glyph]} />
    </button>
  );
}

/** A 24-unit line drawing in the current text colour, hidden from assistive technology. */
export function LineGlyph({ path, size = 18 }: { path: string; size?: number }) {
  return (
    <svg
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d={path} />
    </svg>
  );
}
