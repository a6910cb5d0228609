import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SYNC_INTERVAL_MS, startSyncLoop } from "./schedule";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("startSyncLoop", () => {
  it("runs at once, on every interval from the start and on each online event, until stopped", async () => {
    const syncNow = vi.fn(() => Promise.resolve());
    const stop = startSyncLoop(syncNow);
    expect(syncNow).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS * 2);
    expect(syncNow).toHaveBeenCalledTimes(3);
    window.dispatchEvent(new Event("online"));
    expect(syncNow).toHaveBeenCalledTimes(4);
    stop();
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS * 3);
    expect(syncNow).toHaveBeenCalledTimes(4);
  });

  it("keeps going when a run fails", async () => {
    const syncNow = vi.fn(() => Promise.reject(new Error("counts unreadable")));
    const stop = startSyncLoop(syncNow);
    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS);
    expect(syncNow).toHaveBeenCalledTimes(2);
    stop();
  });
});
