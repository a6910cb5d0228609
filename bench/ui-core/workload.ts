// The measured work, the same whichever back end runs it: pulled pages applied, an outbox pushed.
import { runLocalMigrations } from "../../ui/core/db/migrations";
import { createLocalDb } from "../../ui/core/db/writeQueue";
import type { SqlBackend } from "../../ui/core/db/types";
import { appLocalMigrations } from "../../ui/shell/localMigrations";
import { applyPulledPage, type ApplyChanges, type PulledChange } from "../../ui/core/sync/apply";
import { createSyncEngine } from "../../ui/core/sync/engine";
import type { PushRequest } from "../../ui/shared/sync";

export const PAGE_SIZE = 500;
export const OUTBOX_ROWS = 10_000;

const uuid = (n: number) => `00000000-0000-4000-8000-${n.toString(16).padStart(12, "0")}`;

function travelerChange(n: number, version: number): PulledChange {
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
      version,
      updatedAt: "2026-01-01T00:00:00.000Z",
      deletedAt: null,
    },
  };
}

/** Pages applied before the clock starts, so the engines' compilers have warmed up as in a running app. */
const WARM_UP_PAGES = 3;

/** Pages of 500 whole traveller rows; half the ids repeat, so updates and inserts both occur. */
export async function appliedChangesPerSecond(
  raw: SqlBackend,
  pages: number,
  apply: ApplyChanges,
): Promise<number> {
  await runLocalMigrations(raw, appLocalMigrations);
  const db = createLocalDb(raw);
  const [{ v }] = await raw.select<{ v: number }>("SELECT last_pulled_version AS v FROM _sync_state");
  const total = WARM_UP_PAGES + pages;
  const work = Array.from({ length: total }, (_, p) =>
    Array.from({ length: PAGE_SIZE }, (_, i) =>
      travelerChange(((p * PAGE_SIZE + i) * 7) % ((total * PAGE_SIZE) / 2), v + p + 1),
    ),
  );
  let started = 0;
  for (const [p, page] of work.entries()) {
    if (p === WARM_UP_PAGES) started = performance.now();
    await applyPulledPage(db, page, v + p + 1, apply);
  }
  return (pages * PAGE_SIZE) / ((performance.now() - started) / 1000);
}

/** Captures OUTBOX_ROWS new rows, then times one sync run that pushes them all to an accepting server. */
export async function outboxRowsPushedPerSecond(raw: SqlBackend): Promise<number> {
  await runLocalMigrations(raw, appLocalMigrations);
  const db = createLocalDb(raw);
  await raw.execute("DELETE FROM _outbox");
  await raw.execute(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${OUTBOX_ROWS})
     INSERT INTO travelers (id, tenant_id, full_name, father_name, mother_name, mobile, address, birth_date,
       passport_no, passport_expiry, updated_at)
     SELECT printf('10000000-0000-4000-8000-%012d', i), 'o', 'مسافر ' || i, 'محمد', 'فاطمة', '0999000000', 'دمشق',
       '1990-01-01', 'P' || i, '2030-01-01', '2026-01-01T00:00:00.000Z' FROM n`,
  );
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
  if (left.n !== 0 || engine.status.get().phase !== "idle")
    throw new Error("the push did not empty the outbox");
  return OUTBOX_ROWS / seconds;
}
