/*
 * Answers date questions about travellers: today's local date, an age, and how close a passport is
 * to expiry. Ages are computed from the numeric parts of the text, while expiry compares the texts
 * themselves, which works because year, month and day stand in that order at fixed widths.
 */
#include "domain/travelers/dates.hpp"

#include "domain/reports/dates.hpp"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace tarvo::domain::travelers {

namespace {

struct Parts {
  int year = 0, month = 0, day = 0;
};

// Gives 0 when the text is too short or has no digits at that place, so malformed dates do not
// throw.
int number(std::string_view text, std::size_t from, std::size_t length) {
  int value = 0;
  if (from + length <= text.size()) std::from_chars(text.data() + from, text.data() + from + length, value);
  return value;
}

Parts parts(std::string_view date) { return {number(date, 0, 4), number(date, 5, 2), number(date, 8, 2)}; }

std::string format(int year, int month, int day) {
  char text[40];  // room for any int, so optimised builds see no truncation
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

}  // namespace

std::string today_iso() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return format(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int age_on(std::string_view birth_date, std::string_view on) {
  const auto birth = parts(birth_date);
  const auto day = parts(on);
  // Born 2000-06-15, the age on 2026-06-14 is 26 - 1 = 25, and 26 a day later. Someone born on 29
  // February turns a year older on 1 March in common years.
  const bool before_birthday = day.month < birth.month || (day.month == birth.month && day.day < birth.day);
  return day.year - birth.year - (before_birthday ? 1 : 0);
}

std::string passport_expiry_state(std::string_view expiry, std::string_view today) {
  // A passport that expires today is not yet expired; it counts as "soon".
  if (expiry < today) return "expired";
  return expiry < reports::add_months(today, 6) ? "soon" : "valid";
}

}  // namespace tarvo::domain::travelers
