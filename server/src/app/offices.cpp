/*
 * Creates offices and hands out the version numbers of their sync feed. A new office is built from
 * the tenant row outwards: roles, then the manager who needs one of them, then the seeded lists
 * taken from the shared data tables. The version functions all work on the tenant's
 * `sync_version`, either by locking it and later setting it, or by taking a block of numbers in
 * one step. The functions that write use the caller's connection and open no transaction of their
 * own.
 */
#include "app/offices.hpp"

#include <spdlog/spdlog.h>

#include "app/rules.hpp"
#include "domain/data/tables.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

using nlohmann::json;

// The built-in types of a shared data table, or none when this build does not carry the table.
json builtInTable(std::string_view name) {
  // A table that is present but not an array also gives an empty list, so callers can loop over
  // the result or index it by size without checking.
  try {
    const json& table = domain::data::table(name);
    return table.is_array() ? table : json::array();
  } catch (const std::out_of_range&) {
    spdlog::warn("data table {} is missing; new offices start without it", name);
    return json::array();
  }
}

// The office's first currency, the base of every rate.
json baseCurrency() {
  // A USD entry in the table must have a name, symbol and decimals, since they are read without a
  // fallback; the fixed values below serve only when there is no USD entry.
  for (const auto& c : builtInTable("currencies"))
    if (c.value("code", "") == "USD")
      return {{"code", "USD"},
              {"name", c["name"]},
              {"symbol", c["symbol"]},
              {"decimals", c["decimals"]},
              {"isActive", true}};
  return {{"code", "USD"}, {"name", "USD"}, {"symbol", "$"}, {"decimals", 2}, {"isActive", true}};
}

}  // namespace

// The column is set to itself: the value stays the same, but the write takes the lock that a plain
// SELECT would not.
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

// With the counter at 40 and a `count` of 3, the row moves to 43 and the answer is 43 - 3 + 1 =
// 41, so the caller owns 41 to 43.
std::int64_t reserveVersions(store::Connection& conn, const std::string& tenantId, std::int64_t count) {
  auto row =
      conn.query("UPDATE tenants SET sync_version = sync_version + ?2 WHERE id = ?1 RETURNING sync_version",
                 {tenantId, count});
  return row.one().integer(0) - count + 1;
}

std::string builtInRoleId(store::Connection& conn, const std::string& tenantId, const std::string& key) {
  return conn.query("SELECT id FROM roles WHERE tenant_id = ?1 AND role_key = ?2", {tenantId, key})
      .one()
      .text(0);
}

// The order matters: the manager's role is looked up by key, so the roles must be stored first,
// and "manager" must be among the default roles. The 'USD' written here has to match the currency
// seeded at the end.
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

  using namespace entities;
  json types = builtInTable("document-types");
  // Spaced like the devices' own built-in list, so a type can be put between two others.
  for (std::size_t i = 0; i < types.size(); ++i) types[i]["sort"] = (i + 1) * 10;
  seed(conn, documentTypes(), created.tenantId, types);
  json services = builtInTable("service-types");
  // Services are numbered 0, 1, 2 without gaps, unlike the document types with 10, 20, 30.
  for (std::size_t i = 0; i < services.size(); ++i) services[i].update({{"sort", i}, {"isActive", true}});
  seed(conn, serviceTypes(), created.tenantId, services);
  seed(conn, currencies(), created.tenantId, json::array({baseCurrency()}));
  return created;
}

}  // namespace tarvo::app
