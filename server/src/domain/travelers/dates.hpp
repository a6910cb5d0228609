#pragma once
// Calendar dates as YYYY-MM-DD text, compared as text and computed from their parts (no time zones).
#include <string>
#include <string_view>

namespace tarvo::domain::travelers {

// The local calendar date of this machine.
std::string today_iso();

// Completed years on `on`.
int age_on(std::string_view birth_date, std::string_view on);

// "expired" before today, "soon" before today plus six calendar months, else "valid".
std::string passport_expiry_state(std::string_view expiry, std::string_view today);

}  // namespace tarvo::domain::travelers
