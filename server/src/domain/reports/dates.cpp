/*
 * Does calendar arithmetic by turning YYYY-MM-DD text into a day count and back, so adding days or
 * taking a difference is plain integer work. Month steps work on a count of months instead and cut
 * the day to fit the target month. The period helpers build on both.
 */
#include "domain/reports/dates.hpp"

#include <algorithm>

namespace tarvo::domain::reports {

namespace {

struct Civil {
  long long year = 0, month = 0, day = 0;
};

// The leading digits after an optional minus sign, 0 without digits: what from_chars gives on these short
// fields, without its cost in the reports' loops.
long long number(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  long long value = 0;
  for (const char c : text.substr(negative ? 1 : 0)) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// Reads fixed positions and does not check the separators or the ranges. Text shorter than 8
// characters makes substr throw std::out_of_range, so an empty date fails here.
Civil parse(std::string_view date) {
  return {number(date.substr(0, 4)), number(date.substr(5, 2)), number(date.substr(8, 2))};
}

std::string padded(long long value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string format(long long year, long long month, long long day) {
  return padded(year, 4) + "-" + padded(month, 2) + "-" + padded(day, 2);
}

// C++ division rounds toward zero, but years and days before the start of an era need rounding
// down: -1 / 400 is 0, while this gives -1.
long long floor_div(long long a, long long b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01.
long long day_number(const Civil& c) {
  // The year is counted from March, which puts the leap day last, so January and February belong
  // to the year before.
  const long long y = c.month <= 2 ? c.year - 1 : c.year;
  const long long era = floor_div(y, 400);
  const long long year_of_era = y - era * 400;
  const long long day_of_year = floor_div(153 * (c.month + (c.month > 2 ? -3 : 9)) + 2, 5) + c.day - 1;
  const long long day_of_era =
      year_of_era * 365 + floor_div(year_of_era, 4) - floor_div(year_of_era, 100) + day_of_year;
  // An era of 400 years has 146097 days, and 719468 shifts day 0 to 1970-01-01. That date gives
  // era 4, year 369 and day 306 of the year, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

std::string from_day_number(long long days) {
  const long long z = days + 719468;
  const long long era = floor_div(z, 146097);
  const long long day_of_era = z - era * 146097;
  // Takes out the leap days passed so far in the era, so that dividing by 365 gives the right year
  // up to its last day.
  const long long year_of_era = floor_div(
      day_of_era - floor_div(day_of_era, 1460) + floor_div(day_of_era, 36524) - floor_div(day_of_era, 146096),
      365);
  const long long day_of_year =
      day_of_era - (365 * year_of_era + floor_div(year_of_era, 4) - floor_div(year_of_era, 100));
  const long long mp = floor_div(5 * day_of_year + 2, 153);
  const long long day = day_of_year - floor_div(153 * mp + 2, 5) + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  return format(year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day);
}

long long days_in_month(long long year, long long month) {
  if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

}  // namespace

std::string add_days(std::string_view date, long long n) {
  return from_day_number(day_number(parse(date)) + n);
}

std::string add_months(std::string_view date, long long n) {
  const Civil c = parse(date);
  // Counts months from year 0, so a step carries over year ends in both directions.
  const long long index = c.year * 12 + (c.month - 1) + n;
  const long long year = floor_div(index, 12);
  const long long month = index - year * 12 + 1;
  // 2024-01-31 plus one month gives 2024-02-29, as day 31 is cut to the length of February.
  return format(year, month, std::min(c.day, days_in_month(year, month)));
}

long long days_between(std::string_view a, std::string_view b) { return day_number(b) - day_number(a); }

long long day_number(std::string_view date) { return day_number(parse(date)); }

std::string month_of(std::string_view date) { return std::string(date.substr(0, 7)); }

Period month_range(std::string_view month) {
  std::string from = std::string(month) + "-01";
  // The last day is the day before the first of the next month, so leap years need no case here.
  std::string to = add_days(add_months(from, 1), -1);
  return {std::move(from), std::move(to)};
}

Period period_or_month(std::string_view today, const std::optional<std::string>& from,
                       const std::optional<std::string>& to) {
  const Period month = month_range(month_of(today));
  Period out;
  // A missing end comes from today's month, unless the given end lies beyond that month. With
  // today 2024-05-10, only to = 2024-03-20 gives from = 2024-03-01, and only from = 2024-07-15
  // gives to = 2024-07-31. When both are given they are kept as they are, even in reverse order.
  out.from = from ? *from : (to && *to < month.from ? month_of(*to) + "-01" : month.from);
  out.to = to ? *to : (from && *from > month.to ? month_range(month_of(*from)).to : month.to);
  return out;
}

}  // namespace tarvo::domain::reports
