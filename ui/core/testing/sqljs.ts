import initSqlJs, { type SqlJsStatic } from "sql.js";
import { openSqlJsDatabase } from "../db/browserBackend";
import { runLocalMigrations } from "../db/migrations";
import type { SqlBackend } from "../db/types";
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

/** A fresh in-memory database built by the real migrations and triggers. */
export async function openMigratedDb() {
  const raw = await openEmptyBackend();
  await runLocalMigrations(raw);
  return { raw, db: createLocalDb(raw) };
}
