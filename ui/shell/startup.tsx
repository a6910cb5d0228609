import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { loadApiSettings } from "../core/api";
import { setLocalMigrations } from "../core/db";
import { restoreSession } from "../core/session";
import { onRemoteChanges } from "../core/sync";
import { startDocuments } from "../features/documents/repository";
import { installDigitNormalization } from "../kit";
import { App, createAppRouter } from "./App";
import { registerFlagFontIfNeeded } from "./flagFont";
import { appLocalMigrations } from "./localMigrations";
import { invalidateAllOnRemoteChanges, queryClient } from "./queryClient";
import { installTheme } from "./theme";

/** The start-up sequence of the window, in its order. */
export async function startApp(root: HTMLElement): Promise<void> {
  setLocalMigrations(appLocalMigrations);
  registerFlagFontIfNeeded();
  installTheme();
  installDigitNormalization();
  await loadApiSettings();
  await restoreSession();
  invalidateAllOnRemoteChanges(queryClient, onRemoteChanges);
  startDocuments(queryClient);
  createRoot(root).render(
    <StrictMode>
      <App client={queryClient} router={createAppRouter()} />
    </StrictMode>,
  );
}
