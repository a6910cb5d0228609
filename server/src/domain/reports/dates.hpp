#pragma once
// Calendar arithmetic on YYYY-MM-DD text, proleptic Gregorian, no time zones.
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::domain::reports {

std::string add_days(std::string_view date, long long n);
std::string add_months(std::string_view date, long long n);
long long days_between(std::string_view a, std::string_view b);
// Days since 1970-01-01: days_between(a, b) is day_number(b) - day_number(a).
long long day_number(std::string_view date);
std::string month_of(std::string_view date);

struct Period {
  std::string from;
  std::string to;
};

Period month_range(std::string_view month);
Period period_or_month(std::string_view today, const std::optional<std::string>& from,
                       const std::optional<std::string>& to);

}  // namespace tarvo::domain::reports
