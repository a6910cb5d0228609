import type { LocalDb, SqlBackend } from "./types";

/**
 * Runs write sections strictly one at a time in call order. A failing section rejects only its own
 * caller; the chain goes on from a settled link.
 */
export function createLocalDb(raw: SqlBackend): LocalDb {
  let tail: Promise<unknown> = Promise.resolve();

  function write<T>(section: (raw: SqlBackend) => Promise<T>): Promise<T> {
    const link = tail.then(() => section(raw));
    tail = link.catch(() => undefined);
    return link;
  }

  return {
    select: (sql, params) => raw.select(sql, params),
    execute: (sql, params) => write((db) => db.execute(sql, params)),
    write,
  };
}
