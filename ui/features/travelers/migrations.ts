import type { LocalMigration } from "../../core/db/types";

export const travelersMigrations: readonly LocalMigration[] = [
  {
    id: "travelers_001",
    sync: ["travelers"],
    sql: `CREATE TABLE IF NOT EXISTS travelers (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  full_name TEXT NOT NULL,
  father_name TEXT NOT NULL,
  mother_name TEXT NOT NULL,
  mobile TEXT NOT NULL,
  address TEXT NOT NULL,
  birth_date TEXT NOT NULL,
  passport_no TEXT NOT NULL,
  passport_expiry TEXT NOT NULL,
  national_id TEXT,
  nationality TEXT NOT NULL DEFAULT 'SYR',
  notes TEXT,
  duplicate_of TEXT,
  version INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX IF NOT EXISTS travelers_tenant_passport ON travelers (tenant_id, passport_no);
CREATE INDEX IF NOT EXISTS travelers_tenant_mobile ON travelers (tenant_id, mobile);
CREATE INDEX IF NOT EXISTS travelers_full_name ON travelers (full_name)`,
  },
  {
    id: "travelers_002",
    sync: ["travelers"],
    sql: `ALTER TABLE travelers ADD COLUMN visit_request_no TEXT;
ALTER TABLE travelers ADD COLUMN saudi_residence_no TEXT;
ALTER TABLE travelers ADD COLUMN visa_appointment TEXT`,
  },
  {
    id: "travelers_003",
    sync: ["travelers"],
    sql: "ALTER TABLE travelers ADD COLUMN passport_issue_date TEXT",
  },
];
