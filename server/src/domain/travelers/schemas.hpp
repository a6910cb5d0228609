#pragma once
// Rule sets of travellers, with the interface's messages. `today` (YYYY-MM-DD) fixes the day of the age,
// issue-date and expiry rules.
#include <string_view>

#include "domain/validation/rules.hpp"

namespace tarvo::domain::travelers {

using validation::Json;
using validation::Result;

// 09 and 8 digits, +9639 and 8 digits, or "+" and 10 to 14 digits not beginning with 963.
bool is_traveler_mobile(std::string_view text);

Result validate_traveler_input(const Json& input, std::string_view today);
Result validate_update_traveler_input(const Json& input, std::string_view today);
Result validate_merge_traveler_input(const Json& input);
Result validate_traveler_query(const Json& input);

}  // namespace tarvo::domain::travelers
