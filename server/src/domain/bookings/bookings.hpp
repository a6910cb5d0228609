#pragma once
// Booking and service-type rule sets with the interface's messages, and the derived money values.
// The built-in service types are the data table "service-types".
#include <optional>
#include <string_view>

#include "domain/validation/rules.hpp"

namespace tarvo::domain::bookings {

using validation::Json;
using validation::Result;

// At most two decimals: the value survives rounding to the hundredth.
bool has_two_decimals(double value);

Result validate_booking_input(const Json& input);
Result validate_update_booking_input(const Json& input);
Result validate_booking_query(const Json& input);
Result validate_change_status_input(const Json& input);
Result validate_cancel_booking_input(const Json& input);
Result validate_service_type_input(const Json& input);
Result validate_update_service_type_input(const Json& input);

// [{key, name, defaultCurrency, requiredDocs}] in their order.
const Json& default_service_types();

// Sale less cost to the hundredth, or nothing without a cost or with two currencies.
std::optional<double> expected_profit(double sale_amount, std::string_view sale_currency,
                                      std::optional<double> cost_amount, std::string_view cost_currency);
// max(0, sale − paid) to the hundredth.
double remaining_to_pay(double sale_amount, double paid);

}  // namespace tarvo::domain::bookings
