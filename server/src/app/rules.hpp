#pragma once
// The permission and input rules the routes call, one function per input. They forward to the shared domain
// rules where those exist, so a route never holds a rule of its own.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api_error.hpp"

namespace tarvo::app::rules {

using nlohmann::json;
using Errors = std::vector<FieldError>;

struct PermissionGroup {
  std::string module;
  std::vector<std::string> permissions;
};
struct DefaultRole {
  std::string key;
  std::string name;
  std::vector<std::string> permissions;
};

const std::vector<PermissionGroup>& permissionGroups();
std::vector<std::string> expandPermissions(const std::vector<std::string>& list);
bool hasPermission(const std::vector<std::string>& granted, std::string_view key);
const std::vector<DefaultRole>& defaultRoles();

Errors loginInput(const json& body);
Errors refreshInput(const json& body);
Errors changePasswordInput(const json& body);
Errors createUserInput(const json& body);
Errors updateUserInput(const json& body);
Errors resetPasswordInput(const json& body);
Errors roleInput(const json& body);
Errors updateOfficeSettingsInput(const json& body);

// Number of Unicode characters of UTF-8 text.
std::size_t characters(std::string_view text);

}  // namespace tarvo::app::rules
