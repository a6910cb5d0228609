import type { ReactNode } from "react";
import { EmptyState } from "./Display";

export interface Column<Row> {
  key: string;
  header: ReactNode;
  width?: string;
  align?: "start" | "end";
  render?: (row: Row) => ReactNode;
}

export interface DataTableProps<Row> {
  columns: readonly Column<Row>[];
  rows: readonly Row[];
  rowKey: (row: Row) => string;
  onRowClick?: (row: Row) => void;
  empty?: ReactNode;
}

function plainCell(row: unknown, key: string): string {
  const value = (row as Record<string, unknown>)[key];
  return value == null ? "" : String(value);
}

export function DataTable<Row>({ columns, rows, rowKey, onRowClick, empty }: DataTableProps<Row>) {
  if (rows.length === 0) {
    return (
      <div className="ui-table-wrap ui-table-wrap--empty">
        {empty ?? <EmptyState title="لا توجد بيانات" />}
      </div>
    );
  }
  return (
    <div className="ui-table-wrap">
      <table className="ui-table">
        <thead>
          <tr>
            {columns.map((column) => (
              <th
                key={column.key}
                style={column.width ? { width: column.width } : undefined}
                className={column.align === "end" ? "ui-table__end" : undefined}
              >
                {column.header}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr
              key={rowKey(row)}
              className={onRowClick ? "ui-table__row--link" : undefined}
              onClick={onRowClick ? () => onRowClick(row) : undefined}
            >
              {columns.map((column) => (
                <td key={column.key} className={column.align === "end" ? "ui-table__end" : undefined}>
                  {column.render ? column.render(row) : plainCell(row, column.key)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
