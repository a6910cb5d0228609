import { describe, expect, it, vi } from "vitest";
import { apiJson } from "../api/client";
import { setApiBaseForTests } from "../api/config";
import { REQUEST_TIMEOUT_MS } from "../api/deadline";
import { ApiError, NetworkError } from "../api/errors";
import { DEVICE_ID, engineFor, FakeSyncServer } from "../testing/fakeServer";
import { insertRow, outboxRows, travelerRow, uuid } from "../testing/fixtures";
import { ioTurns, startLocalServer } from "../testing/localServer";
import { openMigratedDb } from "../testing/sqljs";
import type { PulledChange } from "./apply";
import { createSyncEngine } from "./engine";

const TS = "2026-03-01T10:00:00.000Z";

async function setup() {
  const { raw, db } = await openMigratedDb();
  const server = new FakeSyncServer();
  const online = { value: true };
  const engine = engineFor(db, server, online);
  const remote = vi.fn();
  engine.onRemoteChanges(remote);
  return { raw, db, server, online, engine, remote };
}

const change = (
  n: number,
  fields: Record<string, unknown> = {},
  extra: Partial<PulledChange> = {},
): PulledChange => ({
  entity: "travelers",
  id: uuid(n),
  op: "upsert",
  data: fields,
  clientTs: TS,
  ...extra,
});

describe("push", () => {
  it("sends nothing with an empty outbox and pulls exactly once, without reloading screens", async () => {
    const { server, engine, remote } = await setup();
    await engine.syncNow();
    expect(server.requests).toHaveLength(1);
    expect(server.requests[0]).toMatch(/^\/sync\/pull\?since=0&deviceId=/);
    expect(remote).not.toHaveBeenCalled();
    expect(engine.status.get()).toMatchObject({ phase: "idle", pending: 0, failed: 0, error: null });
    expect(engine.status.get().lastSyncAt).not.toBeNull();
  });

  it("merges three offline edits of one traveller into one change with the last op and time", async () => {
    const { raw, db, server, engine } = await setup();
    await insertRow(raw, "travelers", travelerRow(1));
    await raw.execute("DELETE FROM _outbox");
    await db.execute("UPDATE travelers SET mobile = '0911111111', updated_at = 'u1' WHERE id = $1", [
      uuid(1),
    ]);
    await db.execute("UPDATE travelers SET notes = 'n', updated_at = 'u2' WHERE id = $1", [uuid(1)]);
    await db.execute(
      "UPDATE travelers SET passport_issue_date = '2020-01-01', updated_at = 'u3' WHERE id = $1",
      [uuid(1)],
    );
    const [, , last] = await raw.select<{ client_ts: string }>("SELECT client_ts FROM _outbox ORDER BY seq");
    await engine.syncNow();
    expect(server.pushes).toHaveLength(1);
    expect(server.pushes[0].changes).toEqual([
      {
        entity: "travelers",
        id: uuid(1),
        op: "upsert",
        data: {
          id: uuid(1),
          mobile: "0911111111",
          notes: "n",
          passportIssueDate: "2020-01-01",
          updatedAt: "u3",
        },
        clientTs: last.client_ts,
      },
    ]);
    expect(await outboxRows(raw)).toEqual([]);
  });

  it("sends a row created then deleted offline as one delete carrying the whole row", async () => {
    const { raw, db, server, engine } = await setup();
    await insertRow(raw, "travelers", travelerRow(2));
    await db.execute("UPDATE travelers SET deleted_at = $1, updated_at = $1 WHERE id = $2", [TS, uuid(2)]);
    await engine.syncNow();
    const [sent] = server.pushes[0].changes;
    expect(sent.op).toBe("delete");
    expect(Object.keys(sent.data)).toHaveLength(21);
    expect(sent.data).toMatchObject({ fullName: "مسافر 2", deletedAt: TS, updatedAt: TS, tenantId: "o" });
  });

  it("keeps an edit made while the push is in flight for the next push", async () => {
    const { raw, db, server, engine } = await setup();
    await insertRow(raw, "travelers", travelerRow(3));
    server.onPush = async (request) => {
      await db.execute("UPDATE travelers SET notes = 'during' WHERE id = $1", [uuid(3)]);
      return { accepted: request.changes.map((c) => c.id), rejected: [] };
    };
    await engine.syncNow();
    const left = await outboxRows(raw);
    expect(left.map((r) => r.data)).toEqual([{ id: uuid(3), notes: "during" }]);
    expect(engine.status.get()).toMatchObject({ phase: "idle", pending: 1 });
  });

  it("marks refused rows, leaves unanswered ones alone and resends both", async () => {
    const { raw, server, engine } = await setup();
    for (const n of [4, 5, 6]) await insertRow(raw, "travelers", travelerRow(n));
    server.onPush = () => ({
      accepted: [uuid(4), uuid(77)],
      rejected: [{ id: uuid(5), reason: "رقم جواز مكرر" }],
    });
    await engine.syncNow();
    expect((await outboxRows(raw)).map((r) => [r.entity_id, r.attempts, r.last_error])).toEqual([
      [uuid(5), 1, "رقم جواز مكرر"],
      [uuid(6), 0, null],
    ]);
    expect(engine.status.get()).toMatchObject({ phase: "error", pending: 2, failed: 1, error: null });
    await engine.syncNow();
    expect(server.pushes[1].changes.map((c) => c.id)).toEqual([uuid(5), uuid(6)]);
    expect((await outboxRows(raw))[0].attempts).toBe(2);
  });

  it("sends 499 changes for 600 rows whose first 500 hold 499 rows, and stops there", async () => {
    const { raw, server, engine } = await setup();
    for (let n = 1; n <= 499; n++) await insertRow(raw, "travelers", travelerRow(n));
    await raw.execute("UPDATE travelers SET notes = 'x' WHERE id = $1", [uuid(1)]);
    for (let n = 500; n <= 599; n++) await insertRow(raw, "travelers", travelerRow(n));
    await engine.syncNow();
    expect(server.pushes.map((p) => p.changes.length)).toEqual([499]);
    expect(server.pushes[0].changes[0].data).toMatchObject({ notes: "x", fullName: "مسافر 1" });
    expect((await outboxRows(raw)).length).toBe(100);
  });

  it("pushes again after a full batch with an accepted change, not after a fully refused one", async () => {
    const { raw, server, engine } = await setup();
    for (let n = 1; n <= 501; n++) await insertRow(raw, "travelers", travelerRow(n));
    server.onPush = (request) => ({ accepted: [request.changes[0].id], rejected: [] });
    await engine.syncNow();
    expect(server.pushes.map((p) => p.changes.length)).toEqual([500, 500, 499]);
    server.pushes.length = 0;
    server.onPush = (request) => ({
      accepted: [],
      rejected: request.changes.map((c) => ({ id: c.id, reason: "no" })),
    });
    for (let n = 1000; n <= 1600; n++) await insertRow(raw, "travelers", travelerRow(n));
    await engine.syncNow();
    expect(server.pushes.map((p) => p.changes.length)).toEqual([500]);
  });
});

describe("pull", () => {
  it("applies pages in turn, records each version and reloads screens once", async () => {
    const { raw, server, engine, remote } = await setup();
    server.pages = [
      { version: 5, hasMore: true, changes: [change(1, travelerRow(1))] },
      {
        version: 9,
        hasMore: false,
        changes: [
          change(1, { mobile: "0922222222", unknownField: 1 }),
          change(2, { note: "n" }, { entity: "booking_travelers" }),
          change(3, {}, { entity: "Bad-Name" }),
        ],
      },
    ];
    await engine.syncNow();
    expect(server.pullSince).toEqual([0, 5]);
    expect(remote).toHaveBeenCalledTimes(1);
    expect(await raw.select("SELECT mobile, full_name FROM travelers")).toEqual([
      { mobile: "0922222222", full_name: "مسافر 1" },
    ]);
    expect(await raw.select("SELECT last_pulled_version AS v, applying FROM _sync_state")).toEqual([
      { v: 9, applying: 0 },
    ]);
    expect(await outboxRows(raw)).toEqual([]);
  });

  it("reloads screens even when every pulled change was skipped", async () => {
    const { server, engine, remote } = await setup();
    server.pages = [
      { version: 1, hasMore: false, changes: [change(2, {}, { entity: "booking_travelers" })] },
    ];
    await engine.syncNow();
    expect(remote).toHaveBeenCalledTimes(1);
  });

  it("soft-deletes with the change time, writes only given fields where there is no deleted_at", async () => {
    const { raw, server, engine } = await setup();
    await insertRow(raw, "cashboxes", {
      id: "c1",
      tenant_id: "o",
      name: "main",
      currency: "USD",
      updated_at: "x",
    });
    const voucher = {
      id: uuid(8),
      tenantId: "o",
      type: "in",
      direction: "in",
      amount: 10,
      currency: "USD",
      rateToBase: 1,
      cashboxId: "c1",
      partyType: "traveler",
      date: "2026-01-01",
      createdAt: TS,
      updatedAt: TS,
    };
    server.pages = [
      {
        version: 3,
        hasMore: false,
        changes: [
          change(1, travelerRow(1)),
          change(1, {}, { op: "delete", clientTs: "2026-04-04T00:00:00.000Z" }),
          change(8, voucher, { entity: "vouchers" }),
          change(8, { note: "أُلغي" }, { entity: "vouchers", op: "delete" }),
          change(8, { id: uuid(8) }, { entity: "vouchers" }),
        ],
      },
    ];
    await engine.syncNow();
    expect(await raw.select("SELECT deleted_at FROM travelers")).toEqual([
      { deleted_at: "2026-04-04T00:00:00.000Z" },
    ]);
    expect(await raw.select("SELECT note, amount FROM vouchers")).toEqual([{ note: "أُلغي", amount: 10 }]);
  });

  it("stores flags as 0/1 and lists as JSON text", async () => {
    const { raw, server, engine } = await setup();
    const booking = {
      tenantId: "o",
      serviceTypeId: "s",
      travelerIds: [uuid(1), uuid(2)],
      travelDate: "2026-05-01",
      details: { origin: "DAM" },
      saleAmount: 100.5,
      saleCurrency: "USD",
      status: "new",
      createdAt: TS,
      updatedAt: TS,
    };
    server.pages = [
      {
        version: 2,
        hasMore: false,
        changes: [
          change(4, booking, { entity: "bookings" }),
          change(
            5,
            { tenantId: "o", name: "Air", type: "airline", isActive: false, updatedAt: TS },
            { entity: "suppliers" },
          ),
        ],
      },
    ];
    await engine.syncNow();
    expect(await raw.select("SELECT traveler_ids, details, sale_amount FROM bookings")).toEqual([
      { traveler_ids: `["${uuid(1)}","${uuid(2)}"]`, details: '{"origin":"DAM"}', sale_amount: 100.5 },
    ]);
    expect(await raw.select("SELECT is_active, currency FROM suppliers")).toEqual([
      { is_active: 0, currency: "USD" },
    ]);
  });

  it("holds a record it cannot store without losing the feed, names it, and stores it once it can", async () => {
    const { raw, server, engine, remote } = await setup();
    await raw.execute("PRAGMA foreign_keys = ON");
    const supplier = (fields: Record<string, unknown>) =>
      change(5, { tenantId: "o", name: "مورد", updatedAt: TS, ...fields }, { entity: "suppliers" });
    const cashbox = change(
      9,
      { tenantId: "o", name: "main", currency: "USD", updatedAt: TS },
      { entity: "cashboxes" },
    );
    const voucher = change(
      8,
      {
        tenantId: "o",
        type: "in",
        direction: "in",
        amount: 10,
        currency: "USD",
        rateToBase: 1,
        cashboxId: uuid(9),
        partyType: "traveler",
        date: "2026-01-01",
        createdAt: TS,
        updatedAt: TS,
      },
      { entity: "vouchers" },
    );
    server.pages = [
      { version: 4, hasMore: true, changes: [change(1, travelerRow(1))] },
      // A supplier without its type, and a voucher whose cashbox comes later.
      {
        version: 8,
        hasMore: false,
        changes: [change(2, travelerRow(2)), supplier({}), voucher, change(3, travelerRow(3))],
      },
    ];
    await engine.syncNow();
    expect(await raw.select("SELECT count(*) AS n FROM travelers")).toEqual([{ n: 3 }]);
    expect(await raw.select("SELECT last_pulled_version AS v, applying FROM _sync_state")).toEqual([
      { v: 8, applying: 0 },
    ]);
    expect(engine.status.get()).toMatchObject({
      phase: "error",
      error: null,
      held: 2,
      heldRecord: { entity: "suppliers", id: uuid(5), reason: "NOT NULL constraint failed: suppliers.type" },
    });
    expect(remote).toHaveBeenCalledTimes(1);

    // The voucher is tried again at the next run, after the page that brings its cashbox.
    server.pages = [{ version: 9, hasMore: false, changes: [cashbox] }];
    await engine.syncNow();
    expect(await raw.select("SELECT id FROM vouchers")).toEqual([{ id: uuid(8) }]);
    expect(engine.status.get()).toMatchObject({ phase: "error", held: 1, heldRecord: { id: uuid(5) } });

    // Nothing new and still unstorable: the run says so again and reloads nothing.
    await engine.syncNow();
    expect(engine.status.get()).toMatchObject({ phase: "error", held: 1 });
    expect(remote).toHaveBeenCalledTimes(2);

    // The server mends the record: its next version stores, and the bar is calm again.
    server.pages = [{ version: 11, hasMore: false, changes: [supplier({ type: "hotel" })] }];
    await engine.syncNow();
    expect(server.pullSince).toEqual([0, 4, 8, 9, 9]);
    expect(await raw.select("SELECT type FROM suppliers")).toEqual([{ type: "hotel" }]);
    expect(engine.status.get()).toMatchObject({ phase: "idle", held: 0, heldRecord: null, error: null });
    expect(await outboxRows(raw)).toEqual([]);
  });

  it("refuses a server that says there is more without moving on", async () => {
    const { server, engine } = await setup();
    server.pages = [{ version: 0, hasMore: true, changes: [] }];
    await engine.syncNow();
    expect(engine.status.get()).toMatchObject({
      phase: "error",
      error: "Sync pull did not advance past version 0",
    });
  });
});

describe("status and phases", () => {
  it("walks the phase table and keeps an earlier message through an offline start", async () => {
    const { raw, server, engine, online } = await setup();
    const phases: string[] = [];
    engine.status.subscribe(() => phases.push(engine.status.get().phase));
    await insertRow(raw, "travelers", travelerRow(1));

    online.value = false;
    await engine.syncNow();
    expect(server.requests).toEqual([]);
    expect(engine.status.get()).toMatchObject({ phase: "offline", pending: 1 });

    online.value = true;
    server.onPush = () => {
      throw new NetworkError(new TypeError("Failed to fetch"));
    };
    await engine.syncNow();
    expect(engine.status.get()).toMatchObject({ phase: "offline", error: "Server unreachable", pending: 1 });

    server.onPush = () => {
      throw new ApiError(403, { statusCode: 403, code: "FORBIDDEN", message: "لا تملك الصلاحية" });
    };
    await engine.syncNow();
    expect(engine.status.get()).toMatchObject({ phase: "error", error: "لا تملك الصلاحية" });

    online.value = false;
    await engine.syncNow();
    expect(engine.status.get()).toMatchObject({ phase: "offline", error: "لا تملك الصلاحية" });

    online.value = true;
    server.onPush = (request) => ({ accepted: request.changes.map((c) => c.id), rejected: [] });
    await engine.syncNow();
    expect(engine.status.get()).toMatchObject({ phase: "idle", error: null, pending: 0 });
    expect(phases).toEqual([
      "offline",
      "syncing",
      "offline",
      "syncing",
      "error",
      "offline",
      "syncing",
      "idle",
    ]);
  });

  it("runs one sync at a time and fails an offline start only when the counts cannot be read", async () => {
    const { server, engine, db, online } = await setup();
    const first = engine.syncNow();
    expect(engine.syncNow()).toBe(first);
    await first;
    expect(server.requests).toHaveLength(1);

    online.value = false;
    const broken = engineFor({ ...db, select: () => Promise.reject(new Error("db gone")) }, server, online);
    await expect(broken.syncNow()).rejects.toThrow("db gone");
    expect(broken.status.get().phase).toBe("idle");
  });

  it("ends a run against a server that never answers as offline, and the next run starts afresh", async () => {
    const { db } = await openMigratedDb();
    const server = await startLocalServer(() => "silence");
    setApiBaseForTests(server.base);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const engine = createSyncEngine({
        db: async () => db,
        deviceId: () => DEVICE_ID,
        isOnline: () => true,
        request: apiJson,
      });
      const run = engine.syncNow();
      await server.received(1);
      expect(engine.syncNow()).toBe(run);
      expect(engine.status.get().phase).toBe("syncing");
      await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
      await ioTurns();
      await run;
      expect(engine.status.get()).toMatchObject({ phase: "offline", error: "Server unreachable" });

      const next = engine.syncNow();
      expect(next).not.toBe(run);
      await server.received(2);
      expect(server.paths.map((p) => p.split("?")[0])).toEqual(["/sync/pull", "/sync/pull"]);
      await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
      await next;
    } finally {
      vi.useRealTimers();
      setApiBaseForTests(null);
      await server.close();
    }
  });
});
