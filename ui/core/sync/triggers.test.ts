import { describe, expect, it } from "vitest";
import { installSyncTriggers } from "./triggers";
import { openEmptyBackend, openMigratedDb } from "../testing/sqljs";
import { insertRow, outboxRows as outbox, travelerRow } from "../testing/fixtures";

const TRAVELER = travelerRow(1);

describe("capture triggers", () => {
  it("follows the worked example of one traveller's life", async () => {
    const { raw } = await openMigratedDb();
    const where = [TRAVELER.id];
    await insertRow(raw, "travelers", TRAVELER);
    await raw.execute("UPDATE travelers SET mobile = '0988111222', updated_at = 'u1' WHERE id = $1", where);
    await raw.execute("UPDATE travelers SET deleted_at = 'd1', updated_at = 'd1' WHERE id = $1", where);
    await raw.execute("UPDATE travelers SET notes = 'n', updated_at = 'u2' WHERE id = $1", where);
    await raw.execute("UPDATE travelers SET deleted_at = NULL WHERE id = $1", where);
    await raw.execute("UPDATE travelers SET mobile = mobile WHERE id = $1", where);

    const rows = await outbox(raw);
    expect(rows.map((r) => [r.op, Object.keys(r.data)])).toEqual([
      ["upsert", Object.keys(rows[0].data)],
      ["upsert", ["id", "mobile", "updated_at"]],
      ["delete", ["id", "updated_at", "deleted_at"]],
      ["upsert", ["id", "notes", "updated_at"]],
      ["upsert", ["id", "deleted_at"]],
      ["upsert", ["id"]],
    ]);
    expect(Object.keys(rows[0].data)).toHaveLength(21);
    expect(Object.keys(rows[0].data)[0]).toBe("id");
    expect(Object.keys(rows[0].data)[20]).toBe("passport_issue_date");
    expect(rows[0].data.nationality).toBe("SYR");
    expect(rows[4].data).toEqual({ id: TRAVELER.id, deleted_at: null });
    expect(rows.every((r) => r.entity === "travelers" && r.entity_id === TRAVELER.id)).toBe(true);
  });

  it("captures an insert of a deleted row as a delete, JSON text as a string, and nothing while applying", async () => {
    const { raw } = await openMigratedDb();
    await insertRow(raw, "travelers", { ...TRAVELER, deleted_at: "d0" });
    await raw.execute(
      `INSERT INTO bookings (id, tenant_id, service_type_id, traveler_ids, travel_date, sale_amount, sale_currency,
       status, created_at, updated_at) VALUES ('b1', 'o', 's', '["a","b"]', '2026-01-01', 10.5, 'USD', 'new', 'x', 'x')`,
    );
    await raw.execute("UPDATE _sync_state SET applying = 1");
    await insertRow(raw, "travelers", { ...TRAVELER, id: "t2" });
    await raw.execute("UPDATE travelers SET notes = 'x'");
    await raw.execute("UPDATE _sync_state SET applying = 0");

    const rows = await outbox(raw);
    expect(rows.map((r) => r.op)).toEqual(["delete", "upsert"]);
    expect(rows[1].data.traveler_ids).toBe('["a","b"]');
    expect(rows[1].data.sale_amount).toBe(10.5);
  });

  it("refuses bad table names and tables without an id", async () => {
    const raw = await openEmptyBackend();
    await raw.execute(
      "CREATE TABLE _sync_state (id INTEGER, applying INTEGER); CREATE TABLE plain (name TEXT)",
    );
    await expect(installSyncTriggers(raw, "Travelers")).rejects.toThrow("Invalid sync table name: Travelers");
    await expect(installSyncTriggers(raw, "my-table")).rejects.toThrow("Invalid sync table name: my-table");
    await expect(installSyncTriggers(raw, "plain")).rejects.toThrow("Sync table plain needs an id column");
  });

  it("captures a table without deleted_at as upserts only", async () => {
    const raw = await openEmptyBackend();
    await raw.execute(
      `CREATE TABLE _sync_state (id INTEGER, applying INTEGER); INSERT INTO _sync_state VALUES (1, 0);
       CREATE TABLE _outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, entity TEXT, entity_id TEXT, op TEXT, data TEXT,
         client_ts TEXT, attempts INTEGER DEFAULT 0, last_error TEXT);
       CREATE TABLE notes (id TEXT, body TEXT)`,
    );
    await installSyncTriggers(raw, "notes");
    await raw.execute("INSERT INTO notes VALUES ('n1', 'a'); UPDATE notes SET body = NULL");
    expect((await outbox(raw)).map((r) => [r.op, r.data])).toEqual([
      ["upsert", { id: "n1", body: "a" }],
      ["upsert", { id: "n1", body: null }],
    ]);
  });
});
