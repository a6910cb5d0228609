import type { LocalDb, SqlBackend, SqlValue } from "../db/types";
import { toSqlValue } from "../db/sqlText";
import { NOW_SQL } from "../db/migrations";
import { errorText } from "../host";
import { SYNC_ENTITY_PATTERN, toSnakeCase } from "../../shared/sync";
import {
  heldKey,
  holdChanges,
  mergeChanges,
  readHeldChanges,
  releaseHeld,
  withHeld,
  type Refusal,
} from "./held";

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
  /** Each column's place in `columns`. */
  position: Map<string, number>;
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
    position: new Map(info.map((c, at) => [c.name, at])),
    required: new Set(
      info.filter((c) => c.notnull && c.dflt_value === null && c.pk === 0).map((c) => c.name),
    ),
    idIsKey: keys.length === 1 && keys[0].name === "id",
  };
}

const snakeCase = new Map<string, string>();

/** Field names repeat on every change of a page; each is converted once. */
function columnOf(field: string): string {
  let column = snakeCase.get(field);
  if (column === undefined) {
    column = toSnakeCase(field);
    snakeCase.set(field, column);
  }
  return column;
}

const ABSENT = Symbol("absent");

/** The fields of a change that the local table has, in table order, with their SQL values. */
export interface LocalRow {
  columns: string[];
  values: SqlValue[];
}

export function localRow(change: PulledChange, shape: TableShape): LocalRow {
  const slots: unknown[] = shape.columns.map(() => ABSENT);
  const slotOf = shape.position;
  const put = (field: string, value: unknown) => {
    const at = slotOf.get(columnOf(field));
    if (at !== undefined) slots[at] = value;
  };
  const data = change.data ?? {};
  for (const key in data) if (Object.hasOwn(data, key)) put(key, data[key]);
  put("id", change.id);
  const deletedAt = slotOf.get("deleted_at");
  if (change.op === "delete" && deletedAt !== undefined) {
    const given = slots[deletedAt];
    if (given === ABSENT || given === null || given === undefined) slots[deletedAt] = change.clientTs;
  }
  const row: LocalRow = { columns: [], values: [] };
  for (let at = 0; at < slots.length; at++) {
    if (slots[at] === ABSENT) continue;
    row.columns.push(shape.columns[at]);
    row.values.push(toSqlValue(slots[at]));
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
  const { columns, values } = localRow(change, shape);
  const table = quoted(change.entity);
  const id = values[columns.indexOf("id")];
  const exists = await raw.select(`SELECT 1 FROM ${table} WHERE id = ?`, [id]);
  if (exists.length > 0) {
    const updated = columns.flatMap((c, at) => (c === "id" ? [] : [at]));
    if (updated.length === 0) return;
    await raw.execute(
      `UPDATE ${table} SET ${updated.map((at) => `${quoted(columns[at])} = ?`).join(", ")} WHERE id = ?`,
      [...updated.map((at) => values[at]), id],
    );
  } else {
    await raw.execute(
      `INSERT INTO ${table} (${columns.map(quoted).join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
      values,
    );
  }
}

interface Run {
  entity: string;
  shape: TableShape;
  columns: string[];
  /** `columns` as one text, to compare column sets cheaply. */
  key: string;
  changes: PulledChange[];
  /** The values of every row, one row after the other. */
  params: SqlValue[];
}

/** The variable limit of SQLite since 3.32; both engines in use are newer. */
const SQL_VARIABLE_LIMIT = 32766;

/** Rows per upsert statement: small enough that the host writes one while the page builds the next. */
export const UPSERT_ROWS = 250;

/**
 * Statements sent ahead without waiting for their answers. The host runs them in the order sent, so the
 * page prepares the next statement while the host writes the last one. Each guards its rows with
 * `applying`: if a failure has ended the transaction, the ones still queued behind it write nothing.
 */
class Pipeline {
  private sent: Promise<unknown>[] = [];

  send(statement: Promise<unknown>): void {
    this.sent.push(statement);
  }

  /** Waits for every answer; fails with the first failure in the order sent. */
  async drain(): Promise<void> {
    const sent = this.sent;
    this.sent = [];
    await Promise.all(sent);
  }
}

const APPLYING = "(SELECT applying FROM _sync_state WHERE id = 1) = 1";

/**
 * A run of consecutive changes of one table and one column set goes as one multi-row upsert. An upsert
 * checks NOT NULL before it finds the existing row, so a run that lacks a required column, or a table
 * whose key is not `id`, takes the per-change path: the rows left behind are the same.
 */
async function writeRun(raw: SqlBackend, run: Run, pipeline: Pipeline): Promise<void> {
  const fitsUpsert = run.shape.idIsKey && [...run.shape.required].every((c) => run.columns.includes(c));
  if (!fitsUpsert) {
    await pipeline.drain();
    for (const change of run.changes) await applyPulledChange(raw, change, run.shape);
    return;
  }
  const updated = run.columns.filter((c) => c !== "id");
  const onConflict =
    updated.length === 0
      ? "DO NOTHING"
      : `DO UPDATE SET ${updated.map((c) => `${quoted(c)} = excluded.${quoted(c)}`).join(", ")}`;
  const tuple = `(${run.columns.map(() => "?").join(",")})`;
  const values = tuple + `,${tuple}`.repeat(run.changes.length - 1);
  pipeline.send(
    raw.execute(
      `INSERT INTO ${quoted(run.entity)} (${run.columns.map(quoted).join(", ")}) SELECT * FROM (VALUES ${values})
       WHERE ${APPLYING} ON CONFLICT (id) ${onConflict}`,
      run.params,
    ),
  );
}

type ShapeOf = (entity: string) => Promise<TableShape>;

/**
 * Applies a page's changes in page order with as few statements as the batching above allows. Its
 * upserts write only while `applying` is 1, as it is inside `applyPulledPage`.
 */
export async function applyChangesBatched(
  raw: SqlBackend,
  changes: readonly PulledChange[],
  shapeOf: ShapeOf,
) {
  const pipeline = new Pipeline();
  try {
    let run: Run | null = null;
    for (const change of changes) {
      if (!SYNC_ENTITY_PATTERN.test(change.entity)) continue;
      const shape = await shapeOf(change.entity);
      if (shape.columns.length === 0) continue;
      const { columns, values } = localRow(change, shape);
      const key = columns.join();
      const joins =
        run !== null &&
        run.entity === change.entity &&
        run.key === key &&
        run.changes.length < Math.min(UPSERT_ROWS, Math.floor(SQL_VARIABLE_LIMIT / columns.length));
      if (!joins) {
        if (run) await writeRun(raw, run, pipeline);
        run = { entity: change.entity, shape, columns, key, changes: [], params: [] };
      }
      run!.changes.push(change);
      for (const value of values) run!.params.push(value);
    }
    if (run) await writeRun(raw, run, pipeline);
  } finally {
    await pipeline.drain();
  }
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
 * The connection's `synchronous` level, read once per back end. A page is committed without waiting for
 * the disk: if the machine loses power the page and its version vanish together, and the page is pulled
 * again. Every other write keeps the connection's own level, which the page gives back when it ends.
 */
const durableLevels = new WeakMap<SqlBackend, Promise<number>>();

function durableLevel(raw: SqlBackend): Promise<number> {
  let level = durableLevels.get(raw);
  if (!level) {
    level = raw
      .select<{ synchronous: number }>("PRAGMA synchronous")
      .then(([row]) => (Number.isInteger(row?.synchronous) ? row.synchronous : 2));
    durableLevels.set(raw, level);
    level.catch(() => durableLevels.delete(raw));
  }
  return level;
}

/**
 * Writes the changes one at a time, each in a savepoint. A change the database refuses (a record that
 * breaks a constraint) is undone alone and returned with the reason, with any later change of the same
 * record laid over it; the others land. A failure that has ended the transaction fails the whole pass.
 */
async function applyEachKeepingRefusals(
  raw: SqlBackend,
  changes: readonly PulledChange[],
  shapeOf: ShapeOf,
): Promise<Refusal[]> {
  const refused = new Map<string, Refusal>();
  for (const change of changes) {
    if (!SYNC_ENTITY_PATTERN.test(change.entity)) continue;
    const shape = await shapeOf(change.entity);
    const key = heldKey(change);
    const earlier = refused.get(key);
    const attempt = earlier ? mergeChanges(earlier.change, change) : change;
    await raw.execute("SAVEPOINT pulled_change");
    try {
      await applyPulledChange(raw, attempt, shape);
      await raw.execute("RELEASE pulled_change");
      refused.delete(key);
    } catch (error) {
      await raw.execute("ROLLBACK TO pulled_change; RELEASE pulled_change").catch(() => {
        throw error;
      });
      refused.set(key, { change: attempt, reason: errorText(error) });
    }
  }
  return [...refused.values()];
}

const START_APPLYING = "BEGIN; UPDATE _sync_state SET applying = 1 WHERE id = 1";

/** A refused statement leaves the transaction open; a full disk, for one, ends it. */
async function transactionOpen(raw: SqlBackend): Promise<boolean> {
  const [state] = await raw.select<{ applying: number }>("SELECT applying FROM _sync_state WHERE id = 1");
  return Number(state?.applying) === 1;
}

/**
 * One write section with capture off, in one transaction: a page lands whole (its refused records held,
 * below) or not at all, and its statements share one commit instead of one each. The version is recorded with the page's rows, and
 * capture is switched back on whatever happens. Statements without parameters share a round trip; the
 * version goes into the text when it is an integer the text can hold exactly.
 *
 * A record that the database refuses does not stop the feed: the page is written again change by change,
 * and each refused change is held in `_sync_held` in the same transaction as the version, so the version
 * never moves past a record that is neither stored nor held. A held record's change is laid under the next
 * change of that record that arrives, and is tried again when the held changes are given as a page.
 * Resolves to the number of records held from this page.
 */
export function applyPulledPage(
  db: LocalDb,
  changes: readonly PulledChange[],
  version: number,
  applyChanges: ApplyChanges = applyChangesBatched,
): Promise<number> {
  return db.write(async (raw) => {
    const level = await durableLevel(raw);
    const restore = `PRAGMA synchronous = ${level}`;
    const lazy = `PRAGMA synchronous = ${Math.min(level, 1)}`;
    try {
      const begun = raw.execute(`${lazy}; ${START_APPLYING}`);
      // The column lists are asked for behind the start of the transaction, without waiting between them.
      const shapes = new Map<string, Promise<TableShape>>();
      for (const { entity } of changes) {
        if (SYNC_ENTITY_PATTERN.test(entity) && !shapes.has(entity)) {
          shapes.set(entity, readTableShape(raw, entity));
        }
      }
      const held = readHeldChanges(raw);
      await Promise.all([begun, held, ...shapes.values()]);
      const { page, taken } = withHeld(changes, await held);
      const shapeOf = (entity: string) => shapes.get(entity)!;
      let refused: Refusal[] = [];
      try {
        await releaseHeld(raw, taken);
        await applyChanges(raw, page, shapeOf);
      } catch (error) {
        if (!(await transactionOpen(raw))) throw error;
        await raw.execute(`ROLLBACK; ${START_APPLYING}`);
        await releaseHeld(raw, taken);
        refused = await applyEachKeepingRefusals(raw, page, shapeOf);
        await holdChanges(raw, refused);
      }
      const record = `UPDATE _sync_state SET last_pulled_version = ?, last_sync_at = ${NOW_SQL}, applying = 0 WHERE id = 1`;
      if (Number.isSafeInteger(version)) {
        await raw.execute(`${record.replace("?", String(version))}; COMMIT; ${restore}`);
      } else {
        await raw.execute(record, [version]);
        await raw.execute(`COMMIT; ${restore}`);
      }
      return refused.length;
    } catch (error) {
      await raw.execute("ROLLBACK").catch(() => undefined);
      await raw.execute(`${restore}; UPDATE _sync_state SET applying = 0 WHERE id = 1`);
      throw error;
    }
  });
}
