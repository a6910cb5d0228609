export const SYNC_INTERVAL_MS = 30_000;

/**
 * A run at once, one every interval counted from the start (a tick during a run joins it), and one
 * whenever the network comes back. Returns the stop function; a run in progress finishes.
 */
export function startSyncLoop(syncNow: () => Promise<void>): () => void {
  const start = () => void syncNow().catch(() => undefined);
  start();
  const timer = setInterval(start, SYNC_INTERVAL_MS);
  window.addEventListener("online", start);
  return () => {
    clearInterval(timer);
    window.removeEventListener("online", start);
  };
}
