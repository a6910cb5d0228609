// Throughput of the interface's sync paths on sql.js in Node: pulled changes applied and outbox rows pushed.
import initSqlJs from "sql.js";
import { openSqlJsDatabase } from "../../ui/core/db/browserBackend";
import { runLocalMigrations } from "../../ui/core/db/migrations";
import { createLocalDb } from "../../ui/core/db/writeQueue";
import type { LocalDb, SqlBackend } from "../../ui/core/db/types";
import { applyChangesBatched, applyChangesOneByOne, applyPulledPage, type PulledChange } from "../../ui/core/sync/apply";
import { createSyncEngine } from "../../ui/core/sync/engine";
import type { PushRequest } from "../../ui/shared/sync";

const PAGE = 500;
const PAGES = Number(process.env.BENCH_PAGES ?? 20);
const OUTBOX_ROWS = 10_000;

const uuid = (n: number) => `00000000-0000-4000-8000-${n.toString(16).padStart(12, "0")}`;

function travelerChange(n: number): PulledChange {
  return {
    entity: "travelers",
    id: uuid(n),
    op: "upsert",
    clientTs: "2026-01-01T00:00:00.000Z",
    data: {
      id: uuid(n),
      tenantId: "o",
      fullName: `مسافر ${n}`,
      fatherName: "محمد",
      motherName: "فاطمة",
      mobile: "0999000000",
      address: "دمشق",
      birthDate: "1990-01-01",
      passportNo: `N${n}`,
      passportExpiry: "2030-01-01",
      nationality: "SYR",
      version: n,
      updatedAt: "2026-01-01T00:00:00.000Z",
      deletedAt: null,
    },
  };
}

async function openDb(): Promise<{ raw: SqlBackend; db: LocalDb }> {
  const raw = openSqlJsDatabase(await initSqlJs());
  await runLocalMigrations(raw);
  return { raw, db: createLocalDb(raw) };
}

async function appliedPerSecond(apply: typeof applyChangesBatched): Promise<number> {
  const { db } = await openDb();
  const pages = Array.from({ length: PAGES }, (_, p) =>
    Array.from({ length: PAGE }, (_, i) => travelerChange(((p * PAGE + i) * 7) % (PAGES * PAGE / 2))),
  );
  const started = performance.now();
  for (const [p, page] of pages.entries()) await applyPulledPage(db, page, p + 1, apply);
  return (PAGES * PAGE) / ((performance.now() - started) / 1000);
}

async function pushedPerSecond(): Promise<number> {
  const { raw, db } = await openDb();
  await raw.execute("BEGIN");
  for (let n = 0; n < OUTBOX_ROWS; n++) {
    const c = travelerChange(n).data!;
    await raw.execute(
      `INSERT INTO travelers (id, tenant_id, full_name, father_name, mother_name, mobile, address, birth_date,
       passport_no, passport_expiry, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [c.id, c.tenantId, c.fullName, c.fatherName, c.motherName, c.mobile, c.address, c.birthDate, c.passportNo, c.passportExpiry, c.updatedAt],
    );
  }
  await raw.execute("COMMIT");
  const engine = createSyncEngine({
    db: async () => db,
    deviceId: () => uuid(999),
    isOnline: () => true,
    request: async <T>(path: string, init?: RequestInit) => {
      if (path !== "/sync/push") return { version: 0, changes: [], hasMore: false } as T;
      const body = JSON.parse(init!.body as string) as PushRequest;
      return { accepted: body.changes.map((c) => c.id), rejected: [] } as T;
    },
  });
  const started = performance.now();
  await engine.syncNow();
  const seconds = (performance.now() - started) / 1000;
  const [left] = await raw.select<{ n: number }>("SELECT count(*) AS n FROM _outbox");
  if (left.n !== 0 || engine.status.get().phase !== "idle") throw new Error("push did not empty the outbox");
  return OUTBOX_ROWS / seconds;
}

const fmt = (n: number) => Math.round(n).toString();
console.log(`sqljs_pull_applied_changes_per_s ${fmt(await appliedPerSecond(applyChangesBatched))}`);
console.log(`sqljs_pull_applied_changes_per_s_per_change_path ${fmt(await appliedPerSecond(applyChangesOneByOne))}`);
console.log(`sqljs_outbox_rows_pushed_per_s ${fmt(await pushedPerSecond())}`);
