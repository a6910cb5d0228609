import type { LocalDb, SqlBackend } from "../db/types";
import { mapKeys, toCamelCase, type Change, type ChangeOp } from "../../shared/sync";

export const PUSH_BATCH_ROWS = 500;

export interface OutboxRow {
  seq: number;
  entity: string;
  entity_id: string;
  op: string;
  data: string;
  client_ts: string;
}

/** One row's captured changes merged for one push; `maxSeq` is never sent. */
export interface OutboxChange {
  entity: string;
  id: string;
  op: ChangeOp;
  data: Record<string, unknown>;
  clientTs: string;
  maxSeq: number;
}

export interface OutboxCounts {
  pending: number;
  failed: number;
}

export async function readOutboxCounts(db: LocalDb): Promise<OutboxCounts> {
  const [row] = await db.select<{ pending: number; failed: number }>(
    `SELECT COUNT(DISTINCT entity_id) AS pending,
            COUNT(DISTINCT CASE WHEN last_error IS NOT NULL THEN entity_id END) AS failed
     FROM _outbox`,
  );
  return { pending: Number(row?.pending ?? 0), failed: Number(row?.failed ?? 0) };
}

export function readOutboxBatch(db: LocalDb): Promise<OutboxRow[]> {
  return db.select<OutboxRow>(
    "SELECT seq, entity, entity_id, op, data, client_ts FROM _outbox ORDER BY seq LIMIT $1",
    [PUSH_BATCH_ROWS],
  );
}

/** Rows of one entity_id become one change at the place of its first row; later values win. */
export function mergeOutboxRows(rows: readonly OutboxRow[]): OutboxChange[] {
  const byId = new Map<string, OutboxChange>();
  for (const row of rows) {
    const data = JSON.parse(row.data) as Record<string, unknown>;
    const change = byId.get(row.entity_id);
    const latest = { entity: row.entity, op: row.op as ChangeOp, clientTs: row.client_ts, maxSeq: row.seq };
    if (change) {
      Object.assign(change, latest);
      Object.assign(change.data, data);
    } else {
      byId.set(row.entity_id, { id: row.entity_id, data, ...latest });
    }
  }
  return [...byId.values()];
}

export function toWireChange({ entity, id, op, data, clientTs }: OutboxChange): Change {
  return { entity, id, op, data: mapKeys(data, toCamelCase), clientTs };
}

const ROWS_PER_STATEMENT = 500;

function chunks<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

/** Removes, for each accepted change, the rows it carried (same entity_id, seq up to its maxSeq). */
export async function trimAccepted(raw: SqlBackend, accepted: readonly OutboxChange[]): Promise<void> {
  for (const part of chunks(accepted, ROWS_PER_STATEMENT)) {
    await raw.execute(
      `DELETE FROM _outbox WHERE seq IN (
         SELECT o.seq FROM (VALUES ${part.map(() => "(?, ?)").join(", ")}) AS sent
         JOIN _outbox AS o ON o.entity_id = sent.column1 AND o.seq <= sent.column2)`,
      part.flatMap((c) => [c.id, c.maxSeq]),
    );
  }
}

/** Counts one more refusal and keeps the server's reason on the rows each refused change carried. */
export async function markRejected(
  raw: SqlBackend,
  rejected: readonly { change: OutboxChange; reason: string }[],
): Promise<void> {
  for (const part of chunks(rejected, ROWS_PER_STATEMENT)) {
    await raw.execute(
      `UPDATE _outbox SET attempts = attempts + 1, last_error = refused.column3
       FROM (VALUES ${part.map(() => "(?, ?, ?)").join(", ")}) AS refused
       WHERE refused.column1 = _outbox.entity_id AND _outbox.seq <= refused.column2`,
      part.flatMap(({ change, reason }) => [change.id, change.maxSeq, reason]),
    );
  }
}
