import { errorText } from "../host";
import { installSyncTriggers } from "../sync/triggers";
import { NOW_SQL, sqlString } from "./sqlText";
import type { LocalMigration, SqlBackend } from "./types";

/** Bookkeeping of synchronisation; idempotent, and re-enables capture after an interrupted apply. */
export const CORE_SCRIPT = `
CREATE TABLE IF NOT EXISTS _migrations (
  id TEXT PRIMARY KEY,
  applied_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS _outbox (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  op TEXT NOT NULL,
  data TEXT NOT NULL,
  client_ts TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  last_error TEXT
);
CREATE INDEX IF NOT EXISTS _outbox_entity_id ON _outbox (entity_id);
CREATE TABLE IF NOT EXISTS _sync_state (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  last_pulled_version INTEGER NOT NULL DEFAULT 0,
  last_sync_at TEXT,
  applying INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO _sync_state (id) VALUES (1);
UPDATE _sync_state SET applying = 0;
-- Pulled records the device could not store, kept to be tried again.
CREATE TABLE IF NOT EXISTS _sync_held (
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  change TEXT NOT NULL,
  reason TEXT NOT NULL,
  PRIMARY KEY (entity, entity_id)
);
`;

// Kept for the sync apply, which imports it from here.
export { NOW_SQL };

function firstDuplicateId(migrations: readonly LocalMigration[]): string | null {
  const seen = new Set<string>();
  for (const { id } of migrations) {
    if (seen.has(id)) return id;
    seen.add(id);
  }
  return null;
}

/** One text: the migration and its record commit together or not at all. */
export function migrationText(migration: LocalMigration): string {
  return [
    "BEGIN;",
    `${migration.sql};`,
    `INSERT INTO _migrations (id, applied_at) VALUES (${sqlString(migration.id)}, ${NOW_SQL});`,
    "COMMIT;",
  ].join("\n");
}

/** Tables of every `sync` list, without repeats, in order of first appearance. */
export function syncedTables(migrations: readonly LocalMigration[]): string[] {
  return [...new Set(migrations.flatMap((m) => m.sync ?? []))];
}

/** Brings the database up to `migrations`, the application's list in the order a fresh database is built. */
export async function runLocalMigrations(
  raw: SqlBackend,
  migrations: readonly LocalMigration[],
): Promise<void> {
  const duplicate = firstDuplicateId(migrations);
  if (duplicate !== null) throw new Error(`Duplicate local migration id: ${duplicate}`);

  await raw.execute(CORE_SCRIPT);
  const applied = new Set((await raw.select<{ id: string }>("SELECT id FROM _migrations")).map((r) => r.id));

  for (const migration of migrations) {
    if (applied.has(migration.id)) continue;
    try {
      await raw.execute(migrationText(migration));
    } catch (error) {
      await raw.execute("ROLLBACK").catch(() => undefined);
      throw new Error(`Local migration ${migration.id} failed: ${errorText(error)}`, { cause: error });
    }
  }

  for (const table of syncedTables(migrations)) await installSyncTriggers(raw, table);
}
