import { useSyncExternalStore } from "react";
import { apiJson } from "../api/client";
import { getLocalDb } from "../db/localDb";
import { getDeviceId } from "../session/device";
import { createSyncEngine } from "./engine";
import { startSyncLoop as startLoop } from "./schedule";
import type { LocalSyncStatus } from "./status";

/** The page's one engine, over the local database and the API client. */
const engine = createSyncEngine({
  db: getLocalDb,
  deviceId: getDeviceId,
  isOnline: () => navigator.onLine,
  request: apiJson,
});

/** Starts a run, or joins the one in progress. Failures land in the status, not here. */
export const syncNow = (): Promise<void> => engine.syncNow();
export const onRemoteChanges = (listener: () => void): (() => void) => engine.onRemoteChanges(listener);
export const getSyncStatus = (): LocalSyncStatus => engine.status.get();
export const subscribeSyncStatus = (listener: () => void): (() => void) => engine.status.subscribe(listener);
export const startSyncLoop = (): (() => void) => startLoop(syncNow);

export function useSyncStatus(): LocalSyncStatus {
  return useSyncExternalStore(subscribeSyncStatus, getSyncStatus, getSyncStatus);
}

export { createSyncEngine } from "./engine";
export type { PullReply, SyncDeps, SyncEngine } from "./engine";
export { SYNC_INTERVAL_MS } from "./schedule";
/** The same schedule for other background work of the page (document uploads). */
export { startSyncLoop as startRunSchedule } from "./schedule";
export { PUSH_BATCH_ROWS, mergeOutboxRows } from "./outbox";
export type { OutboxChange, OutboxRow } from "./outbox";
export { applyPulledChange, applyPulledPage, applyChangesBatched, applyChangesOneByOne } from "./apply";
export type { PulledChange } from "./apply";
export { installSyncTriggers } from "./triggers";
export type { LocalSyncStatus, SyncPhase } from "./status";
