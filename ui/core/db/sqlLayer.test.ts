import { afterEach, describe, expect, it, vi } from "vitest";
import { createHostBackend } from "./hostBackend";
import { getLocalDb, getLocalMigrations, resetLocalDbForTests, setLocalMigrations } from "./localDb";
import { rewritePlaceholders, toSqlValue } from "./sqlText";
import { createLocalDb } from "./writeQueue";
import { openEmptyBackend, openMigratedDb } from "../testing/sqljs";
import type { HostBridge } from "../host";
import type { SqlBackend } from "./types";

/** A host bridge over a sql.js database; `check` sees each text first and may throw. */
function bridgeOver(raw: SqlBackend, check: (sql: string) => void = () => undefined): HostBridge {
  return {
    invoke: async (command, args) => {
      const { sql, params } = args as { sql: string; params: unknown[] };
      check(sql);
      return command === "db_select" ? raw.select(sql, params) : raw.execute(sql, params);
    },
  };
}

describe("rewritePlaceholders", () => {
  it.each([
    ["SELECT $1", "SELECT ?1"],
    ["VALUES ($10, $2)", "VALUES (?10, ?2)"],
    ["json_extract(data, '$.id') = $1", "json_extract(data, '$.id') = ?1"],
    ["SELECT ? , ?", "SELECT ? , ?"],
  ])("%s", (sql, expected) => expect(rewritePlaceholders(sql)).toBe(expected));
});

describe("parameters", () => {
  it("converts booleans, undefined and JSON-valued parameters", async () => {
    expect([true, false, undefined, null, 2.5, "x", { a: 1 }, [1, 2]].map(toSqlValue)).toEqual([
      1,
      0,
      null,
      null,
      2.5,
      "x",
      '{"a":1}',
      "[1,2]",
    ]);
    const raw = await openEmptyBackend();
    const [row] = await raw.select("SELECT $1 AS a, $2 AS b, $3 AS c, $4 AS d, $5 AS e", [
      true,
      false,
      undefined,
      { a: 1 },
      [1, 2],
    ]);
    expect(row).toEqual({ a: 1, b: 0, c: null, d: '{"a":1}', e: "[1,2]" });
  });

  it("binds a repeated placeholder and the tenth placeholder by number", async () => {
    const { db } = await openMigratedDb();
    await db.execute(
      `INSERT INTO travelers (id, tenant_id, full_name, father_name, mother_name, mobile, address, birth_date,
       passport_no, passport_expiry, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)`,
      ["t1", "o", "n", "f", "m", "0999", "a", "2000-01-01", "P1", "2030-01-01", "2026-01-01T00:00:00.000Z"],
    );
    await db.execute("UPDATE travelers SET deleted_at = $1, updated_at = $1 WHERE id = $2", [
      "2026-02-02T00:00:00.000Z",
      "t1",
    ]);
    const rows = await db.select("SELECT passport_expiry, deleted_at, updated_at FROM travelers");
    expect(rows).toEqual([
      {
        passport_expiry: "2030-01-01",
        deleted_at: "2026-02-02T00:00:00.000Z",
        updated_at: "2026-02-02T00:00:00.000Z",
      },
    ]);
  });

  it("sends the host exactly sql and params, with placeholders rewritten", async () => {
    const invoke = vi.fn(async (command: string) =>
      command === "db_select" ? [{ x: 1 }] : { rowsAffected: 3 },
    );
    const backend = createHostBackend({ invoke } as HostBridge);
    expect(await backend.execute("DELETE FROM t WHERE a = $1", [true])).toEqual({ rowsAffected: 3 });
    expect(await backend.select("SELECT 1")).toEqual([{ x: 1 }]);
    expect(invoke.mock.calls).toEqual([
      ["db_execute", { sql: "DELETE FROM t WHERE a = ?1", params: [1] }],
      ["db_select", { sql: "SELECT 1", params: [] }],
    ]);
  });
});

describe("sql.js rows", () => {
  it("gives every row its columns by name, the last of a repeated name winning, and blobs as bytes", async () => {
    const raw = await openEmptyBackend();
    expect(
      await raw.select(
        "SELECT 1 AS a, 'x' AS b, 3 AS a UNION ALL SELECT 2, NULL, 4 UNION ALL SELECT 5, x'0102', 6",
      ),
    ).toEqual([
      { a: 3, b: "x" },
      { a: 4, b: null },
      { a: 6, b: new Uint8Array([1, 2]) },
    ]);
    expect(await raw.select("SELECT 1 AS a WHERE 0")).toEqual([]);
  });
});

describe("write queue", () => {
  it("runs writes in call order and isolates a failing section", async () => {
    const raw = await openEmptyBackend();
    await raw.execute("CREATE TABLE log (n INTEGER)");
    const db = createLocalDb(raw);
    const slow = db.write(async (r) => {
      await new Promise((resolve) => setTimeout(resolve, 20));
      await r.execute("INSERT INTO log VALUES (1)");
      throw new Error("first fails");
    });
    const fast = db.execute("INSERT INTO log VALUES ($1)", [2]);
    await expect(slow).rejects.toThrow("first fails");
    await expect(fast).resolves.toEqual({ rowsAffected: 1 });
    expect(await db.select("SELECT n FROM log")).toEqual([{ n: 1 }, { n: 2 }]);
  });

  it("lets a read see the first statement of a section still running", async () => {
    const raw = await openEmptyBackend();
    await raw.execute("CREATE TABLE log (n INTEGER)");
    const db = createLocalDb(raw);
    let seen: unknown[] = [];
    await db.write(async (r) => {
      await r.execute("INSERT INTO log VALUES (1)");
      seen = await db.select("SELECT n FROM log");
      await r.execute("INSERT INTO log VALUES (2)");
    });
    expect(seen).toEqual([{ n: 1 }]);
  });
});

describe("getLocalDb", () => {
  afterEach(() => {
    delete window.__TARVO__;
    resetLocalDbForTests();
  });

  it("shares one opening and starts afresh after a failed one", async () => {
    const raw = await openEmptyBackend();
    let failNext = true;
    window.__TARVO__ = bridgeOver(raw, (sql) => {
      if (failNext && sql.startsWith("BEGIN;")) {
        failNext = false;
        throw "disk I/O error";
      }
    });

    const first = getLocalDb();
    expect(getLocalDb()).toBe(first);
    const list = getLocalMigrations();
    await expect(first).rejects.toThrow(`Local migration ${list[0].id} failed: disk I/O error`);

    const db = await getLocalDb();
    expect(await getLocalDb()).toBe(db);
    const tables = await db.select("SELECT count(*) AS n FROM _migrations");
    expect(tables).toEqual([{ n: list.length }]);
  });

  it("builds the list the application passed in", async () => {
    const appList = getLocalMigrations();
    const raw = await openEmptyBackend();
    window.__TARVO__ = bridgeOver(raw);
    try {
      setLocalMigrations([{ id: "notes_001", sql: "CREATE TABLE notes (id TEXT PRIMARY KEY)" }]);
      const db = await getLocalDb();
      expect(await db.select("SELECT id FROM _migrations")).toEqual([{ id: "notes_001" }]);
      expect(await db.select("SELECT name FROM sqlite_master WHERE name = 'travelers'")).toEqual([]);
    } finally {
      setLocalMigrations(appList);
    }
  });
});
