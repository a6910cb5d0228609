export { getLocalDb, getLocalMigrations, setLocalMigrations } from "./localDb";
export { placeholders, rewritePlaceholders, toSqlValue } from "./sqlText";
export { runLocalMigrations } from "./migrations";
export type { ExecuteResult, LocalDb, LocalMigration, Row, SqlBackend, SqlParam, SqlValue } from "./types";
