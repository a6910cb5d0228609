import { hostBridge } from "../host";
import { openBrowserBackend } from "./sqljsAssets";
import { createHostBackend } from "./hostBackend";
import { runLocalMigrations } from "./migrations";
import type { LocalDb, LocalMigration, SqlBackend } from "./types";
import { createLocalDb } from "./writeQueue";

let migrations: readonly LocalMigration[] | null = null;
let opening: Promise<LocalDb> | null = null;

/** The application's migration list, passed in at start-up before anything opens the database. */
export function setLocalMigrations(list: readonly LocalMigration[]): void {
  migrations = list;
}

/** The list passed in by `setLocalMigrations`. */
export function getLocalMigrations(): readonly LocalMigration[] {
  if (!migrations) throw new Error("Local migrations not set: the application passes them in at start-up");
  return migrations;
}

async function openLocalDb(): Promise<LocalDb> {
  const list = getLocalMigrations();
  const bridge = hostBridge();
  const raw: SqlBackend = bridge ? createHostBackend(bridge) : await openBrowserBackend();
  await runLocalMigrations(raw, list);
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
