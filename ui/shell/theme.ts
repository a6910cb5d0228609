import { createStore } from "../core/store";

export type Theme = "light" | "dark";
export const THEME_KEY = "tarvo.theme";

const themeStore = createStore<Theme>("light");

export const getTheme = themeStore.get;
export const subscribeTheme = themeStore.subscribe;
export const useTheme = themeStore.use;

function storedTheme(): Theme | null {
  try {
    const value = localStorage.getItem(THEME_KEY);
    return value === "light" || value === "dark" ? value : null;
  } catch {
    return null;
  }
}

function apply(theme: Theme) {
  document.documentElement.setAttribute("data-theme", theme);
  themeStore.set(theme);
}

/** The user's switch: kept in storage when possible, applied to this window in any case. */
export function setTheme(theme: Theme) {
  try {
    localStorage.setItem(THEME_KEY, theme);
  } catch {
    // Storage unavailable: the choice still holds for this window.
  }
  apply(theme);
}

/** Applies the stored choice, else the system preference, and follows later changes of the system preference. */
export function installTheme(): () => void {
  const query =
    typeof window.matchMedia === "function" ? window.matchMedia("(prefers-color-scheme: dark)") : null;
  const reapply = () => apply(storedTheme() ?? (query?.matches ? "dark" : "light"));
  reapply();
  query?.addEventListener("change", reapply);
  return () => query?.removeEventListener("change", reapply);
}
