import type { SqlBackend } from "../db/types";
import type { PulledChange } from "./apply";

/** A pulled record that the device could not store, and the database's reason. */
export interface HeldRecord {
  entity: string;
  id: string;
  reason: string;
}

export interface HeldSummary {
  /** How many records are held. */
  held: number;
  /** The first held, for the sync bar. */
  heldRecord: HeldRecord | null;
}

export interface Refusal {
  change: PulledChange;
  reason: string;
}

type Reader = Pick<SqlBackend, "select">;

export const heldKey = (change: PulledChange) => `${change.entity}\u0000${String(change.id)}`;

/** A later change of a record laid over an earlier one: its fields win, its op and time stand. */
export function mergeChanges(earlier: PulledChange, later: PulledChange): PulledChange {
  return { ...later, data: { ...earlier.data, ...later.data } };
}

export async function readHeldChanges(db: Reader): Promise<PulledChange[]> {
  const rows = await db.select<{ change: string }>("SELECT change FROM _sync_held ORDER BY rowid");
  return rows.map((row) => JSON.parse(row.change) as PulledChange);
}

export async function readHeldSummary(db: Reader): Promise<HeldSummary> {
  const [first] = await db.select<{ n: number; entity: string; entity_id: string; reason: string }>(
    `SELECT (SELECT count(*) FROM _sync_held) AS n, entity, entity_id, reason
     FROM _sync_held ORDER BY rowid LIMIT 1`,
  );
  if (!first) return { held: 0, heldRecord: null };
  return {
    held: Number(first.n),
    heldRecord: { entity: first.entity, id: first.entity_id, reason: first.reason },
  };
}

/**
 * The page with each held record's change laid under the first change of that record in the page, and the
 * held changes so taken: the page stores them, or holds them again.
 */
export function withHeld(
  page: readonly PulledChange[],
  held: readonly PulledChange[],
): { page: readonly PulledChange[]; taken: PulledChange[] } {
  if (held.length === 0) return { page, taken: [] };
  const waiting = new Map(held.map((change) => [heldKey(change), change]));
  const taken: PulledChange[] = [];
  const merged = page.map((change) => {
    const earlier = waiting.get(heldKey(change));
    if (!earlier) return change;
    waiting.delete(heldKey(change));
    taken.push(earlier);
    return mergeChanges(earlier, change);
  });
  return { page: merged, taken };
}

export async function releaseHeld(raw: SqlBackend, changes: readonly PulledChange[]): Promise<void> {
  for (const { entity, id } of changes) {
    await raw.execute("DELETE FROM _sync_held WHERE entity = ? AND entity_id = ?", [entity, String(id)]);
  }
}

export async function holdChanges(raw: SqlBackend, refused: readonly Refusal[]): Promise<void> {
  for (const { change, reason } of refused) {
    await raw.execute("INSERT INTO _sync_held (entity, entity_id, change, reason) VALUES (?, ?, ?, ?)", [
      change.entity,
      String(change.id),
      JSON.stringify(change),
      reason,
    ]);
  }
}
