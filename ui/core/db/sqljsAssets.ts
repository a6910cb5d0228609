import type { SqlJsStatic } from "sql.js";
import { openSqlJsDatabase } from "./browserBackend";
import type { SqlBackend } from "./types";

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
  return openSqlJsDatabase(await load());
}
