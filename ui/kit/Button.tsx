import type { ButtonHTMLAttributes } from "react";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: "default" | "primary" | "danger";
  size?: "md" | "sm";
}

export function classNames(...names: (string | false | null | undefined)[]): string {
  return names.filter(Boolean).join(" ");
}

export function buttonClass(variant: ButtonProps["variant"] = "default", size: ButtonProps["size"] = "md") {
  return classNames("ui-btn", variant !== "default" && `ui-btn--${variant}`, size === "sm" && "ui-btn--sm");
}

export function Button({ variant, size, type = "button", className, ...rest }: ButtonProps) {
  return <button type={type} className={classNames(buttonClass(variant, size), className)} {...rest} />;
}
