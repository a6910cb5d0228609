import { describe, expect, it } from "vitest";
import { getLocalMigrations } from "./localDb";
import { runLocalMigrations, syncedTables } from "./migrations";
import { openEmptyBackend, openMigratedDb } from "../testing/sqljs";
import type { LocalMigration, SqlBackend } from "./types";

const triggerSql = (raw: SqlBackend) =>
  raw.select<{ name: string; sql: string }>(
    "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE '\\_sync%' ESCAPE '\\' ORDER BY name",
  );

async function seedCashbox(raw: SqlBackend) {
  await raw.execute(
    `INSERT INTO cashboxes (id, tenant_id, name, currency, updated_at) VALUES ('c1', 'o', 'main', 'USD', 'x');
     INSERT INTO vouchers (id, tenant_id, type, direction, amount, currency, rate_to_base, cashbox_id, party_type, date, created_at, updated_at)
       VALUES ('v1', 'o', 'in', 'in', 10, 'USD', 1, 'c1', 'traveler', '2026-01-01', 'x', 'x');
     INSERT INTO cash_closings (id, tenant_id, cashbox_id, date, expected, counted, difference, created_at, updated_at)
       VALUES ('k1', 'o', 'c1', '2026-01-01', 10, 10, 0, 'x', 'x');`,
  );
}

const appliedIds = async (raw: SqlBackend) =>
  (await raw.select<{ id: string }>("SELECT id FROM _migrations ORDER BY rowid")).map((r) => r.id);

const captureTriggers = (tables: readonly string[]) =>
  [...tables].sort().flatMap((t) => [`_sync_${t}_ai`, `_sync_${t}_au`]);

// A small table of its own, so these cases hold whatever the application's list holds.
const notes001: LocalMigration = {
  id: "notes_001",
  sync: ["notes"],
  sql: "CREATE TABLE notes (id TEXT PRIMARY KEY, body TEXT)",
};
const notes002: LocalMigration = {
  id: "notes_002",
  sync: ["notes"],
  sql: "ALTER TABLE notes ADD COLUMN pinned INTEGER",
};

describe("runLocalMigrations", () => {
  it("builds a fresh database from the application's list: each migration once, in order, ids unique", async () => {
    const list = getLocalMigrations();
    expect(new Set(list.map((m) => m.id)).size).toBe(list.length);
    const { raw } = await openMigratedDb();
    expect(await appliedIds(raw)).toEqual(list.map((m) => m.id));
    expect((await triggerSql(raw)).map((t) => t.name)).toEqual(captureTriggers(syncedTables(list)));
    expect(await raw.select("SELECT count(*) AS n FROM voucher_local_sequence")).toEqual([{ n: 0 }]);
  });

  it("applies nothing on a second opening, rebuilds the triggers and clears a stale applying flag", async () => {
    const list = getLocalMigrations();
    const { raw } = await openMigratedDb();
    await raw.execute(
      `UPDATE _sync_state SET applying = 1; DROP TRIGGER "_sync_${syncedTables(list)[0]}_au"`,
    );
    await runLocalMigrations(raw, list);
    expect(await appliedIds(raw)).toEqual(list.map((m) => m.id));
    expect((await triggerSql(raw)).map((t) => t.name)).toEqual(captureTriggers(syncedTables(list)));
    expect(await raw.select("SELECT applying FROM _sync_state")).toEqual([{ applying: 0 }]);
  });

  it("brings an older database up to date and captures the columns added since", async () => {
    const raw = await openEmptyBackend();
    await runLocalMigrations(raw, [notes001]);
    const notesAi = async () => (await triggerSql(raw)).find((t) => t.name === "_sync_notes_ai")!.sql;
    expect(await notesAi()).not.toContain("pinned");
    await runLocalMigrations(raw, [notes001, notes002]);
    expect(await notesAi()).toContain('NEW."pinned"');
    expect(await appliedIds(raw)).toEqual(["notes_001", "notes_002"]);
  });

  it("refuses a duplicate id before running anything", async () => {
    const raw = await openEmptyBackend();
    const list = [notes001, notes002, { id: "notes_001", sql: "SELECT 1" }];
    await expect(runLocalMigrations(raw, list)).rejects.toThrow("Duplicate local migration id: notes_001");
    expect(await raw.select("SELECT name FROM sqlite_master")).toEqual([]);
  });

  it("rolls a failing migration back whole, keeps earlier ones and retries it next time", async () => {
    const raw = await openEmptyBackend();
    const broken = { id: "extra_001", sql: "CREATE TABLE extra (id TEXT); INSERT INTO nowhere VALUES (1)" };
    const later = { id: "extra_002", sql: "CREATE TABLE later (id TEXT)" };
    await expect(runLocalMigrations(raw, [notes001, broken, later])).rejects.toThrow(
      /^Local migration extra_001 failed: no such table: nowhere$/,
    );
    const tables = (
      await raw.select<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'table'")
    ).map((r) => r.name);
    expect(tables).toContain("notes");
    expect(tables).not.toContain("extra");
    expect(tables).not.toContain("later");
    await runLocalMigrations(raw, [notes001, { ...broken, sql: "CREATE TABLE extra (id TEXT)" }, later]);
    expect(await appliedIds(raw)).toEqual(["notes_001", "extra_001", "extra_002"]);
  });

  it("quotes a migration id inside its record", async () => {
    const raw = await openEmptyBackend();
    await runLocalMigrations(raw, [{ id: "it's_001", sql: "SELECT 1" }]);
    expect(await raw.select("SELECT id FROM _migrations")).toEqual([{ id: "it's_001" }]);
  });
});

describe("guard triggers", () => {
  it.each([
    ["DELETE FROM vouchers", "vouchers are append-only"],
    ["UPDATE cash_closings SET note = 'x'", "cash closings are final"],
    ["DELETE FROM cash_closings", "cash closings are final"],
  ])("%s is refused with its message", async (sql, message) => {
    const { raw } = await openMigratedDb();
    await seedCashbox(raw);
    await expect(raw.execute(sql)).rejects.toThrow(message);
    expect(
      await raw.select("SELECT (SELECT count(*) FROM vouchers) AS v, (SELECT note FROM cash_closings) AS n"),
    ).toEqual([{ v: 1, n: null }]);
  });

  it("lets the sync engine update a closing while applying, never delete one", async () => {
    const { raw } = await openMigratedDb();
    await seedCashbox(raw);
    await raw.execute("UPDATE _sync_state SET applying = 1");
    await raw.execute("UPDATE cash_closings SET note = 'from server'");
    await expect(raw.execute("DELETE FROM cash_closings")).rejects.toThrow("cash closings are final");
    await expect(raw.execute("DELETE FROM vouchers")).rejects.toThrow("vouchers are append-only");
    expect(await raw.select("SELECT note FROM cash_closings")).toEqual([{ note: "from server" }]);
  });
});
