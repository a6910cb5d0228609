#pragma once
// JSON forms (camelCase fields) of the finance records, for the server and the vector runner.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "domain/finance/balances.hpp"
#include "domain/finance/money.hpp"
#include "domain/finance/vouchers.hpp"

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
void from_json(const Json& j, Voucher& voucher);
void from_json(const Json& j, BalanceBooking& booking);

void to_json(Json& j, const Voucher& voucher);
void to_json(Json& j, const CustomerBalanceRow& row);
void to_json(Json& j, const SupplierBalanceRow& row);
void to_json(Json& j, const StatementLine& line);
void to_json(Json& j, const StatementCurrency& group);

}  // namespace tarvo::domain::finance
