/*
 * Checks the query parameters of the report requests before they reach the report rules. Small
 * builders supply the parts that several queries share, namely the period and the export format,
 * and each validator adds its own fields. A schema is built once, on the first call of its
 * validator, and reused from then on.
 */
#include "domain/reports/schemas.hpp"

namespace tarvo::domain::reports {

namespace {

using validation::Json;
using validation::Rule;
using validation::Schema;

constexpr const char* kDateInvalid = "تاريخ غير صحيح";
constexpr const char* kMonthInvalid = "الشهر بصيغة YYYY-MM";

Rule format() {
  constexpr const char* message = "صيغة التصدير غير صحيحة";
  return Rule::string(message).one_of({"pdf", "xlsx"}, message).optional();
}

// from, to and format, with from on or before to.
Schema period() {
  Schema s;
  s.field("from", Rule::iso_date(kDateInvalid).optional())
      .field("to", Rule::iso_date(kDateInvalid).optional())
      .field("format", format());
  // This function returns true when the period is wrong, the opposite of check() below, where true
  // means valid. It compares only when both dates are present as text; equal dates pass, so a
  // one-day period is allowed.
  s.rule("to", "بداية الفترة بعد نهايتها", [](const Json& parsed, const Json&) {
    return parsed.contains("from") && parsed.contains("to") && parsed["from"].is_string() &&
           parsed["to"].is_string() && parsed["from"].get<std::string>() > parsed["to"].get<std::string>();
  });
  return s;
}

bool is_month(const std::string& text) {
  // The length is tested first because the fixed positions below rely on it: "2026-1" stops here,
  // while "2026-13" passes the digit test and fails the month range.
  if (text.size() != 7 || text[4] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6})
    if (text[i] < '0' || text[i] > '9') return false;
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  return month >= 1 && month <= 12;
}

}  // namespace

validation::Result validate_profit_query(const Json& input) {
  static const Schema schema = [] {
    constexpr const char* message = "طريقة التجميع غير صحيحة";
    Schema s = period();
    // A query without groupBy is grouped by month. These three values are the ones profit_report
    // tells apart.
    s.field("groupBy", Rule::string(message).one_of({"service", "month", "user"}, message).fallback("month"));
    return s;
  }();
  return schema.validate(input);
}

validation::Result validate_cash_movement_query(const Json& input) {
  static const Schema schema = [] {
    Schema s = period();
    s.field("cashboxId", Rule::uuid("اختر الصندوق").optional());
    return s;
  }();
  return schema.validate(input);
}

validation::Result validate_balances_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("format", format());
    return s;
  }();
  return schema.validate(input);
}

validation::Result validate_pnl_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("month", Rule::string(kMonthInvalid)
                         .check([](const Json& v) { return is_month(v.get<std::string>()); }, kMonthInvalid)
                         .optional())
        .field("format", format());
    return s;
  }();
  return schema.validate(input);
}

}  // namespace tarvo::domain::reports
