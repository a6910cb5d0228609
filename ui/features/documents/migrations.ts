import type { LocalMigration } from "../../core/db/types";

export const documentsMigrations: readonly LocalMigration[] = [
  {
    id: "documents_001",
    sync: ["documents"],
    sql: `CREATE TABLE IF NOT EXISTS document_types (
  id TEXT PRIMARY KEY,
  tenant_id TEXT,
  key TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT,
  has_expiry INTEGER NOT NULL DEFAULT 0,
  is_image INTEGER NOT NULL DEFAULT 1,
  sort INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT
);
CREATE TABLE IF NOT EXISTS documents (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  traveler_id TEXT NOT NULL,
  type_key TEXT NOT NULL,
  file_key TEXT NOT NULL DEFAULT '',
  mime TEXT NOT NULL,
  size INTEGER NOT NULL,
  expiry_date TEXT,
  upload_status TEXT NOT NULL DEFAULT 'pending',
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX IF NOT EXISTS documents_traveler ON documents (traveler_id);
CREATE TABLE IF NOT EXISTS document_files (
  document_id TEXT PRIMARY KEY,
  mime TEXT NOT NULL,
  data TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  last_error TEXT,
  created_at TEXT NOT NULL
)`,
  },
];
