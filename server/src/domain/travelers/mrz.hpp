#pragma once
// The illustrative machine-readable passport strip built from a traveller's record.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::domain::travelers {

// Approximate Latin form of a name: A–Z words joined with "<".
std::string to_mrz_latin(std::string_view name);

// ICAO 9303 check digit: weights 7, 3, 1; digits by value, A–Z as 10–35, anything else 0.
char mrz_check_digit(std::string_view text);

struct MrzSource {
  std::string full_name;
  std::string nationality;
  std::string passport_no;
  std::string birth_date;
  std::string passport_expiry;
  std::optional<std::string> national_id;
};

// The two 44-character lines.
std::array<std::string, 2> mrz_lines(const MrzSource& record);

}  // namespace tarvo::domain::travelers
