#include "domain/finance/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "domain/finance/currencies.hpp"

namespace tarvo::domain::finance {

namespace {

struct Digits {
  std::string digits;  // significant digits, no leading zero
  int point = 0;       // digits before the decimal point (may be negative or exceed the digit count)
};

Digits shortest_digits(double value) {
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific).ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const auto e = text.find('e');
  Digits out;
  for (char c : text.substr(0, e))
    if (c != '.') out.digits += c;
  out.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
  return out;
}

// Adds one to a string of decimal digits, growing it on a carry out of the first digit.
void increment(std::string& number) {
  for (auto it = number.rbegin(); it != number.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  number.insert(number.begin(), '1');
}

std::string group_thousands(const std::string& integer) {
  std::string out;
  const auto n = integer.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += integer[i];
  }
  return out;
}

}  // namespace

std::string format_decimal(double value, int max_fraction_digits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-∞" : "∞";
  if (value == 0) return "0";
  const auto [digits, point] = shortest_digits(value);
  // units: |value| in steps of 10^-max_fraction_digits, truncated, then rounded on the first dropped digit.
  const int keep = point + max_fraction_digits;
  if (keep < 0) return "0";
  const auto kept = static_cast<std::size_t>(keep);
  std::string units = digits.substr(0, kept);
  units.resize(kept, '0');
  if (kept < digits.size() && digits[kept] >= '5') increment(units);
  const auto first = units.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  units.erase(0, first);
  const auto fraction_digits = static_cast<std::size_t>(max_fraction_digits);
  if (units.size() < fraction_digits + 1) units.insert(0, fraction_digits + 1 - units.size(), '0');
  const std::string integer = units.substr(0, units.size() - fraction_digits);
  std::string fraction = units.substr(units.size() - fraction_digits);
  fraction.erase(fraction.find_last_not_of('0') + 1);
  std::string out = value < 0 ? "-" : "";
  out += group_thousands(integer);
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

std::string format_amount(double amount, std::string_view code) {
  const auto* row = currency_by_code(code);
  return format_decimal(amount, row == nullptr ? 2 : row->decimals);
}

}  // namespace tarvo::domain::finance
