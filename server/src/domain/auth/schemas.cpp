/*
 * Holds the input rules for sign-in, passwords, users, roles and office settings. Small builders
 * define the fields that several inputs share, and each validator keeps its schema in a
 * function-local static, built on the first call and only read afterwards. The Result carries
 * either the normalised value or the messages by field, which app::validated() turns into a value
 * or the 422 reply.
 */
#include "domain/auth/schemas.hpp"

#include <algorithm>

namespace tarvo::domain::auth {

using validation::Rule;
using validation::Schema;

namespace {

// These messages are named because each serves more than one rule, so that a wrong type and a bad
// length or format read the same to the user.
constexpr const char* kPhoneInvalid = "رقم موبايل غير صحيح";
constexpr const char* kPasswordTooShort = "كلمة السر 8 أحرف على الأقل";
constexpr const char* kRoleRequired = "اختر الدور";
constexpr const char* kRoleNameRequired = "اكتب اسم الدور";
constexpr const char* kOfficeNameRequired = "اسم المكتب مطلوب";

// True for an empty string, so callers must check the length themselves, as is_phone() does. Only
// ASCII digits count; Arabic-Indic ones are refused.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Rule phone() {
  return Rule::string(kPhoneInvalid)
      .check([](const Json& v) { return is_phone(v.get<std::string>()); }, kPhoneInvalid);
}

// Passwords are taken exactly as typed: never trimmed.
Rule password() {
  return Rule::raw_string(kPasswordTooShort)
      .min_length(8, kPasswordTooShort)
      .max_length(128, "كلمة السر 128 حرفاً كحد أقصى");
}

// For passwords that are merely entered, not chosen: only an empty one is refused, and the 8 to
// 128 bounds of password() do not apply.
Rule given_password(const char* message) { return Rule::raw_string(message).min_length(1, message); }

Rule user_name() {
  return Rule::string("اسم الموظف حرفين على الأقل")
      .min_length(2, "اسم الموظف حرفين على الأقل")
      .max_length(100, "اسم الموظف 100 حرف كحد أقصى");
}

// Returned by value so that the full and the partial validator each build their own schema from
// the same bounds; a limit changed here reaches both.
Schema office_settings() {
  Schema schema;
  schema
      .field("officeName", Rule::string(kOfficeNameRequired)
                               .min_length(2, kOfficeNameRequired)
                               .max_length(120, "اسم المكتب 120 حرفاً كحد أقصى"))
      .field("phone",
             Rule::string("هاتف المكتب غير صحيح").max_length(30, "هاتف المكتب 30 حرفاً كحد أقصى").optional())
      .field("address",
             Rule::string("العنوان غير صحيح").max_length(200, "العنوان 200 حرف كحد أقصى").optional())
      .field("receiptFooter", Rule::string("تذييل الإيصالات غير صحيح")
                                  .max_length(300, "تذييل الإيصالات 300 حرف كحد أقصى")
                                  .optional());
  return schema;
}

}  // namespace

bool is_phone(std::string_view s) {
  // The local form is 09 and eight more digits, such as 0900000000. A string of ten characters
  // starting with 09 is decided here and never tried as an international number.
  if (s.size() == 10 && s.starts_with("09")) return all_digits(s.substr(2));
  // The international form is a plus sign and 10 to 14 digits, as the sign counts towards the 11
  // to 15 characters. The length test comes first, so s[0] is never read from an empty string.
  return s.size() >= 11 && s.size() <= 15 && s[0] == '+' && all_digits(s.substr(1));
}

Result validate_login_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    // The phone must pass the same rule here as when a user is created, so a stored number can
    // always be typed at sign-in.
    s.field("phone", phone())
        .field("password", given_password("اكتب كلمة السر"))
        .field("deviceId", Rule::uuid("معرّف الجهاز غير صحيح"))
        .field("deviceName", Rule::string("اسم الجهاز مطلوب")
                                 .min_length(1, "اسم الجهاز مطلوب")
                                 .max_length(100, "اسم الجهاز 100 حرف كحد أقصى"));
    return s;
  }();
  return schema.validate(input);
}

Result validate_refresh_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("refreshToken", Rule::raw_string("رمز التجديد غير صحيح").min_length(20, "رمز التجديد غير صحيح"));
    return s;
  }();
  return schema.validate(input);
}

Result validate_change_password_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("currentPassword", given_password("أدخل كلمة السر الحالية"))
        .field("newPassword", password())
        .rule("newPassword", "كلمة السر الجديدة لازم تختلف عن الحالية", [](const Json&, const Json& in) {
          const auto next = in.find("newPassword");
          const auto current = in.find("currentPassword");
          // True means the rule is broken: the new password equals the current one. Either field
          // may be missing, hence the end() tests, and is_string() keeps two equal non-strings,
          // such as two nulls, from adding this message to those of the fields.
          return next != in.end() && next->is_string() && current != in.end() && *next == *current;
        });
    return s;
  }();
  return schema.validate(input);
}

Result validate_create_user_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("name", user_name())
        .field("phone", phone())
        .field("password", password())
        .field("roleId", Rule::uuid(kRoleRequired));
    return s;
  }();
  return schema.validate(input);
}

Result validate_update_user_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("name", user_name())
        .field("phone", phone())
        .field("roleId", Rule::uuid(kRoleRequired))
        .field("isActive", Rule::boolean("حالة الموظف غير صحيحة"));
    // The fields mirror those of creation, with isActive added and password left out: a password
    // has its own validators for change and reset.
    return s.partial();
  }();
  return schema.validate(input);
}

Result validate_reset_password_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("password", password());
    return s;
  }();
  return schema.validate(input);
}

Result validate_role_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    // Permission entries are not compared with the catalogue here. An unknown key does no more
    // than sit in the list, because expand_permissions() drops it when the list is expanded.
    s.field("name", Rule::string(kRoleNameRequired)
                        .min_length(2, kRoleNameRequired)
                        .max_length(60, "اسم الدور 60 حرفاً كحد أقصى"))
        .field("permissions", Rule::string_array("الصلاحيات غير صحيحة", "صلاحية غير صحيحة"));
    return s;
  }();
  return schema.validate(input);
}

Result validate_office_settings(const Json& input) {
  static const Schema schema = office_settings();
  return schema.validate(input);
}

Result validate_update_office_settings_input(const Json& input) {
  // partial() is applied to a fresh copy of the rules, so the full schema of
  // validate_office_settings() keeps its required officeName.
  static const Schema schema = office_settings().partial();
  return schema.validate(input);
}

}  // namespace tarvo::domain::auth
