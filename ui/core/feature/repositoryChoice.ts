import { getLocalDb } from "../db/localDb";
import { placeholders } from "../db/sqlText";
import type { LocalDb } from "../db/types";
import { hostBridge } from "../host";

export interface RepositoryChoice<R> {
  /** Names the feature in the console warning. */
  feature: string;
  /** Tables the local repository needs; every one must exist. */
  tables: readonly string[];
  server: () => R;
  /** The local repository; it may hand to the server what only the server decides. */
  local: (server: R) => R;
  /** The warning when the host is present but a table is missing; the common wording by default. */
  warning?: string;
}

/** Where the choice looks; replaced in tests. */
export interface ChoiceEnvironment {
  inHost: () => boolean;
  db: () => Promise<Pick<LocalDb, "select">>;
}

const realEnvironment: ChoiceEnvironment = { inHost: () => hostBridge() !== null, db: getLocalDb };

const missingTablesWarning = (feature: string, tables: readonly string[]) =>
  `[${feature}] local table${tables.length > 1 ? "s" : ""} missing (core/db migrate not run yet): using the server API`;

/** Whether every table exists; a failed probe counts as missing. */
async function hasTables(env: ChoiceEnvironment, tables: readonly string[]): Promise<boolean> {
  try {
    const db = await env.db();
    const rows = await db.select(
      `SELECT name FROM sqlite_master WHERE type = 'table' AND name IN (${placeholders(tables.length)})`,
      tables,
    );
    return rows.length === new Set(tables).size;
  } catch {
    return false;
  }
}

async function choose<R>(choice: RepositoryChoice<R>, env: ChoiceEnvironment): Promise<R> {
  const server = choice.server();
  if (!env.inHost()) return server;
  if (!(await hasTables(env, choice.tables))) {
    console.warn(choice.warning ?? missingTablesWarning(choice.feature, choice.tables));
    return server;
  }
  return choice.local(server);
}

/**
 * The repository of this run, chosen on first use and kept: the local one inside the desktop host when its
 * tables exist, the server's otherwise.
 */
export function repositoryChoice<R>(choice: RepositoryChoice<R>, env: ChoiceEnvironment = realEnvironment) {
  let chosen: Promise<R> | null = null;
  return {
    get: (): Promise<R> => (chosen ??= choose(choice, env)),
    /** Replaces the choice; null chooses afresh on next use (tests). */
    setForTests: (repository: R | null): void => {
      chosen = repository ? Promise.resolve(repository) : null;
    },
  };
}
