import type { SqlParam, SqlValue } from "./types";

/** `$1` becomes `?1`: the numbered form binds a repeated placeholder to the same value. */
export function rewritePlaceholders(sql: string): string {
  return sql.replace(/\$(\d+)/g, "?$1");
}

export function toSqlValue(value: SqlParam): SqlValue {
  if (value === null || value === undefined) return null;
  if (typeof value === "boolean") return value ? 1 : 0;
  if (typeof value === "number" || typeof value === "string") return value;
  return JSON.stringify(value) ?? null;
}

export function toSqlValues(params: readonly SqlParam[] | undefined): SqlValue[] {
  return (params ?? []).map(toSqlValue);
}

/** `$first, $first+1, …`: one numbered placeholder for each of `count` values. */
export function placeholders(count: number, first = 1): string {
  return Array.from({ length: count }, (_, i) => `$${first + i}`).join(", ");
}

/** An SQL string literal: single quotes, inner quotes doubled. */
export function sqlString(text: string): string {
  return `'${text.replace(/'/g, "''")}'`;
}

/** An SQL identifier in double quotes, inner quotes doubled. */
export function sqlName(name: string): string {
  return `"${name.replace(/"/g, '""')}"`;
}

/** The current time as SQLite writes it in ISO form, with milliseconds. */
export const NOW_SQL = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";
