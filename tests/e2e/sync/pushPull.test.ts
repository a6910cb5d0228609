// Two devices and one real office server: what one device pushes, the other pulls, row for row.
import { beforeAll, describe, expect, it } from "vitest";
import { apiJson, configureAuth, jsonInit } from "../../../ui/core/api";
import { setApiBaseForTests } from "../../../ui/core/api/config";
import type { LocalDb, SqlBackend } from "../../../ui/core/db";
import { createSyncEngine } from "../../../ui/core/sync/engine";
import type { LocalSyncStatus } from "../../../ui/core/sync/status";
import { openMigratedDb } from "../../../ui/core/testing/sqljs";
import type { LoginResponse } from "../../../ui/shared/auth";
import { appLocalMigrations } from "../../../ui/shell/localMigrations";

const BASE = `${process.env.E2E_BASE_URL}/api/v1`;
const PHONE = process.env.E2E_MANAGER_PHONE!;
const PASSWORD = process.env.E2E_MANAGER_PASSWORD!;

interface Device {
  id: string;
  raw: SqlBackend;
  db: LocalDb;
  token: string;
  sync: () => Promise<void>;
  status: () => LocalSyncStatus;
}

let tenantId = "";
let currentToken = "";
configureAuth({ getAccessToken: () => currentToken, refresh: async () => false });

async function device(id: string): Promise<Device> {
  const { raw, db } = await openMigratedDb(appLocalMigrations);
  currentToken = "";
  const login = await apiJson<LoginResponse>(
    "/auth/login",
    jsonInit("POST", { phone: PHONE, password: PASSWORD, deviceId: id, deviceName: `e2e ${id}` }),
  );
  tenantId = login.user.tenantId;
  const token = login.accessToken;
  const engine = createSyncEngine({
    db: async () => db,
    deviceId: () => id,
    isOnline: () => true,
    request: apiJson,
  });
  return {
    id,
    raw,
    db,
    token,
    async sync() {
      currentToken = token;
      await engine.syncNow();
    },
    status: () => engine.status.get(),
  };
}

const TRAVELERS = [
  ["11111111-1111-4111-8111-000000000001", "أحمد محمد الخطيب", "0933000001", "N0000001"],
  ["11111111-1111-4111-8111-000000000002", "سارة علي الحسن", "0933000002", "N0000002"],
  ["11111111-1111-4111-8111-000000000003", "خالد يوسف العمر", "0933000003", "N0000003"],
];

async function addTravelers(d: Device) {
  for (const [id, name, mobile, passport] of TRAVELERS) {
    await d.db.execute(
      `INSERT INTO travelers (id, tenant_id, full_name, father_name, mother_name, mobile, address, birth_date,
         passport_no, passport_expiry, nationality, updated_at)
       VALUES ($1, $2, $3, 'محمد', 'فاطمة', $4, 'دمشق - المزة', '1990-05-01', $5, '2031-01-01', 'SYR', $6)`,
      [id, tenantId, name, mobile, passport, new Date().toISOString()],
    );
  }
}

const rows = (d: Device) => d.raw.select<Record<string, unknown>>("SELECT * FROM travelers ORDER BY id");

describe("push and pull against the office server", () => {
  let a: Device;
  let b: Device;

  beforeAll(async () => {
    setApiBaseForTests(BASE);
    a = await device("aaaaaaaa-0000-4000-8000-000000000001");
    b = await device("bbbbbbbb-0000-4000-8000-000000000002");
  });

  it("brings the rows one device created into the other", async () => {
    await addTravelers(a);
    await a.sync();
    expect(a.status()).toMatchObject({ phase: "idle", error: null, pending: 0 });
    await b.sync();
    expect(b.status()).toMatchObject({ phase: "idle", error: null });
    const pulled = await rows(b);
    expect(pulled).toHaveLength(TRAVELERS.length);
    expect(pulled).toEqual(await rows(a));
    expect(pulled.every((r) => Number(r.version) > 0)).toBe(true);
    expect(await b.raw.select("SELECT count(*) AS n FROM _outbox")).toEqual([{ n: 0 }]);
  });

  it("carries an edit and a soft delete across", async () => {
    const now = new Date().toISOString();
    await a.db.execute("UPDATE travelers SET mobile = $1, updated_at = $2 WHERE id = $3", [
      "0944999999",
      now,
      TRAVELERS[0][0],
    ]);
    await a.db.execute("UPDATE travelers SET deleted_at = $1, updated_at = $1 WHERE id = $2", [
      now,
      TRAVELERS[1][0],
    ]);
    await a.sync();
    expect(a.status()).toMatchObject({ phase: "idle", pending: 0 });
    await b.sync();
    expect(await rows(b)).toEqual(await rows(a));
    const [edited, deleted] = await rows(b);
    expect(edited.mobile).toBe("0944999999");
    expect(deleted.deleted_at).toBe(now);
  });

  it("keeps a refused row in the outbox with the server's reason, and sends it nowhere", async () => {
    const id = "11111111-1111-4111-8111-000000000009";
    await a.db.execute(
      `INSERT INTO travelers (id, tenant_id, full_name, father_name, mother_name, mobile, address, birth_date,
         passport_no, passport_expiry, updated_at)
       VALUES ($1, $2, '', '', '', 'not a phone', '', 'not a date', '', '', $3)`,
      [id, tenantId, new Date().toISOString()],
    );
    await a.sync();
    expect(a.status()).toMatchObject({ phase: "error", pending: 1, failed: 1 });
    const [refused] = await a.raw.select<{ attempts: number; last_error: string }>(
      "SELECT attempts, last_error FROM _outbox",
    );
    expect(refused.attempts).toBe(1);
    expect(refused.last_error.length).toBeGreaterThan(0);
    await b.sync();
    expect(await b.raw.select("SELECT id FROM travelers WHERE id = $1", [id])).toEqual([]);
  });
});
