/*
 * Turns raw traveller JSON into normalised values or messages by field. The create and update
 * validators share one field list, whose members the update validator allows to be missing. Both
 * hand a copy of their schema to with_date_rules, which adds the date rules bound to the caller's
 * day and then validates. The merge and query validators run their own schemas directly. Field
 * schemas are built once, in function-local statics, and must stay unchanged after that.
 */
#include "domain/travelers/schemas.hpp"

#include <algorithm>
#include <string>

#include "domain/travelers/dates.hpp"
#include "domain/validation/text.hpp"

namespace tarvo::domain::travelers {

using validation::Rule;
using validation::Schema;

namespace {

constexpr const char* kFullNameInvalid = "الاسم الكامل كلمتين على الأقل";
constexpr const char* kMobileRequired = "الموبايل مطلوب";
constexpr const char* kPassportNoInvalid = "رقم الجواز من 6 إلى 12 حرف أو رقم إنكليزي";
constexpr const char* kNationalIdInvalid = "الرقم الوطني من 4 إلى 20 حرف أو رقم";
constexpr const char* kNationalityInvalid = "رمز الجنسية 3 أحرف (مثل SYR)";
constexpr const char* kVisitRequestTooLong = "رقم طلب الزيارة 30 حرفاً كحد أقصى";
constexpr const char* kResidenceInvalid = "رقم الإقامة السعودي 10 أرقام";
constexpr const char* kNotesTooLong = "الملاحظات 1000 حرف كحد أقصى";

// Plain ASCII range: the UTF-8 bytes of Arabic-Indic digits such as ٣ fall outside it, so numbers
// written with them are refused.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
// True for empty text, so callers also test the size.
bool all_of(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }

// Needs a JSON string, as get_ref throws for other types; the string gate has run before the steps
// that call this.
const std::string& str(const Json& value) { return value.get_ref<const std::string&>(); }

// One message answers a missing, non-text or short value. Length is counted in code points, so two
// Arabic letters pass although they take four bytes.
Rule at_least_two_letters(const std::string& label) {
  const std::string message = label + " حرفين على الأقل";
  return Rule::string(message).min_length(2, message);
}

// Trimmed text, upper-cased first when asked, that `ok` accepts.
Rule matching(const char* message, bool upper, bool (*ok)(std::string_view)) {
  Rule rule = Rule::string(message);
  // Steps run in the order they are added, so upper-casing has to come before the check: ab12345
  // reaches `ok` as AB12345.
  if (upper) rule.upper();
  rule.check([ok](const Json& v) { return ok(str(v)); }, message);
  return rule;
}

Schema traveler_fields() {
  Schema s;
  // The transform must precede the search for a space: with the ends trimmed and runs of spaces
  // reduced to one, a remaining space stands between two words. "a b" passes with 3 characters;
  // "abcd" fails.
  s.field("fullName",
          Rule::string(kFullNameInvalid)
              .transform([](const Json& v) { return Json(text::collapse_spaces(str(v))); })
              .min_length(3, kFullNameInvalid)
              .check([](const Json& v) { return str(v).find(' ') != std::string::npos; }, kFullNameInvalid))
      .field("fatherName", at_least_two_letters("اسم الأب"))
      .field("motherName", at_least_two_letters("اسم الأم"))
      .field("mobile",
             Rule::string(kMobileRequired)
                 .min_length(1, kMobileRequired)
                 .check([](const Json& v) { return is_traveler_mobile(str(v)); }, "رقم الموبايل غير صحيح"))
      .field("address", at_least_two_letters("العنوان"))
      .field("birthDate", Rule::iso_date("تاريخ الميلاد مطلوب"))
      .field("passportNo", matching(kPassportNoInvalid, true,
                                    [](std::string_view s) {
                                      return s.size() >= 6 && s.size() <= 12 &&
                                             all_of(s, [](char c) { return is_upper(c) || is_digit(c); });
                                    }))
      .field("passportIssueDate", Rule::iso_date("تاريخ إصدار الجواز غير صحيح").optional())
      .field("passportExpiry", Rule::iso_date("تاريخ انتهاء الجواز مطلوب"))
      .field("nationalId", matching(kNationalIdInvalid, false,
                                    [](std::string_view s) {
                                      return s.size() >= 4 && s.size() <= 20 && all_of(s, [](char c) {
                                               return is_upper(c) || is_digit(c) || (c >= 'a' && c <= 'z') ||
                                                      c == '-' || c == '/';
                                             });
                                    })
                               .optional())
      .field("visitRequestNo",
             Rule::string(kVisitRequestTooLong).max_length(30, kVisitRequestTooLong).optional())
      .field("saudiResidenceNo",
             matching(kResidenceInvalid, false,
                      [](std::string_view s) { return s.size() == 10 && all_of(s, is_digit); })
                 .optional())
      .field("visaAppointment", Rule::iso_date("تاريخ موعد التأشيرة غير صحيح").optional())
      .field("nationality", matching(kNationalityInvalid, true,
                                     [](std::string_view s) { return s.size() == 3 && all_of(s, is_upper); })
                                .fallback("SYR"))
      .field("notes", Rule::string(kNotesTooLong).max_length(1000, kNotesTooLong).optional());
  return s;
}

// The age, issue-date and expiry rules over the dates that passed their own rules.
Result with_date_rules(Schema schema, const Json& input, std::string_view today_view) {
  const std::string today(today_view);
  // Empty text stands for a date that is missing, null or failed its own rule, so the rules below
  // skip it and leave the field's own message alone.
  auto date = [](const Json& parsed, const char* field) -> std::string {
    const auto found = parsed.find(field);
    return found != parsed.end() && validation::is_iso_date(*found) ? found->get<std::string>()
                                                                    : std::string();
  };
  // Added to the by-value copy of the schema; on the shared static, rules holding earlier days
  // would pile up.
  schema
      .rule("birthDate", "العمر لازم يكون بين 0 و 120",
            [=](const Json& parsed, const Json&) {
              const auto birth = date(parsed, "birthDate");
              if (birth.empty()) return false;
              const int age = age_on(birth, today);
              return age < 0 || age > 120;
            })
      .rule("passportIssueDate", "تاريخ الإصدار لا يكون بعد اليوم",
            [=](const Json& parsed, const Json&) {
              const auto issue = date(parsed, "passportIssueDate");
              // YYYY-MM-DD has a fixed width, so text order is calendar order: 2024-09-30 sorts
              // before 2024-10-01. An issue date equal to today passes.
              return !issue.empty() && issue > today;
            })
      .rule("passportIssueDate", "تاريخ الإصدار بعد تاريخ الانتهاء",
            [=](const Json& parsed, const Json&) {
              const auto issue = date(parsed, "passportIssueDate");
              const auto expiry = date(parsed, "passportExpiry");
              // A future issue date belongs to the rule above, hence issue <= today. With one date
              // absent there is nothing to compare.
              return !issue.empty() && issue <= today && !expiry.empty() && issue > expiry;
            })
      .rule("passportExpiry", "الجواز منتهي", [=](const Json& parsed, const Json&) {
        const auto expiry = date(parsed, "passportExpiry");
        // A passport that expires today still passes.
        return !expiry.empty() && expiry < today;
      });
  return schema.validate(input);
}

}  // namespace

bool is_traveler_mobile(std::string_view s) {
  if (s.size() == 10 && s.starts_with("09")) return all_of(s.substr(2), is_digit);
  if (s.size() == 13 && s.starts_with("+9639")) return all_of(s.substr(5), is_digit);
  // The size test comes first so that s[0] exists. Refusing 963 here keeps a malformed Syrian
  // number, such as +96311234567, from passing as a foreign one.
  return s.size() >= 11 && s.size() <= 15 && s[0] == '+' && !s.substr(1).starts_with("963") &&
         all_of(s.substr(1), is_digit);
}

Result validate_traveler_input(const Json& input, std::string_view today) {
  static const Schema fields = traveler_fields();
  return with_date_rules(fields, input, today);
}

Result validate_update_traveler_input(const Json& input, std::string_view today) {
  // The date rules see just the dates in this input: a patch with an issue date alone is not
  // compared with a stored expiry. A nationality given as null becomes SYR, while an omitted one
  // stays out of the result.
  static const Schema fields = traveler_fields().partial();
  return with_date_rules(fields, input, today);
}

Result validate_merge_traveler_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("intoId", Rule::uuid("اختر السجل الأصلي"));
    return s;
  }();
  return schema.validate(input);
}

Result validate_traveler_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    // Blank values count as absent, so page falls back to 1 and pageSize to 50. A pageSize of 201
    // is refused, not cut to 200.
    s.field("q",
            Rule::string("نص البحث 100 حرف كحد أقصى").max_length(100, "نص البحث 100 حرف كحد أقصى").optional())
        .field("page", Rule::query_int("رقم الصفحة غير صحيح", 1, 1'000'000, 1))
        .field("pageSize", Rule::query_int("حجم الصفحة من 1 إلى 200", 1, 200, 50));
    return s;
  }();
  return schema.validate(input);
}

}  // namespace tarvo::domain::travelers
