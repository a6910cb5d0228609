/*
 * Formats a number as text for reports, rounding with snprintf and then inserting the commas by
 * hand.
 */
#include <cmath>
#include <cstdio>

#include "export/document.hpp"

namespace tarvo::exports {

std::string formatNumber(double value, int decimals) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, std::fabs(value));
  std::string plain = digits;
  const auto point = plain.find('.');
  const std::string whole = plain.substr(0, point);
  std::string out;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: "1234567" gets one before 2 and
    // one before 5, giving "1,234,567".
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  if (point != std::string::npos) out += plain.substr(point);
  // A value that rounds to zero prints without a sign.
  const bool zero = out.find_first_not_of("0.,") == std::string::npos;
  return value < 0 && !zero ? "-" + out : out;
}

}  // namespace tarvo::exports
