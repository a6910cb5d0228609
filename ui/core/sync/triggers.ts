import type { SqlBackend } from "../db/types";
import { NOW_SQL, sqlString } from "../db/sqlText";
import { SYNC_ENTITY_PATTERN } from "../../shared/sync";

const GUARD = "WHEN (SELECT applying FROM _sync_state WHERE id = 1) = 0";

export async function tableColumns(raw: SqlBackend, table: string): Promise<string[]> {
  const rows = await raw.select<{ name: string }>(`PRAGMA table_info("${table}")`);
  return rows.map((r) => r.name);
}

function insertPayload(columns: readonly string[]): string {
  return `json_object(${columns.map((c) => `'${c}', NEW."${c}"`).join(", ")})`;
}

/** Unchanged columns all write to the scratch key `_`, removed at the end. */
function updatePayload(columns: readonly string[]): string {
  const pairs = columns
    .filter((c) => c !== "id")
    .map((c) => `CASE WHEN NEW."${c}" IS NOT OLD."${c}" THEN '$.${c}' ELSE '$._' END, NEW."${c}"`);
  return `json_remove(json_set('{}', '$.id', NEW.id${pairs.map((p) => `, ${p}`).join("")}), '$._')`;
}

function outboxInsert(table: string, op: string, payload: string): string {
  return `INSERT INTO _outbox (entity, entity_id, op, data, client_ts) VALUES (${sqlString(table)}, NEW.id, ${op}, ${payload}, ${NOW_SQL});`;
}

/** The text that drops and re-creates both capture triggers of a table with these columns. */
export function syncTriggersSql(table: string, columns: readonly string[]): string {
  const softDelete = columns.includes("deleted_at");
  const insertOp = softDelete
    ? "CASE WHEN NEW.deleted_at IS NOT NULL THEN 'delete' ELSE 'upsert' END"
    : "'upsert'";
  const updateOp = softDelete
    ? "CASE WHEN NEW.deleted_at IS NOT NULL AND OLD.deleted_at IS NULL THEN 'delete' ELSE 'upsert' END"
    : "'upsert'";
  return [
    `DROP TRIGGER IF EXISTS "_sync_${table}_ai";`,
    `DROP TRIGGER IF EXISTS "_sync_${table}_au";`,
    `CREATE TRIGGER "_sync_${table}_ai" AFTER INSERT ON "${table}" ${GUARD}`,
    `BEGIN ${outboxInsert(table, insertOp, insertPayload(columns))} END;`,
    `CREATE TRIGGER "_sync_${table}_au" AFTER UPDATE ON "${table}" ${GUARD}`,
    `BEGIN ${outboxInsert(table, updateOp, updatePayload(columns))} END;`,
  ].join("\n");
}

/** Rebuilds the capture triggers from the table's current columns, so added columns are captured. */
export async function installSyncTriggers(raw: SqlBackend, table: string): Promise<void> {
  if (!SYNC_ENTITY_PATTERN.test(table)) throw new Error(`Invalid sync table name: ${table}`);
  const columns = await tableColumns(raw, table);
  if (!columns.includes("id")) throw new Error(`Sync table ${table} needs an id column`);
  await raw.execute(syncTriggersSql(table, columns));
}
