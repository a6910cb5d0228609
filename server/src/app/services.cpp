/*
 * Turns stored rows into what the routes hand out: a role's permission text into effective keys,
 * and a user's row into the `Me` record, which uses the former.
 */
#include "app/services.hpp"

#include "app/rules.hpp"
#include "util/util.hpp"

namespace tarvo::app {

using nlohmann::json;

std::vector<std::string> effectivePermissions(const std::string& storedJson) {
  auto list = json::parse(storedJson, nullptr, false);
  // Text that is not a JSON array grants nothing instead of failing the request, and entries that
  // are not strings are skipped: [5, "*"] is read as ["*"].
  if (!list.is_array()) return {};
  std::vector<std::string> keys;
  for (const auto& k : list)
    if (k.is_string()) keys.push_back(k.get<std::string>());
  return domain::auth::expand_permissions(keys);
}

std::optional<json> loadMe(store::Connection& conn, const std::string& userId) {
  auto result = conn.query(
      "SELECT u.id, u.name, u.phone, u.tenant_id, t.name, u.role_id, r.name, r.permissions, "
      "u.must_change_password "
      "FROM users u JOIN tenants t ON t.id = u.tenant_id JOIN roles r ON r.id = u.role_id WHERE u.id = ?1",
      {userId});
  if (result.empty()) return std::nullopt;
  const auto& row = result.one();
  // Columns are read by position, so a change to the SELECT list must be matched here.
  return json{{"id", row.text(0)},
              {"name", row.text(1)},
              {"phone", row.text(2)},
              {"tenantId", row.text(3)},
              {"officeName", row.text(4)},
              {"roleId", row.text(5)},
              {"roleName", row.text(6)},
              {"permissions", effectivePermissions(row.text(7))},
              {"mustChangePassword", row.flag(8)}};
}

}  // namespace tarvo::app
