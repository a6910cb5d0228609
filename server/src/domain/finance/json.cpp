#include "domain/finance/json.hpp"

namespace tarvo::domain::finance {

std::optional<std::string> optional_text(const Json& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end() || found->is_null()) return std::nullopt;
  return found->get<std::string>();
}

std::string text_or_empty(const Json& record, const char* key) {
  return optional_text(record, key).value_or("");
}

std::optional<double> optional_number(const Json& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end() || found->is_null()) return std::nullopt;
  return found->get<double>();
}

Json nullable(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
Json nullable(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

void from_json(const Json& j, DatedRate& rate) {
  rate.currency = j.at("currency").get<std::string>();
  rate.date = j.at("date").get<std::string>();
  rate.rate_to_base = j.at("rateToBase").get<double>();
}

void from_json(const Json& j, RatedAmount& amount) {
  amount.amount = j.at("amount").get<double>();
  amount.currency = j.at("currency").get<std::string>();
  amount.rate_to_base = j.at("rateToBase").get<double>();
  amount.date = text_or_empty(j, "date");
}

}  // namespace tarvo::domain::finance
