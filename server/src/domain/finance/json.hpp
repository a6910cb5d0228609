#pragma once
// JSON forms (camelCase fields) of the finance records, for the server and the vector runner.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "domain/finance/money.hpp"

namespace tarvo::domain::finance {

using Json = nlohmann::json;

// Field readers that accept a missing member or null where the record allows it.
std::optional<std::string> optional_text(const Json& record, const char* key);
std::string text_or_empty(const Json& record, const char* key);
std::optional<double> optional_number(const Json& record, const char* key);
Json nullable(const std::optional<std::string>& value);
Json nullable(const std::optional<double>& value);

void from_json(const Json& j, DatedRate& rate);
void from_json(const Json& j, RatedAmount& amount);

}  // namespace tarvo::domain::finance
