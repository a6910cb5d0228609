import type { LocalDb } from "../db/types";

/**
 * A value built from the local tables of an office, rebuilt only when they may have changed: every local
 * write adds an outbox row (its sequence moves) and every applied pull page moves the pulled version.
 */
export function stampedCache<T>(build: (db: LocalDb, tenantId: string) => Promise<T>) {
  let cached: { stamp: string; value: T } | null = null;
  return async (db: LocalDb, tenantId: string): Promise<T> => {
    const [state] = await db.select(
      `SELECT (SELECT seq FROM sqlite_sequence WHERE name = '_outbox') AS seq, last_pulled_version AS pulled,
       last_sync_at AS synced FROM _sync_state`,
    );
    const stamp = JSON.stringify([tenantId, state?.seq, state?.pulled, state?.synced]);
    if (cached?.stamp !== stamp) cached = { stamp, value: await build(db, tenantId) };
    return cached.value;
  };
}
