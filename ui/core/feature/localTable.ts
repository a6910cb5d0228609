import { toSnakeCase } from "../../shared/sync";
import { placeholders } from "../db/sqlText";
import type { Row, SqlParam, SqlValue } from "../db/types";

/** What a column holds: text, whole or decimal numbers, a 0/1 flag, or JSON text. */
export type ColumnKind = "text" | "integer" | "real" | "flag" | "json";
/** A kind; with "?" the column may hold null (and a patch may clear it). */
export type ColumnType = ColumnKind | `${ColumnKind}?`;

/** The columns every synced table has, read by every repository and written by the kit. */
export interface SyncedRecord {
  id: string;
  tenantId: string;
  version: number;
  updatedAt: string;
  deletedAt: string | null;
}

type OwnField<T> = Exclude<keyof T, keyof SyncedRecord> & string;

export interface LocalTableSpec<T extends SyncedRecord> {
  name: string;
  /** Every field of the record besides the synced ones, by its wire (camel-case) name. */
  columns: { [K in OwnField<T>]-?: ColumnType };
  /** Fields only the server sets: read, null in a local insert, never changed by a local update. */
  serverSet?: readonly OwnField<T>[];
}

/** A record to insert: the synced fields, and its own fields where present. */
export type NewRecord<T extends SyncedRecord> = SyncedRecord & { [K in OwnField<T>]?: T[K] | undefined };

export interface Statement {
  sql: string;
  params: SqlParam[];
}

export interface LocalTable<T extends SyncedRecord> {
  name: string;
  /** `SELECT <every column> FROM <table>`, to be followed by the caller's conditions. */
  select: string;
  fromRow(row: Row): T;
  /** Missing fields, and the ones only the server sets, are stored as null. */
  insert(record: NewRecord<T>): Statement;
  /**
   * The fields of `changes` that the record may change and that differ from `stored`, written with
   * `updatedAt`; null when nothing differs. A present field whose value is null or undefined clears it,
   * except in a column that always holds a value (such a field is left as stored).
   */
  update(stored: T, changes: Partial<T>, updatedAt: string): { statement: Statement; record: T } | null;
  /** Marks a live record of the office deleted at `at`; the capture trigger sends it as a delete. */
  softDelete(id: string, tenantId: string, at: string): Statement;
}

interface Column {
  field: string;
  name: string;
  kind: ColumnKind;
  optional: boolean;
}

const SYNCED_COLUMNS: Record<keyof SyncedRecord, ColumnType> = {
  id: "text",
  tenantId: "text",
  version: "integer",
  updatedAt: "text",
  deletedAt: "text?",
};

function column(field: string, type: ColumnType): Column {
  const optional = type.endsWith("?");
  return { field, name: toSnakeCase(field), kind: type.replace("?", "") as ColumnKind, optional };
}

/** A stored value in record form; a null in a column that always holds a value reads as empty. */
function fromStored({ kind, optional }: Column, value: unknown): unknown {
  if (value == null) {
    if (optional) return null;
    return kind === "text" ? "" : kind === "flag" ? false : kind === "json" ? null : 0;
  }
  switch (kind) {
    case "text":
      return String(value);
    case "flag":
      return Number(value) !== 0;
    case "json":
      return typeof value === "string" ? (JSON.parse(value) as unknown) : value;
    default:
      return Number(value);
  }
}

/** A record value in the form the column stores. */
function toStored({ kind }: Column, value: unknown): SqlValue {
  if (value == null) return null;
  if (kind === "json") return JSON.stringify(value);
  if (kind === "flag") return value ? 1 : 0;
  return kind === "text" ? String(value) : Number(value);
}

/** A synced table described once: its columns give the select, the row mapping, the insert and the update. */
export function localTable<T extends SyncedRecord>(spec: LocalTableSpec<T>): LocalTable<T> {
  const toColumns = (types: Record<string, ColumnType>) =>
    Object.entries(types).map(([field, type]) => column(field, type));
  const own = toColumns(spec.columns);
  const columns = [...toColumns(SYNCED_COLUMNS), ...own];
  const serverSet = new Set<string>(spec.serverSet ?? []);
  const editable = new Map(own.filter((c) => !serverSet.has(c.field)).map((c) => [c.field, c]));
  const field = (record: object, name: string) => (record as Record<string, unknown>)[name];

  return {
    name: spec.name,
    select: `SELECT ${columns.map((c) => c.name).join(", ")} FROM ${spec.name}`,

    fromRow(row) {
      return Object.fromEntries(columns.map((c) => [c.field, fromStored(c, row[c.name])])) as unknown as T;
    },

    insert(record) {
      return {
        sql: `INSERT INTO ${spec.name} (${columns.map((c) => c.name).join(", ")}) VALUES (${placeholders(columns.length)})`,
        params: columns.map((c) => (serverSet.has(c.field) ? null : toStored(c, field(record, c.field)))),
      };
    },

    update(stored, changes, updatedAt) {
      const changed = Object.entries(changes).flatMap(([name, value]) => {
        const c = editable.get(name);
        if (!c || (value == null && !c.optional)) return [];
        const next = toStored(c, value);
        return next === toStored(c, field(stored, name)) ? [] : [{ c, value: value ?? null, next }];
      });
      if (changed.length === 0) return null;
      const n = changed.length;
      const record = { ...stored, updatedAt } as T;
      for (const { c, value } of changed) Object.assign(record, { [c.field]: value });
      return {
        record,
        statement: {
          sql: `UPDATE ${spec.name} SET ${changed.map(({ c }, i) => `${c.name} = $${i + 1}`).join(", ")}, updated_at = $${n + 1} WHERE id = $${n + 2} AND tenant_id = $${n + 3}`,
          params: [...changed.map(({ next }) => next), updatedAt, stored.id, stored.tenantId],
        },
      };
    },

    softDelete(id, tenantId, at) {
      return {
        sql: `UPDATE ${spec.name} SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND tenant_id = $3 AND deleted_at IS NULL`,
        params: [at, id, tenantId],
      };
    },
  };
}
