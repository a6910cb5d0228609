/*
 * Holds the permission catalogue with the default roles, and checks the JSON bodies of the login,
 * user, role and office requests. Wildcards such as "travelers.*" are turned into plain keys by
 * expandPermissions; hasPermission understands only plain keys and "*", so a list has to be
 * expanded before it is tested. Each input function builds a Fields over the body, calls one check
 * per field and returns the collected errors, with an empty list meaning that the input is
 * accepted.
 */
#include "app/rules.hpp"

#include <algorithm>
#include <regex>
#include <set>

#include "util/util.hpp"

namespace tarvo::app::rules {
namespace {

// This must stay above kDefaultRoles: objects in one source file are initialised from top to
// bottom, and the default roles call expandPermissions, which reads this list. A key missing here
// is dropped by the expansion.
const std::vector<PermissionGroup> kGroups = {
    {"travelers",
     {"travelers.view", "travelers.create", "travelers.update", "travelers.delete", "travelers.merge"}},
    {"documents", {"documents.view", "documents.upload", "documents.delete", "documents.types.manage"}},
    {"bookings",
     {"bookings.view", "bookings.create", "bookings.update", "bookings.change_status", "bookings.cancel",
      "bookings.view_cost", "bookings.service_types.manage"}},
    {"finance",
     {"finance.view", "finance.vouchers.create", "finance.vouchers.reverse", "finance.cashboxes.manage",
      "finance.rates.manage", "finance.closing.create", "finance.balances.view"}},
    {"suppliers", {"suppliers.view", "suppliers.manage"}},
    {"reports", {"reports.view", "reports.dashboard.view", "reports.export"}},
    {"auth", {"auth.users.manage", "auth.roles.manage", "auth.settings.manage"}},
    {"audit", {"audit.view"}},
    {"sync", {"sync.use"}},
};

// Works on whole keys, so wildcards must be expanded first. For reception, "bookings.*" gives
// seven keys, and five remain once view_cost and service_types.manage are taken out.
std::vector<std::string> without(std::vector<std::string> list, const std::set<std::string>& drop) {
  std::erase_if(list, [&](const std::string& k) { return drop.contains(k); });
  return list;
}

const std::vector<DefaultRole> kDefaultRoles = {
    {"manager", "مدير المكتب", {"*"}},
    {"reception", "موظف استقبال",
     without(expandPermissions({"travelers.*", "documents.*", "bookings.*", "finance.view",
                                "finance.vouchers.create", "suppliers.view", "reports.dashboard.view",
                                "sync.use"}),
             {"bookings.view_cost", "documents.types.manage", "bookings.service_types.manage"})},
    {"accountant", "محاسب",
     expandPermissions({"finance.*", "suppliers.*", "reports.*", "bookings.view", "bookings.view_cost",
                        "travelers.view", "sync.use"})},
};

// Accepts 09 and eight more digits, ten in all, or a plus sign and 10 to 14 digits. Spaces and
// dashes are refused.
const std::regex kPhone{R"(^(09\d{8}|\+\d{10,14})$)"};
const std::string kWrongValue = "قيمة غير صحيحة";

// Walks the members of one input object and collects the first message of each field.
class Fields {
 public:
  // Keeps a reference to `body`, which must outlive this object. A body that is not an object gets
  // one error with an empty path; present() is then false for every name, so required fields
  // report their own messages too.
  Fields(const json& body, std::initializer_list<std::string_view> known) : body_{body} {
    if (!body.is_object()) {
      add("", "البيانات غير صحيحة");
      return;
    }
    for (const auto& [key, value] : body.items())
      if (std::find(known.begin(), known.end(), key) == known.end()) add(key, "حقل غير معروف");
  }

  bool present(const std::string& name) const { return body_.is_object() && body_.contains(name); }

  // A text of min..max characters, trimmed ends ignored for the lower bound.
  void text(const std::string& name, std::size_t min, std::size_t max, const std::string& shortMessage,
            const std::string& longMessage, bool required = true) {
    if (!present(name)) {
      if (required) add(name, shortMessage);
      return;
    }
    // On a const json, operator[] requires the key to exist, which is why each check asks
    // present() first.
    const json& v = body_[name];
    if (!v.is_string()) return add(name, min > 0 ? shortMessage : kWrongValue);
    const std::size_t n = characters(v.get_ref<const std::string&>());
    // A text of blanks alone counts as missing when a minimum is set: three spaces pass a minimum
    // of 2 by length but still get the short message.
    if (n < min || (min > 0 && trimmedEmpty(v))) return add(name, shortMessage);
    if (n > max) add(name, longMessage);
  }

  // Like text, but null is allowed (clears the value).
  void nullableText(const std::string& name, std::size_t max, const std::string& longMessage) {
    // An absent field and a null one both pass. With a lower bound of 0 an empty or blank text
    // passes too, so only a wrong type or too long a text is refused.
    if (!present(name) || body_[name].is_null()) return;
    text(name, 0, max, kWrongValue, longMessage);
  }

  void phone(const std::string& name, bool required = true) {
    const std::string message = "رقم موبايل غير صحيح";
    if (!present(name)) {
      if (required) add(name, message);
      return;
    }
    const json& v = body_[name];
    if (!v.is_string() || !std::regex_match(v.get_ref<const std::string&>(), kPhone)) add(name, message);
  }

  void password(const std::string& name, bool required = true) {
    // The limits count characters, not bytes, so eight Arabic letters are enough although they
    // take 16 bytes.
    text(name, 8, 128, "كلمة السر 8 أحرف على الأقل", "كلمة السر 128 حرفاً على الأكثر", required);
  }

  void uuid(const std::string& name, const std::string& message, bool required = true) {
    if (!present(name)) {
      if (required) add(name, message);
      return;
    }
    const json& v = body_[name];
    if (!v.is_string() || !util::isUuid(v.get_ref<const std::string&>())) add(name, message);
  }

  void boolean(const std::string& name) {
    // A null is refused here, as it is not a boolean.
    if (present(name) && !body_[name].is_boolean()) add(name, kWrongValue);
  }

  void add(const std::string& path, const std::string& message) {
    // The first message of a path is kept and later ones are dropped, so the order of the checks
    // decides what the user reads.
    for (const auto& e : errors)
      if (e.path == path) return;
    errors.push_back({path, message});
  }

  Errors errors;

 private:
  static bool trimmedEmpty(const json& v) {
    const auto& s = v.get_ref<const std::string&>();
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
  }
  const json& body_;
};

}  // namespace

const std::vector<PermissionGroup>& permissionGroups() { return kGroups; }

std::vector<std::string> expandPermissions(const std::vector<std::string>& list) {
  // One "*" makes every other entry pointless, so the result is just that entry, even if the list
  // also held unknown keys.
  if (std::ranges::find(list, "*") != list.end()) return {"*"};
  std::set<std::string> out;
  for (const auto& entry : list) {
    const bool wildcard = entry.size() >= 2 && entry.ends_with(".*");
    // The prefix keeps its dot: "documents.types.*" becomes "documents.types." and gives
    // documents.types.manage only. An entry that fits nothing in the catalogue disappears without
    // an error.
    const std::string prefix = wildcard ? entry.substr(0, entry.size() - 1) : "";
    for (const auto& group : kGroups)
      for (const auto& key : group.permissions)
        if (wildcard ? key.starts_with(prefix) : key == entry) out.insert(key);
  }
  // The set has removed repeats, so {"sync.*", "sync.use"} gives sync.use once; the result is in
  // alphabetical order, not in the order of the input.
  return {out.begin(), out.end()};
}

bool hasPermission(const std::vector<std::string>& granted, std::string_view key) {
  return std::ranges::any_of(granted, [&](const std::string& g) { return g == "*" || g == key; });
}

const std::vector<DefaultRole>& defaultRoles() { return kDefaultRoles; }

std::size_t characters(std::string_view text) {
  // Counts the bytes that begin a UTF-8 character by skipping those of the form 10xxxxxx. The two
  // bytes C3 A9 of "é" count as 1, since A9 & C0 is 80.
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

Errors loginInput(const json& body) {
  Fields f{body, {"phone", "password", "deviceId", "deviceName"}};
  f.phone("phone");
  // The minimum is 1 and not the 8 of a new password, as this only asks that something was typed.
  f.text("password", 1, 128, "اكتب كلمة السر", "كلمة السر 128 حرفاً على الأكثر");
  f.uuid("deviceId", "معرّف الجهاز غير صحيح");
  f.text("deviceName", 1, 100, "اسم الجهاز مطلوب", "اسم الجهاز 100 حرف على الأكثر");
  return f.errors;
}

Errors refreshInput(const json& body) {
  Fields f{body, {"refreshToken"}};
  f.text("refreshToken", 20, 512, "رمز التجديد غير صالح", "رمز التجديد غير صالح");
  return f.errors;
}

Errors changePasswordInput(const json& body) {
  Fields f{body, {"currentPassword", "newPassword"}};
  f.text("currentPassword", 1, 128, "أدخل كلمة السر الحالية", "كلمة السر 128 حرفاً على الأكثر");
  f.password("newPassword");
  // The comparison waits until there are no errors, because only then is it certain that both
  // members exist and are texts.
  if (f.errors.empty() && body["currentPassword"] == body["newPassword"])
    f.add("newPassword", "كلمة السر الجديدة لازم تختلف عن الحالية");
  return f.errors;
}

Errors createUserInput(const json& body) {
  Fields f{body, {"name", "phone", "password", "roleId"}};
  f.text("name", 2, 100, "الاسم حرفان على الأقل", "الاسم 100 حرف على الأكثر");
  f.phone("phone");
  f.password("password");
  f.uuid("roleId", "اختر الدور");
  return f.errors;
}

// All fields are optional, so an empty object is accepted; a field that is present must still pass
// its full check.
Errors updateUserInput(const json& body) {
  Fields f{body, {"name", "phone", "roleId", "isActive"}};
  f.text("name", 2, 100, "الاسم حرفان على الأقل", "الاسم 100 حرف على الأكثر", false);
  f.phone("phone", false);
  f.uuid("roleId", "اختر الدور", false);
  f.boolean("isActive");
  return f.errors;
}

Errors resetPasswordInput(const json& body) {
  Fields f{body, {"password"}};
  f.password("password");
  return f.errors;
}

Errors roleInput(const json& body) {
  Fields f{body, {"name", "permissions"}};
  f.text("name", 2, 60, "اكتب اسم الدور", "اسم الدور 60 حرفاً على الأكثر");
  const std::string message = "الصلاحيات غير صحيحة";
  // The tests run from left to right, so the member is read only once it is known to exist. An
  // empty list is accepted.
  if (!f.present("permissions") || !body["permissions"].is_array() || body["permissions"].size() > 200) {
    f.add("permissions", message);
  } else {
    // Only the form is checked, 1 to 100 bytes for each entry; whether a key is in the catalogue
    // is not asked here. Several bad entries still give one message.
    for (const auto& key : body["permissions"])
      if (!key.is_string() || key.get_ref<const std::string&>().empty() ||
          key.get_ref<const std::string&>().size() > 100)
        f.add("permissions", message);
  }
  return f.errors;
}

Errors updateOfficeSettingsInput(const json& body) {
  Fields f{body, {"officeName", "phone", "address", "receiptFooter"}};
  // The name may be left out but not cleared: null is not a text and gets the short message, while
  // the three fields below accept null.
  f.text("officeName", 2, 120, "اسم المكتب مطلوب", "اسم المكتب 120 حرفاً على الأكثر", false);
  // Any text of up to 30 characters will do here, since the office's number does not go through
  // the pattern for mobile numbers.
  f.nullableText("phone", 30, "هاتف المكتب 30 حرفاً على الأكثر");
  f.nullableText("address", 200, "العنوان 200 حرف على الأكثر");
  f.nullableText("receiptFooter", 300, "تذييل الإيصالات 300 حرف على الأكثر");
  return f.errors;
}

}  // namespace tarvo::app::rules
