import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { loadApiSettings } from "../core/api";
import { restoreSession } from "../core/session";
import { onRemoteChanges } from "../core/sync";
import { installDigitNormalization } from "../kit";
import { App, createAppRouter } from "./App";
import { registerFlagFontIfNeeded } from "./flagFont";
import { queryClient } from "./queryClient";
import { installTheme } from "./theme";

/** The start-up sequence of the window, in its order. */
export async function startApp(root: HTMLElement): Promise<void> {
  registerFlagFontIfNeeded();
  installTheme();
  installDigitNormalization();
  await loadApiSettings();
  await restoreSession();
  // A pull that brought changes makes every screen on display re-read.
  onRemoteChanges(() => void queryClient.invalidateQueries());
  createRoot(root).render(
    <StrictMode>
      <App client={queryClient} router={createAppRouter()} />
    </StrictMode>,
  );
}
