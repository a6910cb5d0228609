import type { LocalMigration } from "../../core/db/types";

export const financeMigrations: readonly LocalMigration[] = [
  {
    id: "finance_001",
    sql: `CREATE TABLE IF NOT EXISTS currencies (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  symbol TEXT NOT NULL,
  decimals INTEGER NOT NULL DEFAULT 2,
  is_active INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  UNIQUE (tenant_id, code)
);
CREATE TABLE IF NOT EXISTS exchange_rates (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  currency TEXT NOT NULL,
  rate_to_base REAL NOT NULL,
  date TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  UNIQUE (tenant_id, currency, date)
);
CREATE TABLE IF NOT EXISTS cashboxes (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  name TEXT NOT NULL,
  currency TEXT NOT NULL,
  type TEXT NOT NULL DEFAULT 'cash',
  is_active INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE TABLE IF NOT EXISTS vouchers (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  type TEXT NOT NULL,
  direction TEXT NOT NULL,
  amount REAL NOT NULL,
  currency TEXT NOT NULL,
  rate_to_base REAL NOT NULL,
  cashbox_id TEXT NOT NULL REFERENCES cashboxes (id),
  booking_id TEXT,
  party_type TEXT NOT NULL,
  party_id TEXT,
  party_name TEXT,
  note TEXT,
  date TEXT NOT NULL,
  local_number TEXT,
  number TEXT,
  reversed_by TEXT,
  reverses_id TEXT,
  transfer_pair_id TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS vouchers_cashbox_date ON vouchers (cashbox_id, date);
CREATE INDEX IF NOT EXISTS vouchers_booking ON vouchers (booking_id);
CREATE INDEX IF NOT EXISTS vouchers_party ON vouchers (party_id);
CREATE TABLE IF NOT EXISTS cash_closings (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  cashbox_id TEXT NOT NULL REFERENCES cashboxes (id),
  date TEXT NOT NULL,
  expected REAL NOT NULL,
  counted REAL NOT NULL,
  difference REAL NOT NULL,
  note TEXT,
  closed_by TEXT,
  created_at TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  UNIQUE (tenant_id, cashbox_id, date)
);
CREATE TABLE IF NOT EXISTS voucher_local_sequence (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  last_number INTEGER NOT NULL DEFAULT 0
);
CREATE TRIGGER IF NOT EXISTS vouchers_no_delete BEFORE DELETE ON vouchers
BEGIN
  SELECT RAISE(ABORT, 'vouchers are append-only');
END;
CREATE TRIGGER IF NOT EXISTS cash_closings_no_change BEFORE UPDATE ON cash_closings
BEGIN
  SELECT RAISE(ABORT, 'cash closings are final');
END;
CREATE TRIGGER IF NOT EXISTS cash_closings_no_delete BEFORE DELETE ON cash_closings
BEGIN
  SELECT RAISE(ABORT, 'cash closings are final');
END`,
  },
  {
    // Lets the sync engine bring a closing up to date from the server while it applies pulled rows.
    id: "finance_002",
    sql: `DROP TRIGGER IF EXISTS cash_closings_no_change;
CREATE TRIGGER cash_closings_no_change BEFORE UPDATE ON cash_closings
WHEN (SELECT applying FROM _sync_state WHERE id = 1) = 0
BEGIN
  SELECT RAISE(ABORT, 'cash closings are final');
END`,
  },
];
