import { describe, expect, it } from "vitest";
import type { SqlBackend } from "../db/types";
import { createLocalDb } from "../db/writeQueue";
import { dumpTables, travelerRow, uuid } from "../testing/fixtures";
import { openMigratedDb } from "../testing/sqljs";
import {
  UPSERT_ROWS,
  applyChangesBatched,
  applyChangesOneByOne,
  applyPulledPage,
  type PulledChange,
} from "./apply";

/** Every table the migrations made, but the migrations' own record (it holds the time each one ran). */
async function allTables(raw: SqlBackend): Promise<string[]> {
  const rows = await raw.select<{ name: string }>(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> '_migrations' ORDER BY name",
  );
  return rows.map((r) => r.name);
}

/** Small seeded generator, so a failure names a page that can be replayed. */
function random(seed: number) {
  let state = seed;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const camel = (row: Record<string, unknown>) =>
  Object.fromEntries(
    Object.entries(row).map(([k, v]) => [k.replace(/_([a-z0-9])/g, (_, c: string) => c.toUpperCase()), v]),
  );

/**
 * Pages that mix tables, whole and partial rows, repeats of one id, deletes and unknown names; or, with
 * `wholeTravelersOnly`, long runs of whole traveller rows that fill several statements.
 */
function pages(seed: number, count: number, size: number, wholeTravelersOnly = false): PulledChange[][] {
  const next = random(seed);
  const pick = <T>(items: readonly T[]) => items[Math.floor(next() * items.length)];
  const ts = () => `2026-0${1 + Math.floor(next() * 9)}-1${Math.floor(next() * 9)}T00:00:00.000Z`;
  const ids = (base: number) => base + Math.floor(next() * 40);
  // Partial changes only reach rows that exist, as on a real feed; a new row always comes whole.
  const created: string[] = [uuid(0)];
  const makers: (() => PulledChange)[] = [
    () => {
      const id = uuid(ids(0));
      created.push(id);
      return {
        entity: "travelers",
        id,
        op: "upsert",
        clientTs: ts(),
        data: camel(travelerRow(0, { id, notes: `n${next()}` })),
      };
    },
    () => ({
      entity: "travelers",
      id: pick(created),
      op: pick(["upsert", "delete"]),
      clientTs: ts(),
      data: pick([
        { mobile: `09${Math.floor(next() * 1e8)}` },
        { notes: null, extraField: 1 },
        {},
        { deletedAt: null },
        // An older version than the row holds: pulled changes overwrite whatever version is stored.
        { version: Math.floor(next() * 3), mobile: "0911000000" },
      ]),
    }),
    () => {
      const id = uuid(ids(100));
      const data = {
        tenantId: "o",
        name: `مورد ${next()}`,
        type: "hotel",
        isActive: next() < 0.5,
        updatedAt: ts(),
      };
      return { entity: "suppliers", id, op: pick(["upsert", "delete"]), clientTs: ts(), data };
    },
    () => {
      const id = uuid(ids(200));
      const data = {
        tenantId: "o",
        serviceTypeId: "s",
        travelerIds: [uuid(1), uuid(2)],
        travelDate: "2026-05-01",
        details: { origin: "DAM", n: next() },
        saleAmount: Math.round(next() * 1e6) / 100,
        saleCurrency: "USD",
        status: "new",
        createdAt: ts(),
        updatedAt: ts(),
      };
      return { entity: "bookings", id, op: "upsert", clientTs: ts(), data };
    },
    () => {
      const code = pick(["USD", "EUR", "SYP", "TRY"]);
      const data = {
        tenantId: "o",
        code,
        name: code,
        symbol: code,
        decimals: 2,
        isActive: true,
        updatedAt: ts(),
      };
      return {
        entity: "currencies",
        id: uuid(300 + ["USD", "EUR", "SYP", "TRY"].indexOf(code)),
        op: "upsert",
        clientTs: ts(),
        data,
      };
    },
    () => ({
      entity: "cashboxes",
      id: uuid(ids(400) % 405),
      op: "upsert",
      clientTs: ts(),
      data: { tenantId: "o", name: "صندوق", currency: "USD", type: "cash", updatedAt: ts() },
    }),
    () => {
      const data = {
        tenantId: "o",
        cashboxId: uuid(400),
        date: `2026-01-1${Math.floor(next() * 5)}`,
        expected: 10,
        counted: next() * 10,
        difference: 0,
        createdAt: ts(),
        updatedAt: ts(),
      };
      return {
        entity: "cash_closings",
        id: uuid(500 + Number(data.date.slice(-1))),
        op: "upsert",
        clientTs: ts(),
        data,
      };
    },
    () => ({
      entity: pick(["booking_travelers", "Bad-Name", "no_such_table"]),
      id: uuid(1),
      op: "upsert",
      clientTs: ts(),
      data: { x: 1 },
    }),
  ];
  const usable = wholeTravelersOnly ? makers.slice(0, 1) : makers;
  return Array.from({ length: count }, () => Array.from({ length: size }, () => pick(usable)()));
}

async function openWithForeignKeys() {
  const opened = await openMigratedDb();
  await opened.raw.execute("PRAGMA foreign_keys = ON");
  // Closings need their cashbox; the host enforces foreign keys.
  await opened.raw.execute(
    `INSERT INTO cashboxes (id, tenant_id, name, currency, updated_at) VALUES ('${uuid(400)}', 'o', 'main', 'USD', 'x')`,
  );
  return opened;
}

/** The first insert fails the way a full disk does: the engine rolls the whole transaction back. */
function fullDiskAtFirstInsert(raw: SqlBackend): SqlBackend {
  let failed = false;
  return {
    select: (sql, params) => raw.select(sql, params),
    execute: async (sql, params) => {
      if (!failed && sql.startsWith("INSERT")) {
        failed = true;
        await raw.execute("ROLLBACK");
        throw new Error("database or disk is full");
      }
      return raw.execute(sql, params);
    },
  };
}

const outboxCount = async (raw: SqlBackend) =>
  Number((await raw.select<{ n: number }>("SELECT count(*) AS n FROM _outbox"))[0].n);

/** Counts the statements a page costs, to show the batching does fewer round trips. */
function counting(raw: SqlBackend) {
  const counter = { calls: 0 };
  const wrapped: SqlBackend = {
    execute: (sql, params) => (counter.calls++, raw.execute(sql, params)),
    select: (sql, params) => (counter.calls++, raw.select(sql, params)),
  };
  return { counter, wrapped };
}

describe("batched apply", () => {
  it.each([
    { seed: 1, size: 200, long: false },
    { seed: 2, size: 200, long: false },
    { seed: 3, size: 200, long: false },
    { seed: 4, size: 2.5 * UPSERT_ROWS, long: true },
  ])("leaves exactly the rows the per-change path leaves (%o)", async ({ seed, size, long }) => {
    const slow = await openWithForeignKeys();
    const fast = await openWithForeignKeys();
    let version = 0;
    const first: PulledChange = {
      entity: "travelers",
      id: uuid(0),
      op: "upsert",
      clientTs: "x",
      data: camel(travelerRow(0)),
    };
    await applyPulledPage(slow.db, [first], 0, applyChangesOneByOne);
    await applyPulledPage(fast.db, [first], 0, applyChangesBatched);
    for (const page of pages(seed, 3, size, long)) {
      version += page.length;
      await applyPulledPage(slow.db, page, version, applyChangesOneByOne);
      await applyPulledPage(fast.db, page, version, applyChangesBatched);
    }
    const tables = await allTables(slow.raw);
    expect(await allTables(fast.raw)).toEqual(tables);
    const [a, b] = [await dumpTables(slow.raw, tables), await dumpTables(fast.raw, tables)];
    const ignoreSyncTime = (d: Record<string, unknown[]>) => ({
      ...d,
      _sync_state: d._sync_state.map((r) => ({ ...(r as object), last_sync_at: null })),
    });
    expect(ignoreSyncTime(b)).toEqual(ignoreSyncTime(a));
    expect(a.travelers.length).toBeGreaterThan(10);
    expect(a._outbox).toEqual([]);
  });

  it("holds the records the database refuses, lands the rest with the version, and stores them once mended", async () => {
    const voucher = (n: number, cashbox: string): PulledChange => ({
      entity: "vouchers",
      id: uuid(n),
      op: "upsert",
      clientTs: "2026-01-01T00:00:00.000Z",
      data: {
        tenantId: "o",
        type: "in",
        direction: "in",
        amount: n,
        currency: "USD",
        rateToBase: 1,
        cashboxId: cashbox,
        partyType: "traveler",
        date: "2026-01-01",
        createdAt: "x",
        updatedAt: "x",
      },
    });
    const supplier = (fields: Record<string, unknown>): PulledChange => ({
      entity: "suppliers",
      id: uuid(9),
      op: "upsert",
      clientTs: "x",
      data: { tenantId: "o", name: "مورد", updatedAt: "x", ...fields },
    });
    const mendCashbox = (n: number): PulledChange => ({
      ...voucher(n, uuid(400)),
      data: { cashboxId: uuid(400) },
    });
    const broken = [
      voucher(1, uuid(400)),
      voucher(2, uuid(499)),
      supplier({}),
      voucher(3, uuid(400)),
      // Refused, then mended by a later change of the same page.
      voucher(4, uuid(499)),
      mendCashbox(4),
    ];
    const mending = [mendCashbox(2), supplier({ type: "hotel" })];
    const held = (raw: SqlBackend) =>
      raw.select("SELECT entity, entity_id, reason FROM _sync_held ORDER BY rowid");
    const dbs = [];
    for (const apply of [applyChangesOneByOne, applyChangesBatched]) {
      const { raw, db } = await openWithForeignKeys();
      dbs.push(raw);
      expect(await applyPulledPage(db, broken, 7, apply)).toBe(2);
      expect(await raw.select("SELECT id, cashbox_id FROM vouchers ORDER BY id")).toEqual(
        [1, 3, 4].map((n) => ({ id: uuid(n), cashbox_id: uuid(400) })),
      );
      expect(await held(raw)).toEqual([
        { entity: "vouchers", entity_id: uuid(2), reason: "FOREIGN KEY constraint failed" },
        { entity: "suppliers", entity_id: uuid(9), reason: "NOT NULL constraint failed: suppliers.type" },
      ]);
      expect(await raw.select("SELECT last_pulled_version AS v, applying FROM _sync_state")).toEqual([
        { v: 7, applying: 0 },
      ]);

      // A held record is tried again, unchanged, when the held changes come as a page: still refused.
      const again = await raw.select<{ change: string }>("SELECT change FROM _sync_held ORDER BY rowid");
      const heldPage = again.map((row) => JSON.parse(row.change) as PulledChange);
      expect(await applyPulledPage(db, heldPage, 7, apply)).toBe(2);

      // Partial changes of the held records lay over what they held.
      expect(await applyPulledPage(db, mending, 9, apply)).toBe(0);
      expect(await held(raw)).toEqual([]);
      expect(await raw.select("SELECT amount, cashbox_id FROM vouchers WHERE id = ?", [uuid(2)])).toEqual([
        { amount: 2, cashbox_id: uuid(400) },
      ]);
      expect(await raw.select("SELECT name, type FROM suppliers")).toEqual([{ name: "مورد", type: "hotel" }]);
      expect(await outboxCount(raw)).toBe(0);
    }
    const [slow, fast] = await Promise.all(dbs.map((raw) => dumpTables(raw, ["vouchers", "suppliers"])));
    expect(fast).toEqual(slow);
  });

  it.each([
    { level: 2, version: 7, fault: "none" },
    { level: 2, version: 7, fault: "refused record" },
    { level: 2, version: 7, fault: "full disk" },
    { level: 0, version: 7, fault: "none" },
    { level: 2, version: 2.5, fault: "none" },
    { level: 2, version: 2.5, fault: "refused record" },
    { level: 2, version: 2.5, fault: "full disk" },
  ])("gives the connection its own synchronous level back (%o)", async ({ level, version, fault }) => {
    const { raw } = await openWithForeignKeys();
    await raw.execute(`PRAGMA synchronous = ${level}`);
    const change: PulledChange = {
      entity: "cash_closings",
      id: uuid(1),
      op: "upsert",
      clientTs: "x",
      data: {
        tenantId: "o",
        cashboxId: fault === "refused record" ? uuid(499) : uuid(400),
        date: "2026-01-01",
        expected: 1,
        counted: 1,
        difference: 0,
        createdAt: "x",
        updatedAt: "x",
      },
    };
    const db = createLocalDb(fault === "full disk" ? fullDiskAtFirstInsert(raw) : raw);
    const applied = applyPulledPage(db, [change], version);
    if (fault === "full disk") await expect(applied).rejects.toThrow("database or disk is full");
    else expect(await applied).toBe(fault === "none" ? 0 : 1);
    expect(await raw.select("PRAGMA synchronous")).toEqual([{ synchronous: level }]);
    expect(await raw.select("SELECT last_pulled_version AS v, applying FROM _sync_state")).toEqual([
      { v: fault === "full disk" ? 0 : version, applying: 0 },
    ]);
  });

  it("writes nothing with statements already sent when a failure has ended the transaction", async () => {
    const { raw } = await openMigratedDb();
    const page = Array.from({ length: 2 * UPSERT_ROWS }, (_, i): PulledChange => {
      const id = uuid(i);
      return { entity: "travelers", id, op: "upsert", clientTs: "x", data: camel(travelerRow(i, { id })) };
    });
    await expect(applyPulledPage(createLocalDb(fullDiskAtFirstInsert(raw)), page, 3)).rejects.toThrow(
      "database or disk is full",
    );
    expect(
      await raw.select(
        "SELECT (SELECT count(*) FROM travelers) AS rows, (SELECT count(*) FROM _outbox) AS captured, last_pulled_version AS v, applying FROM _sync_state",
      ),
    ).toEqual([{ rows: 0, captured: 0, v: 0, applying: 0 }]);
  });

  it("writes a page of 500 whole rows of one table in a handful of statements", async () => {
    const { raw } = await openMigratedDb();
    await raw.execute("UPDATE _sync_state SET applying = 1");
    const { counter, wrapped } = counting(raw);
    const page = Array.from({ length: 500 }, (_, i): PulledChange => {
      const id = uuid(i);
      return { entity: "travelers", id, op: "upsert", clientTs: "x", data: camel(travelerRow(i, { id })) };
    });
    const shapes = new Map();
    await applyChangesBatched(wrapped, page, async (entity) => {
      if (!shapes.has(entity)) shapes.set(entity, (await import("./apply")).readTableShape(wrapped, entity));
      return shapes.get(entity);
    });
    expect(counter.calls).toBe(1 + 500 / UPSERT_ROWS);
    expect(await raw.select("SELECT count(*) AS n FROM travelers")).toEqual([{ n: 500 }]);
  });
});
