import { placeholders } from "../db/sqlText";
import type { SqlBackend } from "../db/types";

export const uuid = (n: number) => `00000000-0000-4000-8000-${n.toString(16).padStart(12, "0")}`;

export function travelerRow(n: number, fields: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: uuid(n),
    tenant_id: "o",
    full_name: `مسافر ${n}`,
    father_name: "محمد",
    mother_name: "فاطمة",
    mobile: "0999000000",
    address: "دمشق",
    birth_date: "1990-01-01",
    passport_no: `N${n}`,
    passport_expiry: "2030-01-01",
    updated_at: "2026-01-01T00:00:00.000Z",
    ...fields,
  };
}

export async function insertRow(raw: SqlBackend, table: string, row: Record<string, unknown>): Promise<void> {
  const columns = Object.keys(row);
  await raw.execute(
    `INSERT INTO ${table} (${columns.join(", ")}) VALUES (${placeholders(columns.length)})`,
    Object.values(row),
  );
}

/** Every row of every table, for comparing two databases. */
export async function dumpTables(
  raw: SqlBackend,
  tables: readonly string[],
): Promise<Record<string, unknown[]>> {
  const dump: Record<string, unknown[]> = {};
  for (const table of tables) {
    dump[table] = await raw.select(`SELECT * FROM ${table} ORDER BY rowid`);
  }
  return dump;
}

export async function outboxRows(raw: SqlBackend) {
  const rows = await raw.select<{
    seq: number;
    entity: string;
    entity_id: string;
    op: string;
    data: string;
    attempts: number;
    last_error: string | null;
  }>("SELECT seq, entity, entity_id, op, data, attempts, last_error FROM _outbox ORDER BY seq");
  return rows.map((r) => ({ ...r, data: JSON.parse(r.data) as Record<string, unknown> }));
}
