import type { HeldRecord } from "./held";

export type SyncPhase = "idle" | "offline" | "syncing" | "error";

export interface LocalSyncStatus {
  phase: SyncPhase;
  /** Distinct rows with outbox entries. */
  pending: number;
  /** Distinct rows with at least one entry the server refused. */
  failed: number;
  /** Pulled records this device could not store; kept and tried again at every run. */
  held: number;
  /** The first of them. */
  heldRecord: HeldRecord | null;
  lastSyncAt: string | null;
  error: string | null;
}

export const INITIAL_SYNC_STATUS: LocalSyncStatus = {
  phase: "idle",
  pending: 0,
  failed: 0,
  held: 0,
  heldRecord: null,
  lastSyncAt: null,
  error: null,
};

export interface SyncStatusStore {
  get(): LocalSyncStatus;
  subscribe(listener: () => void): () => void;
  update(fields: Partial<LocalSyncStatus>): void;
}

/** Each update replaces the record, so subscribers can compare by identity. */
export function createSyncStatusStore(): SyncStatusStore {
  let status = INITIAL_SYNC_STATUS;
  const listeners = new Set<() => void>();
  return {
    get: () => status,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    update(fields) {
      status = { ...status, ...fields };
      for (const listener of [...listeners]) listener();
    },
  };
}
