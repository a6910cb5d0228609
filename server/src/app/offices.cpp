#include "app/offices.hpp"

#include <spdlog/spdlog.h>

#include "app/rules.hpp"
#include "domain/data/tables.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

using nlohmann::json;

// The built-in types of a shared data table, or none when this build does not carry the table.
json builtInTable(std::string_view name) {
  try {
    const json& table = domain::data::table(name);
    return table.is_array() ? table : json::array();
  } catch (const std::out_of_range&) {
    spdlog::warn("data table {} is missing; new offices start without it", name);
    return json::array();
  }
}

}  // namespace

std::int64_t lockVersions(store::Connection& conn, const std::string& tenantId) {
  // An UPDATE takes the row lock in PostgreSQL; SQLite already holds its single write lock.
  return conn
      .query("UPDATE tenants SET sync_version = sync_version WHERE id = ?1 RETURNING sync_version",
             {tenantId})
      .one()
      .integer(0);
}

void advanceVersions(store::Connection& conn, const std::string& tenantId, std::int64_t latest) {
  conn.query("UPDATE tenants SET sync_version = ?2 WHERE id = ?1", {tenantId, latest});
}

std::int64_t reserveVersions(store::Connection& conn, const std::string& tenantId, std::int64_t count) {
  auto row =
      conn.query("UPDATE tenants SET sync_version = sync_version + ?2 WHERE id = ?1 RETURNING sync_version",
                 {tenantId, count});
  return row.one().integer(0) - count + 1;
}

void putSyncRow(store::Connection& conn, const std::string& tenantId, const std::string& entity,
                const std::string& id, std::int64_t version, const json& data, const std::string& clientTs) {
  store::Value deletedAt = nullptr;
  if (auto it = data.find("deletedAt"); it != data.end() && it->is_string())
    deletedAt = it->get<std::string>();
  conn.query(
      "INSERT INTO sync_rows (tenant_id, entity, id, version, data, client_ts, deleted_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
      "ON CONFLICT (entity, id) DO UPDATE SET version = ?4, data = ?5, client_ts = ?6, deleted_at = ?7",
      {tenantId, entity, id, version, data.dump(-1, ' ', false, json::error_handler_t::replace), clientTs,
       deletedAt});
}

std::string builtInRoleId(store::Connection& conn, const std::string& tenantId, const std::string& key) {
  return conn.query("SELECT id FROM roles WHERE tenant_id = ?1 AND role_key = ?2", {tenantId, key})
      .one()
      .text(0);
}

CreatedOffice createOffice(store::Connection& conn, const NewOffice& office) {
  const std::string now = util::nowIso();
  CreatedOffice created{util::newUuid(), util::newUuid()};
  conn.query("INSERT INTO tenants (id, name, currency, is_demo, created_at) VALUES (?1, ?2, 'USD', ?3, ?4)",
             {created.tenantId, office.name, std::int64_t{office.demo}, now});
  for (const auto& role : domain::auth::default_roles()) {
    conn.query(
        "INSERT INTO roles (id, tenant_id, role_key, name, permissions, is_system, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6)",
        {util::newUuid(), created.tenantId, role.key, role.name, json(role.permissions).dump(), now});
  }
  conn.query(
      "INSERT INTO users (id, tenant_id, role_id, name, phone, password_hash, is_active, "
      "must_change_password, "
      "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8)",
      {created.managerId, created.tenantId, builtInRoleId(conn, created.tenantId, "manager"),
       office.managerName, office.managerPhone, office.managerPasswordHash,
       std::int64_t{office.mustChangePassword}, now});

  const std::pair<const char*, const char*> builtIns[] = {{"document-types", "document_types"},
                                                          {"service-types", "service_types"}};
  for (const auto& [tableName, entity] : builtIns) {
    const json rows = builtInTable(tableName);
    if (rows.empty()) continue;
    std::int64_t version = reserveVersions(conn, created.tenantId, static_cast<std::int64_t>(rows.size()));
    for (json row : rows) {
      if (!row.is_object()) continue;
      const std::string id = util::newUuid();
      row["id"] = id;
      row["updatedAt"] = now;
      row.erase("version");
      putSyncRow(conn, created.tenantId, entity, id, version++, row, now);
    }
  }
  return created;
}

}  // namespace tarvo::app
