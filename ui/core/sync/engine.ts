import { NetworkError } from "../api/errors";
import { jsonInit } from "../api/client";
import { errorText } from "../host";
import type { LocalDb } from "../db/types";
import { syncRoutes, type PushResponse } from "../../shared/sync";
import { applyPulledPage, type PulledChange } from "./apply";
import { readHeldChanges, readHeldSummary } from "./held";
import {
  PUSH_BATCH_ROWS,
  markRejected,
  mergeOutboxRows,
  readOutboxBatch,
  readOutboxCounts,
  toWireChange,
  trimAccepted,
} from "./outbox";
import { createSyncStatusStore, type LocalSyncStatus, type SyncStatusStore } from "./status";

export interface PullReply {
  version: number;
  changes: PulledChange[];
  hasMore: boolean;
}

export interface SyncDeps {
  db: () => Promise<LocalDb>;
  deviceId: () => string;
  isOnline: () => boolean;
  /** A JSON request to the server under the API base (the API client in the application). */
  request: <T>(path: string, init?: RequestInit) => Promise<T>;
}

export interface SyncEngine {
  syncNow(): Promise<void>;
  onRemoteChanges(listener: () => void): () => void;
  status: SyncStatusStore;
}

async function push(db: LocalDb, deps: SyncDeps): Promise<void> {
  for (;;) {
    const changes = mergeOutboxRows(await readOutboxBatch(db));
    if (changes.length === 0) return;
    const reply = await deps.request<PushResponse>(
      syncRoutes.push,
      jsonInit("POST", { deviceId: deps.deviceId(), changes: changes.map(toWireChange) }),
    );
    const acceptedIds = new Set(reply.accepted);
    const reasons = new Map(reply.rejected.map((r) => [r.id, r.reason]));
    const accepted = changes.filter((c) => acceptedIds.has(c.id));
    const rejected = changes
      .filter((c) => reasons.has(c.id))
      .map((change) => ({ change, reason: reasons.get(change.id)! }));
    if (accepted.length > 0) await db.write((raw) => trimAccepted(raw, accepted));
    if (rejected.length > 0) await db.write((raw) => markRejected(raw, rejected));
    if (changes.length !== PUSH_BATCH_ROWS || accepted.length === 0) return;
  }
}

/** Records held by earlier pages are tried again as a page of their own; returns how many now stored. */
async function retryHeld(db: LocalDb, version: number): Promise<number> {
  const held = await readHeldChanges(db);
  if (held.length === 0) return 0;
  return held.length - (await applyPulledPage(db, held, version));
}

/** Pulls and applies pages until the server has no more; returns how many changes arrived. */
async function pull(db: LocalDb, deps: SyncDeps): Promise<number> {
  const [state] = await db.select<{ v: number }>(
    "SELECT last_pulled_version AS v FROM _sync_state WHERE id = 1",
  );
  let since = Number(state?.v ?? 0);
  let received = 0;
  for (;;) {
    const query = new URLSearchParams({ since: String(since), deviceId: deps.deviceId() });
    const page = await deps.request<PullReply>(`${syncRoutes.pull}?${query}`);
    await applyPulledPage(db, page.changes, page.version);
    received += page.changes.length;
    if (!page.hasMore) return received + (await retryHeld(db, page.version));
    // A server that keeps saying "more" without moving on would make this loop forever.
    if (!(page.version > since)) throw new Error(`Sync pull did not advance past version ${since}`);
    since = page.version;
  }
}

type Counts = Pick<LocalSyncStatus, "pending" | "failed" | "held" | "heldRecord">;

async function readCounts(db: LocalDb): Promise<Counts> {
  const [outbox, held] = await Promise.all([readOutboxCounts(db), readHeldSummary(db)]);
  return { ...outbox, ...held };
}

export function createSyncEngine(deps: SyncDeps): SyncEngine {
  const status = createSyncStatusStore();
  const remoteListeners = new Set<() => void>();
  let running: Promise<void> | null = null;

  async function run(): Promise<void> {
    if (!deps.isOnline()) {
      const counts = await readCounts(await deps.db());
      status.update({ ...counts, phase: "offline" });
      return;
    }
    status.update({ phase: "syncing", error: null });
    let db: LocalDb | null = null;
    try {
      db = await deps.db();
      await push(db, deps);
      const received = await pull(db, deps);
      const counts = await readCounts(db);
      status.update({
        ...counts,
        phase: counts.failed > 0 || counts.held > 0 ? "error" : "idle",
        lastSyncAt: new Date().toISOString(),
      });
      if (received > 0) for (const listener of [...remoteListeners]) listener();
    } catch (error) {
      const counts = db ? await readCounts(db).catch(() => ({})) : {};
      status.update({
        ...counts,
        phase: error instanceof NetworkError ? "offline" : "error",
        error: errorText(error),
      });
    }
  }

  return {
    status,
    syncNow() {
      running ??= run().finally(() => {
        running = null;
      });
      return running;
    },
    onRemoteChanges(listener) {
      remoteListeners.add(listener);
      return () => remoteListeners.delete(listener);
    },
  };
}
