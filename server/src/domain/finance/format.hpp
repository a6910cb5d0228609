#pragma once
#include <string>
#include <string_view>

namespace tarvo::domain::finance {

// en-US digits with comma grouping, at most max_fraction_digits decimals, trailing zeros dropped; rounds half
// away from zero on the shortest round-trip decimal form of value (as number formatting does).
std::string format_decimal(double value, int max_fraction_digits);

// format_decimal with the reference row's decimals (2 for an unknown code).
std::string format_amount(double amount, std::string_view code);

}  // namespace tarvo::domain::finance
