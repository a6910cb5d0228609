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
        const rows: T[] = [];
        while (statement.step()) rows.push(statement.getAsObject() as T);
        return rows;
      } finally {
        statement.free();
      }
    },
  };
}

/** Loads the engine and its WebAssembly binary from the application's own assets, in parallel. */
export async function loadSqlJsFromAssets(): Promise<SqlJsStatic> {
  const [engine, wasm] = await Promise.all([
    import("sql.js"),
    import("sql.js/dist/sql-wasm-browser.wasm?url"),
  ]);
  return engine.default({ locateFile: () => wasm.default });
}

export async function openBrowserBackend(
  load: () => Promise<SqlJsStatic> = loadSqlJsFromAssets,
): Promise<SqlBackend> {
  const SQL = await load();
  return createSqlJsBackend(new SQL.Database());
}
