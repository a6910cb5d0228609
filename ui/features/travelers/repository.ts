import { getLocalDb } from "../../core/db";
import { hostBridge } from "../../core/host";
import { getSession } from "../../core/session";
import { syncNow } from "../../core/sync";
import { createLocalTravelerRepository } from "./localRepository";
import { createServerTravelerRepository } from "./serverRepository";
import type { TravelerRepository } from "./types";

/** Stands in for the office when nobody is signed in. */
export const FALLBACK_TENANT_ID = "00000000-0000-4000-8000-000000000001";

const MISSING_TABLE_WARNING =
  "[travelers] local table missing (core/db migrate not run yet): using the server API";

async function hasLocalTable(): Promise<boolean> {
  try {
    const db = await getLocalDb();
    const rows = await db.select(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'travelers'",
    );
    return rows.length > 0;
  } catch {
    return false;
  }
}

async function chooseRepository(): Promise<TravelerRepository> {
  const server = createServerTravelerRepository();
  if (!hostBridge()) return server;
  if (!(await hasLocalTable())) {
    console.warn(MISSING_TABLE_WARNING);
    return server;
  }
  return createLocalTravelerRepository({
    db: getLocalDb,
    tenantId: () => getSession()?.user.tenantId ?? FALLBACK_TENANT_ID,
    mergeOnServer: server.merge,
    syncNow,
  });
}

let chosen: Promise<TravelerRepository> | null = null;

/** The repository of this run: local inside the desktop host, the server's otherwise. Chosen once. */
export function travelerRepository(): Promise<TravelerRepository> {
  chosen ??= chooseRepository();
  return chosen;
}

/** Replaces the choice (tests). */
export function setTravelerRepositoryForTests(repository: TravelerRepository | null): void {
  chosen = repository ? Promise.resolve(repository) : null;
}
