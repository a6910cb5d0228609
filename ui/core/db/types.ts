/** A value a caller may bind; see `toSqlValue` for what reaches the database. */
export type SqlParam = unknown;

/** What the engine stores and returns. */
export type SqlValue = number | string | null;

export type Row = Record<string, unknown>;

export interface ExecuteResult {
  rowsAffected: number;
}

/** The raw database of one back end: every call runs at once, nothing is queued. */
export interface SqlBackend {
  execute(sql: string, params?: readonly SqlParam[]): Promise<ExecuteResult>;
  select<T = Row>(sql: string, params?: readonly SqlParam[]): Promise<T[]>;
}

/** The handle every caller receives: reads run at once, writes one at a time in call order. */
export interface LocalDb {
  select<T = Row>(sql: string, params?: readonly SqlParam[]): Promise<T[]>;
  execute(sql: string, params?: readonly SqlParam[]): Promise<ExecuteResult>;
  write<T>(section: (raw: SqlBackend) => Promise<T>): Promise<T>;
}

export interface LocalMigration {
  id: string;
  sql: string;
  /** Tables whose capture triggers must exist once this migration is applied. */
  sync?: readonly string[];
}
