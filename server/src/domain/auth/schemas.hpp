#pragma once
// Rule sets of sign-in and office administration, with the interface's messages.
#include <string_view>

#include "domain/validation/rules.hpp"

namespace tarvo::domain::auth {

using validation::Json;
using validation::Result;

// Error code of a password change whose current password is wrong.
inline constexpr std::string_view kWrongPassword = "WRONG_PASSWORD";

// A mobile number: 09 and eight digits, or "+" and 10 to 14 digits.
bool is_phone(std::string_view text);

Result validate_login_input(const Json& input);
Result validate_refresh_input(const Json& input);
Result validate_change_password_input(const Json& input);
Result validate_create_user_input(const Json& input);
Result validate_update_user_input(const Json& input);
Result validate_reset_password_input(const Json& input);
Result validate_role_input(const Json& input);
Result validate_office_settings(const Json& input);
Result validate_update_office_settings_input(const Json& input);

}  // namespace tarvo::domain::auth
