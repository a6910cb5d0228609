import { hostBridge } from "../host";
import { openBrowserBackend } from "./sqljsAssets";
import { createHostBackend } from "./hostBackend";
import { runLocalMigrations } from "./migrations";
import type { LocalDb, SqlBackend } from "./types";
import { createLocalDb } from "./writeQueue";

let opening: Promise<LocalDb> | null = null;

async function openLocalDb(): Promise<LocalDb> {
  const bridge = hostBridge();
  const raw: SqlBackend = bridge ? createHostBackend(bridge) : await openBrowserBackend();
  await runLocalMigrations(raw);
  return createLocalDb(raw);
}

/** The page's one local database; concurrent first callers share one opening, a failed one is retried. */
export function getLocalDb(): Promise<LocalDb> {
  if (!opening) {
    const attempt = openLocalDb();
    opening = attempt;
    attempt.catch(() => {
      if (opening === attempt) opening = null;
    });
  }
  return opening;
}

/** Forgets the opened database so the next `getLocalDb` opens afresh (tests only). */
export function resetLocalDbForTests(): void {
  opening = null;
}
