/*
 * Validates supplier records and supplier searches against field schemas that carry Arabic
 * messages. Creating and updating share one list of fields: creating adds the rule that a phone or
 * an e-mail is needed, updating makes the fields optional. Each schema is built on the first call,
 * kept in a function-local static and only read afterwards. Phone and e-mail forms are checked by
 * hand-written scans that accept ASCII characters only.
 */
#include "domain/suppliers/suppliers.hpp"

#include <string>

#include "domain/finance/currencies.hpp"

namespace tarvo::domain::suppliers {

using validation::Rule;
using validation::Schema;

namespace {

constexpr const char* kContactRequired = "أدخل الهاتف أو البريد الإلكتروني";
constexpr const char* kPhoneInvalid = "رقم هاتف غير صحيح";
constexpr const char* kEmailInvalid = "بريد إلكتروني غير صحيح";
constexpr const char* kTypeRequired = "اختر نوع المورد";

// Plain range tests do not depend on the locale and, unlike std::isdigit, are defined for the
// negative char values that UTF-8 bytes can have.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_digit(c) || is_alpha(c); }

// Gives a reference into the JSON value without a copy, so it must not outlive that value. It
// throws for anything but a string.
const std::string& str(const Json& value) { return value.get_ref<const std::string&>(); }

// A value that is not text and a text outside the list get the same message.
Rule supplier_type() {
  return Rule::raw_string(kTypeRequired)
      .one_of({kSupplierTypes.begin(), kSupplierTypes.end()}, kTypeRequired);
}

// The minimum is fixed at 2, and too_short also serves as the message for a value that is not
// text.
Rule bounded(const char* too_short, const char* too_long, std::size_t max) {
  return Rule::string(too_short).min_length(2, too_short).max_length(max, too_long);
}

// Returns a fresh schema on each call, so the create and update validators can each adapt their
// own copy.
Schema supplier_fields() {
  Schema s;
  s.field("name", bounded("اسم المورد حرفين على الأقل", "اسم المورد طويل", 120))
      .field("type", supplier_type())
      .field("contactName", bounded("اسم المسؤول حرفين على الأقل", "اسم المسؤول طويل", 120).optional())
      .field("phone", Rule::string(kPhoneInvalid)
                          .check([](const Json& v) { return is_supplier_phone(str(v)); }, kPhoneInvalid)
                          .optional())
      .field("email", Rule::string(kEmailInvalid)
                          .lower()
                          .check([](const Json& v) { return is_email(str(v)); }, kEmailInvalid)
                          .optional())
      .field("country", bounded("اسم البلد حرفين على الأقل", "اسم البلد حرفين على الأقل", 60).optional())
      .field("currency",
             Rule::raw_string("اختر عملة التعامل")
                 .check([](const Json& v) { return finance::is_currency_code(str(v)); }, "اختر عملة التعامل")
                 .fallback("USD"))
      .field("notes", Rule::string("الملاحظات 1000 حرف كحد أقصى")
                          .max_length(1000, "الملاحظات 1000 حرف كحد أقصى")
                          .optional());
  return s;
}

// True only when both fields are absent. A missing key is passed on as a null pointer, so
// is_absent decides for missing and present values alike.
bool no_contact(const Json& input) {
  auto absent = [&](const char* field) {
    const auto found = input.find(field);
    return validation::is_absent(found == input.end() ? nullptr : &*found);
  };
  return absent("phone") && absent("email");
}

}  // namespace

bool is_supplier_phone(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  // The length excludes a leading "+" but counts spaces and dashes: "+12 34-5" leaves 7 characters
  // and passes. Testing the size first also keeps front() and back() off an empty view.
  if (s.size() < 7 || s.size() > 20 || !is_digit(s.front()) || !is_digit(s.back())) return false;
  for (char c : s.substr(1, s.size() - 2)) {
    if (!is_digit(c) && c != ' ' && c != '-') return false;
  }
  return true;
}

bool is_email(std::string_view s) {
  const auto at = s.find('@');
  // Refusing "@" at position 0 guarantees a non-empty local part for the front() and back() calls
  // below.
  if (at == std::string_view::npos || at == 0 || s.find("..") != std::string_view::npos) return false;
  const auto local = s.substr(0, at);
  const auto domain = s.substr(at + 1);
  if (local.front() == '.') return false;
  for (char c : local) {
    if (!is_alnum(c) && c != '_' && c != '\'' && c != '+' && c != '-' && c != '.') return false;
  }
  if (local.back() == '.' || local.back() == '\'') return false;
  // Labels: alphanumeric first, then alphanumerics or "-"; the last one of two or more letters.
  const auto last_dot = domain.rfind('.');
  if (last_dot == std::string_view::npos) return false;
  const auto top = domain.substr(last_dot + 1);
  if (top.size() < 2) return false;
  for (char c : top) {
    if (!is_alpha(c)) return false;
  }
  std::size_t start = 0;
  // Walks the labels before the last dot, as the top one is already checked. start never passes
  // that dot inside the loop, so find always succeeds; a domain such as ".com" fails on its empty
  // first label.
  while (start < last_dot + 1) {
    const auto end = domain.find('.', start);
    const auto label = domain.substr(start, end - start);
    if (label.empty() || !is_alnum(label.front())) return false;
    for (char c : label) {
      if (!is_alnum(c) && c != '-') return false;
    }
    start = end + 1;
  }
  return true;
}

Result validate_supplier_input(const Json& input) {
  static const Schema schema = [] {
    Schema s = supplier_fields();
    // The same rule is attached to both fields, so a missing contact is reported at the phone and
    // at the e-mail.
    s.rule("phone", kContactRequired, [](const Json&, const Json& in) {
       return no_contact(in);
     }).rule("email", kContactRequired, [](const Json&, const Json& in) { return no_contact(in); });
    return s;
  }();
  return schema.validate(input);
}

Result validate_update_supplier_input(const Json& input) {
  // Built without the contact rule, since an update that carries only a new name would otherwise
  // fail it.
  static const Schema schema = supplier_fields().partial();
  return schema.validate(input);
}

Result validate_supplier_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    // includeInactive takes real booleans as well as the texts "true" and "false", and the
    // transform turns all four into a boolean. Any other value, such as 1 or "yes", fails the
    // check before it.
    s.field("type", supplier_type().optional())
        .field(
            "q",
            Rule::string("نص البحث 100 حرف كحد أقصى").max_length(100, "نص البحث 100 حرف كحد أقصى").optional())
        .field("includeInactive",
               Rule::any()
                   .check([](const Json& v) { return v.is_boolean() || v == "true" || v == "false"; },
                          "قيمة غير صحيحة")
                   .transform([](const Json& v) { return Json(v == true || v == "true"); })
                   .optional())
        .field("page", Rule::query_int("رقم الصفحة غير صحيح", 1, 1'000'000, 1))
        .field("pageSize", Rule::query_int("حجم الصفحة من 1 إلى 200", 1, 200, 50));
    return s;
  }();
  return schema.validate(input);
}

}  // namespace tarvo::domain::suppliers
