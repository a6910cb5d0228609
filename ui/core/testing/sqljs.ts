import initSqlJs, { type SqlJsStatic } from "sql.js";
import { openSqlJsDatabase } from "../db/browserBackend";
import { getLocalMigrations } from "../db/localDb";
import { runLocalMigrations } from "../db/migrations";
import type { LocalMigration, SqlBackend } from "../db/types";
import { createLocalDb } from "../db/writeQueue";

let engine: Promise<SqlJsStatic> | null = null;

/** sql.js in Node, loaded once per test file from node_modules. */
export function loadSqlJs(): Promise<SqlJsStatic> {
  engine ??= initSqlJs();
  return engine;
}

export async function openEmptyBackend(): Promise<SqlBackend> {
  return openSqlJsDatabase(await loadSqlJs());
}

/** A fresh in-memory database built by the real migrations (the application's, by default) and triggers. */
export async function openMigratedDb(migrations: readonly LocalMigration[] = getLocalMigrations()) {
  const raw = await openEmptyBackend();
  await runLocalMigrations(raw, migrations);
  return { raw, db: createLocalDb(raw) };
}
