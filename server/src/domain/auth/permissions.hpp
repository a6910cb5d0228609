#pragma once
// The permission catalogue (ui/shared/data/permissions.json), the rule that expands a role's list into
// effective keys, the single check every route uses, and the built-in roles.
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::domain::auth {

inline constexpr std::string_view kAll = "*";

struct PermissionGroup {
  std::string module;
  std::string label;                     // Arabic label of the role editor
  std::vector<std::string> permissions;  // keys in catalogue order
};

struct DefaultRole {
  std::string key;  // manager, reception, accountant
  std::string name;
  std::vector<std::string> permissions;  // effective keys
};

const std::vector<PermissionGroup>& permission_groups();
const std::vector<std::string>& all_permissions();
bool is_permission_key(std::string_view key);

// Sorted effective keys: ["*"] when the list holds "*", "{module}.*" as every catalogue key under it,
// other entries only when they are catalogue keys.
std::vector<std::string> expand_permissions(const std::vector<std::string>& list);

// True when `granted` (an expanded list) holds "*" or the key itself.
bool has_permission(const std::vector<std::string>& granted, std::string_view key);

const std::vector<DefaultRole>& default_roles();

}  // namespace tarvo::domain::auth
