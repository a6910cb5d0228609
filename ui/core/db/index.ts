export { getLocalDb } from "./localDb";
export { rewritePlaceholders, toSqlValue } from "./sqlText";
export { runLocalMigrations } from "./migrations";
export { allLocalMigrations } from "./allMigrations";
export type { ExecuteResult, LocalDb, LocalMigration, Row, SqlBackend, SqlParam, SqlValue } from "./types";
