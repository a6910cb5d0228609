/*
 * Reads the permission catalogue from the data table and answers questions about keys and roles
 * from lists built on first use. all_permissions() flattens permission_groups(),
 * expand_permissions() checks entries against that list, and default_roles() passes its grants
 * through the same expansion.
 */
#include "domain/auth/permissions.hpp"

#include <algorithm>
#include <set>

#include "domain/data/tables.hpp"

namespace tarvo::domain::auth {

namespace {

const nlohmann::json& catalogue() { return data::table("permissions"); }

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

const std::vector<PermissionGroup>& permission_groups() {
  static const std::vector<PermissionGroup> groups = [] {
    std::vector<PermissionGroup> out;
    for (const auto& group : catalogue().at("groups")) {
      PermissionGroup entry{group.at("module"), group.at("label"), {}};
      for (const auto& permission : group.at("permissions"))
        entry.permissions.push_back(permission.at("key"));
      out.push_back(std::move(entry));
    }
    return out;
  }();
  return groups;
}

const std::vector<std::string>& all_permissions() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (const auto& group : permission_groups())
      out.insert(out.end(), group.permissions.begin(), group.permissions.end());
    return out;
  }();
  return keys;
}

bool is_permission_key(std::string_view key) { return contains(all_permissions(), key); }

std::vector<std::string> expand_permissions(const std::vector<std::string>& list) {
  // "*" swallows the rest of the list, so callers must expect a lone "*" instead of the full set
  // of keys.
  if (contains(list, kAll)) return {std::string(kAll)};
  std::set<std::string> keys;  // byte order equals code-unit order for these ASCII keys
  for (const auto& entry : list) {
    if (entry.size() >= 2 && entry.ends_with(".*")) {
      // Only the star is cut off and the dot stays: "abc.*" gives the prefix "abc.", which matches
      // "abc.view" but not "abcd.view". A prefix that matches no key adds nothing.
      const std::string_view prefix(entry.data(), entry.size() - 1);
      for (const auto& key : all_permissions()) {
        if (key.starts_with(prefix)) keys.insert(key);
      }
    } else if (is_permission_key(entry)) {
      keys.insert(entry);
    }
  }
  return {keys.begin(), keys.end()};
}

bool has_permission(const std::vector<std::string>& granted, std::string_view key) {
  // Patterns are not understood here: an unexpanded "abc.*" would grant no key under it.
  return contains(granted, kAll) || contains(granted, key);
}

const std::vector<DefaultRole>& default_roles() {
  static const std::vector<DefaultRole> roles = [] {
    std::vector<DefaultRole> out;
    for (const auto& role : catalogue().at("defaultRoles")) {
      const auto except = role.at("except").get<std::vector<std::string>>();
      DefaultRole entry{role.at("key"), role.at("name"), {}};
      for (auto& key : expand_permissions(role.at("grants").get<std::vector<std::string>>())) {
        // Exceptions are exact keys taken out after the expansion. A role granted "*" expands to
        // that single entry, so excluding one key would not narrow it.
        if (!contains(except, key)) entry.permissions.push_back(std::move(key));
      }
      out.push_back(std::move(entry));
    }
    return out;
  }();
  return roles;
}

}  // namespace tarvo::domain::auth
