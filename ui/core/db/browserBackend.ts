import type { Database, SqlJsStatic } from "sql.js";
import { rewritePlaceholders, toSqlValues } from "./sqlText";
import type { Row, SqlBackend, SqlParam } from "./types";

/** Wraps an open sql.js database; the data lives in memory only and is gone with the page. */
export function createSqlJsBackend(db: Database): SqlBackend {
  return {
    async execute(sql: string, params?: readonly SqlParam[]) {
      if (params && params.length > 0) {
        db.run(rewritePlaceholders(sql), toSqlValues(params));
      } else {
        db.exec(sql);
      }
      return { rowsAffected: db.getRowsModified() };
    },
    async select<T = Row>(sql: string, params?: readonly SqlParam[]) {
      const statement = db.prepare(rewritePlaceholders(sql));
      try {
        statement.bind(toSqlValues(params));
        // The column names read once: asking the engine for them on every row costs as much as the values.
        const rows: T[] = [];
        let names: string[] | null = null;
        while (statement.step()) {
          names ??= statement.getColumnNames();
          const values = statement.get();
          const row: Row = {};
          for (let i = 0; i < names.length; i++) row[names[i]] = values[i];
          rows.push(row as T);
        }
        return rows;
      } finally {
        statement.free();
      }
    },
  };
}

/**
 * A new empty database. It lives in the engine's memory file system and is never persisted, so the
 * journal stays in memory and the one connection keeps its lock: each statement then skips the file
 * locking and journal files that otherwise cost most of its time. Sorts and temporary tables stay in memory
 * too, as in the desktop's engine, rather than in files of that file system.
 */
export function openSqlJsDatabase(SQL: SqlJsStatic): SqlBackend {
  const db = new SQL.Database();
  db.exec("PRAGMA journal_mode = MEMORY; PRAGMA locking_mode = EXCLUSIVE; PRAGMA temp_store = MEMORY;");
  return createSqlJsBackend(db);
}
