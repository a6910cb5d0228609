// The server's schema as one migration list for both back ends. Types are spelled so that both engines read
// them alike (TEXT, INTEGER, BIGINT, DOUBLE PRECISION); flags are 0/1 integers, times ISO-8601 text, lists
// JSON text.
#include <string>
#include <string_view>

#include "store/backends.hpp"
#include "util/util.hpp"

namespace tarvo::store {
namespace {

struct Migration {
  std::string_view id;
  std::string_view sql;
  std::string_view postgresSql = {};  // where the engines need different statements
};

std::string forDialect(std::string_view sql, Dialect dialect) {
  std::string out{sql};
  const std::string_view mark = "{{C}}";
  for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at))
    out.replace(at, mark.size(), dialect == Dialect::postgres ? " COLLATE \"C\"" : "");
  return out;
}

// {{C}} marks sort keys: PostgreSQL compares them byte by byte, as SQLite does, whatever the cluster's
// locale.
constexpr std::string_view kCore001 = R"sql(
CREATE TABLE tenants (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  phone TEXT,
  address TEXT,
  receipt_footer TEXT,
  currency TEXT NOT NULL DEFAULT 'USD',
  is_demo INTEGER NOT NULL DEFAULT 0,
  sync_version BIGINT NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE TABLE roles (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  role_key TEXT,
  name TEXT NOT NULL,
  permissions TEXT NOT NULL,
  is_system INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE INDEX roles_tenant ON roles(tenant_id);
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  role_id TEXT NOT NULL REFERENCES roles(id),
  name TEXT NOT NULL,
  phone TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  is_active INTEGER NOT NULL DEFAULT 1,
  must_change_password INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE INDEX users_tenant ON users(tenant_id);
CREATE INDEX users_role ON users(role_id);
CREATE TABLE devices (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  device_key TEXT NOT NULL,
  name TEXT NOT NULL,
  activated_at TEXT NOT NULL,
  last_seen_at TEXT,
  revoked_at TEXT,
  UNIQUE (user_id, device_key)
);
CREATE INDEX devices_tenant ON devices(tenant_id);
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL REFERENCES devices(id),
  expires_at TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX refresh_tokens_user ON refresh_tokens(user_id);
CREATE INDEX refresh_tokens_device ON refresh_tokens(device_id);
CREATE TABLE login_failures (
  phone TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  first_failure_at TEXT NOT NULL,
  locked_until TEXT
);
CREATE TABLE audit_log (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  user_id TEXT,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  action TEXT NOT NULL,
  before_json TEXT,
  after_json TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX audit_log_tenant_time ON audit_log(tenant_id, created_at);
CREATE TABLE travelers (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  full_name TEXT NOT NULL,
  father_name TEXT NOT NULL,
  mother_name TEXT NOT NULL,
  mobile TEXT NOT NULL,
  address TEXT NOT NULL,
  birth_date TEXT NOT NULL,
  passport_no TEXT NOT NULL,
  passport_expiry TEXT NOT NULL,
  national_id TEXT,
  nationality TEXT NOT NULL,
  notes TEXT,
  duplicate_of TEXT,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  visit_request_no TEXT,
  saudi_residence_no TEXT,
  visa_appointment TEXT,
  passport_issue_date TEXT,
  name_key TEXT{{C}} NOT NULL,
  search_text TEXT NOT NULL,
  PRIMARY KEY (tenant_id, id)
);
CREATE UNIQUE INDEX travelers_feed ON travelers(tenant_id, version);
CREATE INDEX travelers_by_name ON travelers(tenant_id, name_key, id) WHERE deleted_at IS NULL;
CREATE INDEX travelers_passport ON travelers(tenant_id, passport_no) WHERE deleted_at IS NULL;
CREATE UNIQUE INDEX travelers_one_live_passport ON travelers(tenant_id, passport_no)
  WHERE deleted_at IS NULL AND duplicate_of IS NULL;

CREATE TABLE suppliers (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  contact_name TEXT,
  phone TEXT,
  email TEXT,
  country TEXT,
  currency TEXT NOT NULL,
  notes TEXT,
  is_active INTEGER NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  name_key TEXT NOT NULL,
  sort_key TEXT{{C}} NOT NULL,
  search_text TEXT NOT NULL,
  phone_key TEXT NOT NULL,
  PRIMARY KEY (tenant_id, id)
);
CREATE UNIQUE INDEX suppliers_feed ON suppliers(tenant_id, version);
CREATE UNIQUE INDEX suppliers_one_name ON suppliers(tenant_id, name_key) WHERE deleted_at IS NULL;
CREATE INDEX suppliers_active_type ON suppliers(tenant_id, is_active, type);
CREATE INDEX suppliers_by_name ON suppliers(tenant_id, sort_key, id) WHERE deleted_at IS NULL;

CREATE TABLE document_types (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  key TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT,
  has_expiry INTEGER NOT NULL,
  is_image INTEGER NOT NULL,
  sort BIGINT NOT NULL,
  updated_at TEXT,
  PRIMARY KEY (tenant_id, id)
);
CREATE UNIQUE INDEX document_types_feed ON document_types(tenant_id, version);
CREATE UNIQUE INDEX document_types_key ON document_types(tenant_id, key);

CREATE TABLE documents (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  traveler_id TEXT NOT NULL,
  type_key TEXT NOT NULL,
  file_key TEXT NOT NULL,
  mime TEXT NOT NULL,
  size BIGINT NOT NULL,
  expiry_date TEXT,
  upload_status TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  PRIMARY KEY (tenant_id, id)
);
CREATE UNIQUE INDEX documents_feed ON documents(tenant_id, version);
CREATE INDEX documents_traveler ON documents(tenant_id, traveler_id);
CREATE INDEX documents_expiry ON documents(tenant_id, expiry_date) WHERE deleted_at IS NULL;

CREATE TABLE service_types (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  key TEXT,
  name TEXT NOT NULL,
  default_currency TEXT NOT NULL,
  required_docs TEXT NOT NULL,
  is_active INTEGER NOT NULL,
  sort BIGINT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  PRIMARY KEY (tenant_id, id)
);
CREATE UNIQUE INDEX service_types_feed ON service_types(tenant_id, version);

CREATE TABLE bookings (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  number TEXT,
  service_type_id TEXT NOT NULL,
  supplier_id TEXT,
  traveler_ids TEXT NOT NULL,
  travel_date TEXT NOT NULL,
  details TEXT NOT NULL,
  sale_amount DOUBLE PRECISION NOT NULL,
  sale_currency TEXT NOT NULL,
  cost_amount DOUBLE PRECISION,
  cost_currency TEXT,
  status TEXT NOT NULL,
  cancel_reason TEXT,
  cancelled_at TEXT,
  refund_to_customer DOUBLE PRECISION,
  supplier_penalty DOUBLE PRECISION,
  created_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  PRIMARY KEY (tenant_id, id)
);
CREATE UNIQUE INDEX bookings_feed ON bookings(tenant_id, version);
-- Official numbers carry their year, so one number per office is one per office and year.
CREATE UNIQUE INDEX bookings_number ON bookings(tenant_id, number);
CREATE INDEX bookings_status ON bookings(tenant_id, status, travel_date);
CREATE INDEX bookings_created ON bookings(tenant_id, created_at, id);

CREATE TABLE currencies (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  symbol TEXT NOT NULL,
  decimals BIGINT NOT NULL,
  is_active INTEGER NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, id)
);
CREATE UNIQUE INDEX currencies_feed ON currencies(tenant_id, version);
CREATE UNIQUE INDEX currencies_code ON currencies(tenant_id, code);

CREATE TABLE exchange_rates (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  currency TEXT NOT NULL,
  rate_to_base DOUBLE PRECISION NOT NULL,
  date TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, id)
);
CREATE UNIQUE INDEX exchange_rates_feed ON exchange_rates(tenant_id, version);
CREATE UNIQUE INDEX exchange_rates_day ON exchange_rates(tenant_id, currency, date);

CREATE TABLE cashboxes (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  name TEXT NOT NULL,
  currency TEXT NOT NULL,
  type TEXT NOT NULL,
  is_active INTEGER NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  PRIMARY KEY (tenant_id, id)
);
CREATE UNIQUE INDEX cashboxes_feed ON cashboxes(tenant_id, version);

CREATE TABLE vouchers (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  type TEXT NOT NULL,
  direction TEXT NOT NULL,
  amount DOUBLE PRECISION NOT NULL,
  currency TEXT NOT NULL,
  rate_to_base DOUBLE PRECISION NOT NULL,
  cashbox_id TEXT NOT NULL,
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
  updated_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, id),
  FOREIGN KEY (tenant_id, cashbox_id) REFERENCES cashboxes(tenant_id, id)
);
CREATE UNIQUE INDEX vouchers_feed ON vouchers(tenant_id, version);
CREATE UNIQUE INDEX vouchers_number ON vouchers(tenant_id, number);
CREATE INDEX vouchers_cashbox_date ON vouchers(tenant_id, cashbox_id, date);
CREATE INDEX vouchers_booking ON vouchers(tenant_id, booking_id);
CREATE INDEX vouchers_party ON vouchers(tenant_id, party_id);
CREATE INDEX vouchers_date ON vouchers(tenant_id, date);

CREATE TABLE cash_closings (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  cashbox_id TEXT NOT NULL,
  date TEXT NOT NULL,
  expected DOUBLE PRECISION NOT NULL,
  counted DOUBLE PRECISION NOT NULL,
  difference DOUBLE PRECISION NOT NULL,
  note TEXT,
  closed_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, id),
  FOREIGN KEY (tenant_id, cashbox_id) REFERENCES cashboxes(tenant_id, id)
);
CREATE UNIQUE INDEX cash_closings_feed ON cash_closings(tenant_id, version);
CREATE UNIQUE INDEX cash_closings_day ON cash_closings(tenant_id, cashbox_id, date);

CREATE TABLE device_sync (
  tenant_id TEXT NOT NULL,
  device_key TEXT NOT NULL,
  last_pulled_version BIGINT NOT NULL DEFAULT 0,
  last_push_at TEXT,
  last_pull_at TEXT,
  PRIMARY KEY (tenant_id, device_key)
);
)sql";

// Sessions: an access token names its device's current session, ended by sign-out and by the office; refresh
// tokens stay after use so that a reused one is recognised. Sign-in attempts are counted per hashed key
// (client address, phone, or both) and expire with their window. Revoked installations are found by key.
constexpr std::string_view kAuth002 = R"sql(
ALTER TABLE devices ADD COLUMN session_id TEXT;
ALTER TABLE refresh_tokens ADD COLUMN session_id TEXT;
ALTER TABLE refresh_tokens ADD COLUMN used_at TEXT;
UPDATE devices SET session_id = id;
UPDATE refresh_tokens SET session_id = device_id;
CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id);
CREATE INDEX devices_tenant_key ON devices(tenant_id, device_key);
DROP TABLE IF EXISTS login_failures;
CREATE TABLE login_attempts (
  throttle_key TEXT PRIMARY KEY,
  attempts INTEGER NOT NULL,
  window_start BIGINT NOT NULL,
  locked_until BIGINT,
  expires_at BIGINT NOT NULL
);
CREATE INDEX login_attempts_expiry ON login_attempts(expires_at);
)sql";

// Word search over travellers: an index of three-character pieces, so a search reads only the rows that can
// match. SQLite keeps an FTS5 table in step with triggers (an upsert fires the update trigger); PostgreSQL
// indexes the column itself for LIKE.
constexpr std::string_view kWords003 = R"sql(
CREATE VIRTUAL TABLE travelers_words USING fts5(search_text, content='travelers', tokenize='trigram');
INSERT INTO travelers_words(travelers_words) VALUES ('rebuild');
CREATE TRIGGER travelers_words_insert AFTER INSERT ON travelers BEGIN
  INSERT INTO travelers_words(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
CREATE TRIGGER travelers_words_delete AFTER DELETE ON travelers BEGIN
  INSERT INTO travelers_words(travelers_words, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
END;
CREATE TRIGGER travelers_words_update AFTER UPDATE OF search_text ON travelers BEGIN
  INSERT INTO travelers_words(travelers_words, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
  INSERT INTO travelers_words(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
)sql";
constexpr std::string_view kWords003Postgres = R"sql(
CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA public;
CREATE INDEX travelers_words ON travelers USING gin (search_text public.gin_trgm_ops);
)sql";

// Official voucher numbers: one counter per office and year, moved inside the transaction that stores the
// voucher, so a number is never given twice nor skipped. The covering index answers cashbox totals and
// closing previews without reading the voucher rows; a supplier's bookings are found by supplier.
constexpr std::string_view kFinance004 = R"sql(
CREATE TABLE voucher_sequences (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  year TEXT NOT NULL,
  last_number BIGINT NOT NULL,
  PRIMARY KEY (tenant_id, year)
);
DROP INDEX vouchers_cashbox_date;
CREATE INDEX vouchers_cashbox_money ON vouchers(tenant_id, cashbox_id, date, direction, amount);
CREATE INDEX bookings_supplier ON bookings(tenant_id, supplier_id);
)sql";

// Official booking numbers: one counter per office and year, moved in the transaction that stores the
// booking. Bookings are searched by number, origin, destination and reference through a derived column with
// the same three-character-piece index as travellers; the list shows the newest first.
constexpr std::string_view kBookings005 = R"sql(
CREATE TABLE booking_sequences (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  year TEXT NOT NULL,
  last_number BIGINT NOT NULL,
  PRIMARY KEY (tenant_id, year)
);
ALTER TABLE bookings ADD COLUMN search_text TEXT NOT NULL DEFAULT '';
UPDATE bookings SET search_text = lower(coalesce(number, '') || char(10) ||
  coalesce(json_extract(details, '$.origin'), '') || char(10) ||
  coalesce(json_extract(details, '$.destination'), '') || char(10) ||
  coalesce(json_extract(details, '$.reference'), ''));
CREATE VIRTUAL TABLE bookings_words USING fts5(search_text, content='bookings', tokenize='trigram');
INSERT INTO bookings_words(bookings_words) VALUES ('rebuild');
CREATE TRIGGER bookings_words_insert AFTER INSERT ON bookings BEGIN
  INSERT INTO bookings_words(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
CREATE TRIGGER bookings_words_delete AFTER DELETE ON bookings BEGIN
  INSERT INTO bookings_words(bookings_words, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
END;
CREATE TRIGGER bookings_words_update AFTER UPDATE OF search_text ON bookings BEGIN
  INSERT INTO bookings_words(bookings_words, rowid, search_text) VALUES ('delete', old.rowid, old.search_text);
  INSERT INTO bookings_words(rowid, search_text) VALUES (new.rowid, new.search_text);
END;
CREATE INDEX bookings_newest ON bookings(tenant_id, created_at DESC, id) WHERE deleted_at IS NULL;
)sql";
constexpr std::string_view kBookings005Postgres = R"sql(
CREATE TABLE booking_sequences (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  year TEXT NOT NULL,
  last_number BIGINT NOT NULL,
  PRIMARY KEY (tenant_id, year)
);
ALTER TABLE bookings ADD COLUMN search_text TEXT NOT NULL DEFAULT '';
UPDATE bookings SET search_text = translate(coalesce(number, '') || E'\n' ||
  coalesce(details::jsonb ->> 'origin', '') || E'\n' ||
  coalesce(details::jsonb ->> 'destination', '') || E'\n' ||
  coalesce(details::jsonb ->> 'reference', ''), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz');
CREATE INDEX bookings_words ON bookings USING gin (search_text public.gin_trgm_ops);
CREATE INDEX bookings_newest ON bookings(tenant_id, created_at DESC, id) WHERE deleted_at IS NULL;
)sql";

// Applied in order, each once. A schema change is a new entry, never an edit of an applied one.
constexpr Migration kMigrations[] = {
    {"core_001", kCore001},
    {"auth_002", kAuth002},
    {"words_003", kWords003, kWords003Postgres},
    {"finance_004", kFinance004},
    {"bookings_005", kBookings005, kBookings005Postgres},
    // The profit reports read the bookings travelling in a period.
    {"reports_006", "CREATE INDEX bookings_travel ON bookings(tenant_id, travel_date);"},
    // Document files kept in the database itself (`--files db`). PostgreSQL is told not to compress them:
    // images and PDFs already are.
    {"files_007",
     "CREATE TABLE file_objects (tenant_id TEXT NOT NULL, file_key TEXT NOT NULL, bytes BLOB NOT NULL, "
     "updated_at TEXT NOT NULL, PRIMARY KEY (tenant_id, file_key));",
     "CREATE TABLE file_objects (tenant_id TEXT NOT NULL, file_key TEXT NOT NULL, bytes BYTEA NOT NULL, "
     "updated_at TEXT NOT NULL, PRIMARY KEY (tenant_id, file_key));"
     "ALTER TABLE file_objects ALTER COLUMN bytes SET STORAGE EXTERNAL;"},
    // The balance routes read a party's vouchers in the order they were recorded from this index alone.
    {"finance_008",
     "CREATE INDEX vouchers_party_money ON vouchers(tenant_id, party_type, created_at, id, booking_id, "
     "party_id, direction, amount, currency, rate_to_base, date, type, party_name);"},
    // ...and the office's live bookings in the order they were made, also from one index alone.
    {"balances_009",
     "CREATE INDEX bookings_money ON bookings(tenant_id, created_at, id, sale_currency, sale_amount, "
     "cost_currency, cost_amount, supplier_id, traveler_ids, status, travel_date) WHERE deleted_at IS NULL;"},
    // Document files in chunks, written and read one at a time; a file kept whole becomes its own one chunk.
    {"files_010",
     "CREATE TABLE file_chunks (tenant_id TEXT NOT NULL, file_key TEXT NOT NULL, upload_id TEXT NOT NULL, "
     "seq INTEGER NOT NULL, bytes BLOB NOT NULL, PRIMARY KEY (tenant_id, file_key, upload_id, seq));"
     "INSERT INTO file_chunks SELECT tenant_id, file_key, 'whole', 0, bytes FROM file_objects;"
     "ALTER TABLE file_objects ADD COLUMN upload_id TEXT NOT NULL DEFAULT 'whole';"
     "ALTER TABLE file_objects ADD COLUMN size BIGINT NOT NULL DEFAULT 0;"
     "UPDATE file_objects SET size = length(bytes);"
     "ALTER TABLE file_objects DROP COLUMN bytes;",
     "CREATE TABLE file_chunks (tenant_id TEXT NOT NULL, file_key TEXT NOT NULL, upload_id TEXT NOT NULL, "
     "seq INTEGER NOT NULL, bytes BYTEA NOT NULL, PRIMARY KEY (tenant_id, file_key, upload_id, seq));"
     "ALTER TABLE file_chunks ALTER COLUMN bytes SET STORAGE EXTERNAL;"
     "INSERT INTO file_chunks SELECT tenant_id, file_key, 'whole', 0, bytes FROM file_objects;"
     "ALTER TABLE file_objects ADD COLUMN upload_id TEXT NOT NULL DEFAULT 'whole';"
     "ALTER TABLE file_objects ADD COLUMN size BIGINT NOT NULL DEFAULT 0;"
     "UPDATE file_objects SET size = length(bytes);"
     "ALTER TABLE file_objects DROP COLUMN bytes;"},
    // The same with deleted_at: SQLite reads a partial index alone only when it holds every column the query
    // names, the one of its condition included.
    {"balances_011",
     "DROP INDEX bookings_money; CREATE INDEX bookings_balances ON bookings(tenant_id, created_at, id, "
     "sale_currency, sale_amount, cost_currency, cost_amount, supplier_id, traveler_ids, status, "
     "travel_date, "
     "deleted_at) WHERE deleted_at IS NULL;"},
};

bool applied(Connection& conn, std::string_view id) {
  return !conn.query("SELECT 1 FROM schema_migrations WHERE id = ?1", {std::string{id}}).empty();
}

}  // namespace

void migrate(Database& db) {
  const bool postgres = db.dialect() == Dialect::postgres;
  auto lease = db.acquire();
  lease->script(
      "CREATE TABLE IF NOT EXISTS schema_migrations (id TEXT PRIMARY KEY, applied_at TEXT NOT NULL)");
  for (const auto& m : kMigrations) {
    if (applied(*lease, m.id)) continue;
    lease->begin();
    try {
      // Several server processes may start at once on one PostgreSQL database.
      if (postgres) lease->query("SELECT pg_advisory_xact_lock(7311001)");
      if (!applied(*lease, m.id)) {
        lease->script(forDialect(postgres && !m.postgresSql.empty() ? m.postgresSql : m.sql, db.dialect()));
        lease->query("INSERT INTO schema_migrations (id, applied_at) VALUES (?1, ?2)",
                     {std::string{m.id}, util::nowIso()});
      }
      lease->commit();
    } catch (...) {
      lease->rollback();
      throw;
    }
  }
}

}  // namespace tarvo::store
