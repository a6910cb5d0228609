import type { LocalMigration } from "../../core/db/types";

export const suppliersMigrations: readonly LocalMigration[] = [
  {
    id: "suppliers_001",
    sync: ["suppliers"],
    sql: `CREATE TABLE IF NOT EXISTS suppliers (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  contact_name TEXT,
  phone TEXT,
  email TEXT,
  country TEXT,
  currency TEXT NOT NULL DEFAULT 'USD',
  notes TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX IF NOT EXISTS suppliers_tenant_active_type ON suppliers (tenant_id, is_active, type);
CREATE INDEX IF NOT EXISTS suppliers_tenant_name ON suppliers (tenant_id, name)`,
  },
];
