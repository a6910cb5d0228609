import type { LocalDb, SqlBackend, SqlValue } from "../db/types";
import { toSqlValue } from "../db/sqlText";
import { NOW_SQL } from "../db/migrations";
import { SYNC_ENTITY_PATTERN, toSnakeCase } from "../../shared/sync";

/** A change as pulled; nothing in it is trusted to have the right shape. */
export interface PulledChange {
  entity: string;
  id: string;
  op: string;
  data?: Record<string, unknown> | null;
  clientTs: string;
}

export interface TableShape {
  /** Column names in table order; empty when the entity has no local table. */
  columns: string[];
  /** Columns that refuse NULL and have no default: an insert must name them. */
  required: Set<string>;
  /** `id` alone is the primary key, so it can be the target of an upsert. */
  idIsKey: boolean;
}

interface ColumnInfo {
  name: string;
  notnull: number;
  dflt_value: unknown;
  pk: number;
}

export async function readTableShape(raw: SqlBackend, table: string): Promise<TableShape> {
  const info = await raw.select<ColumnInfo>(`PRAGMA table_info("${table}")`);
  const keys = info.filter((c) => c.pk > 0);
  return {
    columns: info.map((c) => c.name),
    required: new Set(
      info.filter((c) => c.notnull && c.dflt_value === null && c.pk === 0).map((c) => c.name),
    ),
    idIsKey: keys.length === 1 && keys[0].name === "id",
  };
}

/** Column name and SQL value of each field the local table has, in table order. */
export function localRow(change: PulledChange, shape: TableShape): Map<string, SqlValue> {
  const fields = new Map<string, unknown>();
  for (const [key, value] of Object.entries({ ...(change.data ?? {}), id: change.id })) {
    fields.set(toSnakeCase(key), value);
  }
  const deletedAt = fields.get("deleted_at");
  if (
    change.op === "delete" &&
    shape.columns.includes("deleted_at") &&
    (deletedAt === null || deletedAt === undefined)
  ) {
    fields.set("deleted_at", change.clientTs);
  }
  const row = new Map<string, SqlValue>();
  for (const column of shape.columns) {
    if (fields.has(column)) row.set(column, toSqlValue(fields.get(column)));
  }
  return row;
}

const quoted = (name: string) => `"${name}"`;

/** Writes one pulled change: an update of the given columns when the row exists, an insert otherwise. */
export async function applyPulledChange(
  raw: SqlBackend,
  change: PulledChange,
  shape: TableShape,
): Promise<void> {
  if (shape.columns.length === 0) return;
  const row = localRow(change, shape);
  const table = quoted(change.entity);
  const id = row.get("id");
  const exists = await raw.select(`SELECT 1 FROM ${table} WHERE id = ?`, [id]);
  if (exists.length > 0) {
    const updated = [...row.keys()].filter((c) => c !== "id");
    if (updated.length === 0) return;
    await raw.execute(
      `UPDATE ${table} SET ${updated.map((c) => `${quoted(c)} = ?`).join(", ")} WHERE id = ?`,
      [...updated.map((c) => row.get(c)), id],
    );
  } else {
    const columns = [...row.keys()];
    await raw.execute(
      `INSERT INTO ${table} (${columns.map(quoted).join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
      [...row.values()],
    );
  }
}

/** The variable limit of SQLite since 3.32; both engines in use are newer. */
const SQL_VARIABLE_LIMIT = 32766;

interface Run {
  entity: string;
  shape: TableShape;
  columns: string[];
  changes: PulledChange[];
  rows: SqlValue[][];
}

/**
 * A run of consecutive changes of one table and one column set goes as one multi-row upsert. An
 * upsert checks NOT NULL before it finds the existing row, so a run that lacks a required column, or a
 * table whose key is not `id`, takes the per-change path: the rows left behind are the same.
 */
async function writeRun(raw: SqlBackend, run: Run): Promise<void> {
  const fitsUpsert = run.shape.idIsKey && [...run.shape.required].every((c) => run.columns.includes(c));
  if (!fitsUpsert) {
    for (const change of run.changes) await applyPulledChange(raw, change, run.shape);
    return;
  }
  const updated = run.columns.filter((c) => c !== "id");
  const onConflict =
    updated.length === 0
      ? "DO NOTHING"
      : `DO UPDATE SET ${updated.map((c) => `${quoted(c)} = excluded.${quoted(c)}`).join(", ")}`;
  const tuple = `(${run.columns.map(() => "?").join(", ")})`;
  await raw.execute(
    `INSERT INTO ${quoted(run.entity)} (${run.columns.map(quoted).join(", ")}) VALUES ${run.rows.map(() => tuple).join(", ")}
     ON CONFLICT (id) ${onConflict}`,
    run.rows.flat(),
  );
}

type ShapeOf = (entity: string) => Promise<TableShape>;

/** Applies a page's changes in page order with as few statements as the batching above allows. */
export async function applyChangesBatched(
  raw: SqlBackend,
  changes: readonly PulledChange[],
  shapeOf: ShapeOf,
) {
  let run: Run | null = null;
  for (const change of changes) {
    if (!SYNC_ENTITY_PATTERN.test(change.entity)) continue;
    const shape = await shapeOf(change.entity);
    if (shape.columns.length === 0) continue;
    const row = localRow(change, shape);
    const columns = [...row.keys()];
    const joins =
      run !== null &&
      run.entity === change.entity &&
      run.columns.join() === columns.join() &&
      (run.rows.length + 1) * columns.length <= SQL_VARIABLE_LIMIT;
    if (!joins) {
      if (run) await writeRun(raw, run);
      run = { entity: change.entity, shape, columns, changes: [], rows: [] };
    }
    run!.changes.push(change);
    run!.rows.push([...row.values()]);
  }
  if (run) await writeRun(raw, run);
}

export async function applyChangesOneByOne(
  raw: SqlBackend,
  changes: readonly PulledChange[],
  shapeOf: ShapeOf,
) {
  for (const change of changes) {
    if (!SYNC_ENTITY_PATTERN.test(change.entity)) continue;
    await applyPulledChange(raw, change, await shapeOf(change.entity));
  }
}

export type ApplyChanges = typeof applyChangesBatched;

/**
 * One write section with capture off, in one transaction: a page lands whole or not at all, and its
 * statements share one commit instead of one each. The version is recorded with the page's rows, and
 * capture is switched back on whatever happens.
 */
export function applyPulledPage(
  db: LocalDb,
  changes: readonly PulledChange[],
  version: number,
  applyChanges: ApplyChanges = applyChangesBatched,
): Promise<void> {
  return db.write(async (raw) => {
    await raw.execute("BEGIN");
    try {
      await raw.execute("UPDATE _sync_state SET applying = 1 WHERE id = 1");
      const shapes = new Map<string, Promise<TableShape>>();
      const shapeOf: ShapeOf = (entity) => {
        if (!shapes.has(entity)) shapes.set(entity, readTableShape(raw, entity));
        return shapes.get(entity)!;
      };
      await applyChanges(raw, changes, shapeOf);
      await raw.execute(
        `UPDATE _sync_state SET last_pulled_version = ?, last_sync_at = ${NOW_SQL} WHERE id = 1`,
        [version],
      );
      await raw.execute("UPDATE _sync_state SET applying = 0 WHERE id = 1");
      await raw.execute("COMMIT");
    } catch (error) {
      await raw.execute("ROLLBACK").catch(() => undefined);
      await raw.execute("UPDATE _sync_state SET applying = 0 WHERE id = 1");
      throw error;
    }
  });
}
