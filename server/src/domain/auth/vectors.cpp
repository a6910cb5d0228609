/*
 * Makes the permission rules and the input validators of auth callable by name with JSON values. A
 * function entry reads its arguments by position from a JSON array, converts them to C++ types,
 * calls the rule in auth and turns the result back into JSON. The validators need no such wrapper
 * and go to add_schemas as they are, paired with their names.
 */
#include "domain/auth/permissions.hpp"
#include "domain/auth/schemas.hpp"
#include "domain/validation/vector_schemas.hpp"

namespace tarvo::domain::vectors {

void register_auth_vectors(Registry& registry) {
  registry.functions["expandPermissions"] = [](const Json& args) {
    return Json(auth::expand_permissions(args.at(0).get<std::vector<std::string>>()));
  };
  // Argument 0 is a list of permissions and argument 1 a single one; at() and get() throw when
  // either is absent or of another type.
  registry.functions["hasPermission"] = [](const Json& args) {
    return Json(
        auth::has_permission(args.at(0).get<std::vector<std::string>>(), args.at(1).get<std::string>()));
  };
  registry.functions["defaultRoles"] = [](const Json&) {
    Json roles = Json::array();
    for (const auto& role : auth::default_roles()) {
      roles.push_back({{"key", role.key}, {"name", role.name}, {"permissions", role.permissions}});
    }
    return roles;
  };
  // Ignores its arguments and keeps the order in which permission_groups() gives the groups.
  registry.functions["permissionGroups"] = [](const Json&) {
    Json groups = Json::array();
    for (const auto& group : auth::permission_groups()) {
      groups.push_back({{"module", group.module}, {"permissions", group.permissions}});
    }
    return groups;
  };

  add_schemas(registry, {
                            {"LoginInput", auth::validate_login_input},
                            {"RefreshInput", auth::validate_refresh_input},
                            {"ChangePasswordInput", auth::validate_change_password_input},
                            {"CreateUserInput", auth::validate_create_user_input},
                            {"UpdateUserInput", auth::validate_update_user_input},
                            {"ResetPasswordInput", auth::validate_reset_password_input},
                            {"RoleInput", auth::validate_role_input},
                            {"OfficeSettings", auth::validate_office_settings},
                            {"UpdateOfficeSettingsInput", auth::validate_update_office_settings_input},
                        });
}

}  // namespace tarvo::domain::vectors
