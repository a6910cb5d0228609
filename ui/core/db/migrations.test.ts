import { describe, expect, it } from "vitest";
import { runLocalMigrations } from "./migrations";
import { allLocalMigrations } from "./allMigrations";
import { openEmptyBackend, openMigratedDb } from "../testing/sqljs";
import type { SqlBackend } from "./types";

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

describe("runLocalMigrations", () => {
  it("builds a fresh database in order and installs the eight capture triggers", async () => {
    const { raw } = await openMigratedDb();
    const ids = (await raw.select<{ id: string }>("SELECT id FROM _migrations ORDER BY rowid")).map(
      (r) => r.id,
    );
    expect(ids).toEqual(allLocalMigrations.map((m) => m.id));
    expect(ids).toEqual([
      "travelers_001",
      "travelers_002",
      "travelers_003",
      "documents_001",
      "suppliers_001",
      "bookings_001",
      "bookings_002",
      "finance_001",
      "finance_002",
    ]);
    expect((await triggerSql(raw)).map((t) => t.name)).toEqual(
      ["bookings", "documents", "suppliers", "travelers"].flatMap((t) => [`_sync_${t}_ai`, `_sync_${t}_au`]),
    );
    expect(await raw.select("SELECT count(*) AS n FROM voucher_local_sequence")).toEqual([{ n: 0 }]);
  });

  it("applies nothing on a second opening, rebuilds the triggers and clears a stale applying flag", async () => {
    const { raw } = await openMigratedDb();
    await raw.execute('UPDATE _sync_state SET applying = 1; DROP TRIGGER "_sync_travelers_au"');
    await runLocalMigrations(raw);
    expect(await raw.select("SELECT count(*) AS n FROM _migrations")).toEqual([{ n: 9 }]);
    expect(await triggerSql(raw)).toHaveLength(8);
    expect(await raw.select("SELECT applying FROM _sync_state")).toEqual([{ applying: 0 }]);
  });

  it("brings a database holding only the first two traveller migrations up to date", async () => {
    const raw = await openEmptyBackend();
    await runLocalMigrations(raw, allLocalMigrations.slice(0, 2));
    let travelerAi = (await triggerSql(raw)).find((t) => t.name === "_sync_travelers_ai")!;
    expect(travelerAi.sql).not.toContain("passport_issue_date");
    await runLocalMigrations(raw);
    travelerAi = (await triggerSql(raw)).find((t) => t.name === "_sync_travelers_ai")!;
    expect(travelerAi.sql).toContain('NEW."passport_issue_date"');
    expect(await raw.select("SELECT count(*) AS n FROM _migrations")).toEqual([{ n: 9 }]);
  });

  it("refuses a duplicate id before running anything", async () => {
    const raw = await openEmptyBackend();
    const list = [...allLocalMigrations.slice(0, 2), { id: "travelers_001", sql: "SELECT 1" }];
    await expect(runLocalMigrations(raw, list)).rejects.toThrow(
      "Duplicate local migration id: travelers_001",
    );
    expect(await raw.select("SELECT name FROM sqlite_master")).toEqual([]);
  });

  it("rolls a failing migration back whole, keeps earlier ones and retries it next time", async () => {
    const raw = await openEmptyBackend();
    const broken = { id: "extra_001", sql: "CREATE TABLE extra (id TEXT); INSERT INTO nowhere VALUES (1)" };
    const later = { id: "extra_002", sql: "CREATE TABLE later (id TEXT)" };
    await expect(runLocalMigrations(raw, [allLocalMigrations[0], broken, later])).rejects.toThrow(
      /^Local migration extra_001 failed: no such table: nowhere$/,
    );
    const tables = (
      await raw.select<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'table'")
    ).map((r) => r.name);
    expect(tables).toContain("travelers");
    expect(tables).not.toContain("extra");
    expect(tables).not.toContain("later");
    await runLocalMigrations(raw, [
      allLocalMigrations[0],
      { ...broken, sql: "CREATE TABLE extra (id TEXT)" },
      later,
    ]);
    expect(await raw.select("SELECT id FROM _migrations ORDER BY rowid")).toEqual([
      { id: "travelers_001" },
      { id: "extra_001" },
      { id: "extra_002" },
    ]);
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
