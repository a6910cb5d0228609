import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiJson } from "../../core/api";
import { SYNC_INTERVAL_MS } from "../../core/sync";
import { documentSlotStatus } from "../../shared/documents";
import { FakeDocumentServer, TRAVELER, openLocalDocuments, pdf } from "./testing";
import type { DocumentRecord } from "./types";
import { createUploadPass, startUploadSchedule } from "./uploads";

let server: FakeDocumentServer;
beforeEach(() => {
  server = new FakeDocumentServer();
  vi.stubGlobal("fetch", server.fetch);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A device with its local repository and upload pass; the repository's own pass starts are only counted. */
async function device(options: { syncNow?: () => Promise<void> } = {}) {
  const online = { value: true };
  const local = await openLocalDocuments({ isOnline: () => online.value });
  const changed = vi.fn();
  const syncNow = vi.fn(options.syncNow ?? (async () => undefined));
  const pass = createUploadPass({
    db: async () => local.db,
    request: apiJson,
    canUpload: () => online.value,
    syncNow,
    changed,
  });
  const add = (typeKey: string, size = 4) =>
    local.repository.add({ travelerId: TRAVELER, typeKey, expiryDate: null, file: pdf(size) });
  const rows = () =>
    local.raw.select<{ document_id: string; attempts: number; last_error: string | null }>(
      "SELECT document_id, attempts, last_error FROM document_files ORDER BY created_at",
    );
  return { ...local, online, changed, syncNow, pass, add, rows };
}

const uploadCalls = () => server.calls.filter((c) => c.endsWith("/upload-url"));

describe("upload pass", () => {
  it("sends the oldest files first, stores the confirmation and forgets the bytes", async () => {
    const d = await device();
    const first = await d.add("passport", 10);
    const second = await d.add("photo", 20);
    for (const doc of [first, second]) server.know(doc);
    expect(await d.pass()).toBe(2);
    expect(uploadCalls()).toEqual([
      `POST /documents/${first.id}/upload-url`,
      `POST /documents/${second.id}/upload-url`,
    ]);
    expect(server.files.get(second.id)).toEqual(pdf(20).bytes);
    expect(await d.rows()).toEqual([]);
    const listed = await d.repository.list(TRAVELER);
    expect(listed.map((doc) => [doc.uploadStatus, doc.version, doc.local])).toEqual([
      ["uploaded", 102, null],
      ["uploaded", 101, null],
    ]);
    expect(listed.every((doc) => documentSlotStatus(doc, true) === "uploaded")).toBe(true);
    expect(d.changed).toHaveBeenCalledTimes(2);
    // The confirmation is a local write like any other: it goes to the server with the next push.
    const [captured] = await d.raw.select<{ data: string }>(
      "SELECT data FROM _outbox WHERE entity_id = $1 ORDER BY seq DESC LIMIT 1",
      [first.id],
    );
    expect(JSON.parse(captured.data)).toMatchObject({ upload_status: "uploaded", version: 101 });
  });

  it("does nothing offline, drops the bytes of deleted documents and joins a pass in progress", async () => {
    const d = await device();
    const kept = await d.add("passport");
    const dropped = await d.add("photo");
    server.know(kept);
    await d.raw.execute("UPDATE documents SET deleted_at = 'x' WHERE id = $1", [dropped.id]);
    d.online.value = false;
    expect(await d.pass()).toBe(0);
    expect(server.calls).toEqual([]);
    d.online.value = true;
    const [a, b] = [d.pass(), d.pass()];
    expect(a).toBe(b);
    expect(await a).toBe(1);
    expect(uploadCalls()).toEqual([`POST /documents/${kept.id}/upload-url`]);
    expect(await d.rows()).toEqual([]);
  });

  it("syncs once on the first 404 of a pass without counting it; a later 404 counts", async () => {
    const unknown: DocumentRecord[] = [];
    const d = await device({
      syncNow: async () => {
        // The sync run pushes the records the server did not know.
        for (const doc of unknown) server.know(doc);
      },
    });
    unknown.push(await d.add("passport"), await d.add("photo"));
    d.syncNow.mockImplementationOnce(async () => undefined);
    expect(await d.pass()).toBe(0);
    expect(d.syncNow).toHaveBeenCalledTimes(1);
    expect((await d.rows()).map((r) => [r.attempts, r.last_error])).toEqual([
      [0, null],
      [1, "الورقة غير موجودة"],
    ]);
    // The sync after the first 404 lets the next file through; the first waits for the next pass.
    expect(await d.pass()).toBe(1);
    expect(d.syncNow).toHaveBeenCalledTimes(2);
    expect(await d.pass()).toBe(1);
    expect(d.syncNow).toHaveBeenCalledTimes(2);
    expect(await d.rows()).toEqual([]);
  });

  it("ends at once when the server cannot be reached, counting nothing", async () => {
    const d = await device();
    for (const doc of [await d.add("passport"), await d.add("photo")]) server.know(doc);
    server.unreachable = true;
    expect(await d.pass()).toBe(0);
    expect(server.calls).toHaveLength(1);
    expect((await d.rows()).map((r) => r.attempts)).toEqual([0, 0]);
  });

  it("gives up after five refusals until the user retries", async () => {
    const d = await device();
    const doc = await d.add("passport");
    server.know(doc);
    server.putStatus = 500;
    for (let i = 0; i < 6; i++) expect(await d.pass()).toBe(0);
    expect(uploadCalls()).toHaveLength(5);
    expect(await d.rows()).toEqual([{ document_id: doc.id, attempts: 5, last_error: "رفع الملف فشل (500)" }]);
    const [failed] = await d.repository.list(TRAVELER);
    expect(documentSlotStatus(failed, true)).toBe("failed");

    await d.repository.retry(doc.id);
    expect(documentSlotStatus((await d.repository.list(TRAVELER))[0], true)).toBe("device");
    server.putStatus = 200;
    expect(await d.pass()).toBe(1);
  });
});

describe("upload schedule", () => {
  it("passes at once, every 30 seconds and when the network is back, and logs a failed pass", async () => {
    vi.useFakeTimers();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const pass = vi.fn(async () => 0);
    pass.mockRejectedValueOnce(new Error("database locked"));
    const stop = startUploadSchedule(pass);
    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS * 2);
    window.dispatchEvent(new Event("online"));
    expect(pass).toHaveBeenCalledTimes(4);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe("[documents] upload pass failed");
    stop();
    await vi.advanceTimersByTimeAsync(SYNC_INTERVAL_MS);
    expect(pass).toHaveBeenCalledTimes(4);
  });
});
