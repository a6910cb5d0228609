import type { LocalMigration } from "../../core/db/types";

export const bookingsMigrations: readonly LocalMigration[] = [
  {
    id: "bookings_001",
    sync: ["bookings"],
    sql: `CREATE TABLE IF NOT EXISTS bookings (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  number TEXT,
  service_type_id TEXT NOT NULL,
  supplier_id TEXT,
  traveler_ids TEXT NOT NULL DEFAULT '[]',
  travel_date TEXT NOT NULL,
  details TEXT NOT NULL DEFAULT '{}',
  sale_amount REAL NOT NULL,
  sale_currency TEXT NOT NULL,
  cost_amount REAL,
  cost_currency TEXT,
  status TEXT NOT NULL,
  cancel_reason TEXT,
  cancelled_at TEXT,
  refund_to_customer REAL,
  supplier_penalty REAL,
  created_by TEXT,
  created_at TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX IF NOT EXISTS bookings_tenant_status ON bookings (tenant_id, status, travel_date)`,
  },
  {
    id: "bookings_002",
    sql: `CREATE TABLE IF NOT EXISTS service_types (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  key TEXT,
  name TEXT NOT NULL,
  default_currency TEXT NOT NULL DEFAULT 'USD',
  required_docs TEXT NOT NULL DEFAULT '[]',
  is_active INTEGER NOT NULL DEFAULT 1,
  sort INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
)`,
  },
  {
    // The list's order (newest first, then id), so a page is read without sorting the office's bookings.
    id: "bookings_003",
    sql: "CREATE INDEX IF NOT EXISTS bookings_tenant_created ON bookings (tenant_id, created_at DESC, id)",
  },
];
