// The server's schema, one migration list per back end. Types are spelled so that both engines read them
// alike (TEXT, INTEGER, BIGINT, DOUBLE PRECISION); flags are 0/1 integers, times ISO-8601 text, lists JSON
// text.
#include <string_view>

#include "store/backends.hpp"
#include "util/util.hpp"

namespace tarvo::store {
namespace {

struct Migration {
  std::string_view id;
  std::string_view sqlite;
  std::string_view postgres;
};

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
CREATE TABLE sync_rows (
  tenant_id TEXT NOT NULL,
  entity TEXT NOT NULL,
  id TEXT NOT NULL,
  version BIGINT NOT NULL,
  data TEXT NOT NULL,
  client_ts TEXT NOT NULL,
  deleted_at TEXT,
  PRIMARY KEY (entity, id)
);
CREATE UNIQUE INDEX sync_rows_feed ON sync_rows(tenant_id, version);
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

// Both engines accept the same text for this schema; the lists stay separate so that either can diverge.
constexpr Migration kSqliteAndPostgres[] = {
    {"core_001", kCore001, kCore001},
    {"auth_002", kAuth002, kAuth002},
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
  for (const auto& m : kSqliteAndPostgres) {
    if (applied(*lease, m.id)) continue;
    lease->begin();
    try {
      // Several server processes may start at once on one PostgreSQL database.
      if (postgres) lease->query("SELECT pg_advisory_xact_lock(7311001)");
      if (!applied(*lease, m.id)) {
        lease->script(postgres ? m.postgres : m.sqlite);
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
