#pragma once
// The built-in currency reference table (ui/shared/data/currencies.json) and its display labels.
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::domain::finance {

inline constexpr std::string_view kBaseCurrency = "USD";

struct CurrencyRow {
  std::string code;
  std::string name;
  std::string symbol;
  int decimals = 2;
  std::string country;
};

// The 152 rows in picker order.
const std::vector<CurrencyRow>& currencies();

// The row of code, or nullptr for a code outside the table.
const CurrencyRow* currency_by_code(std::string_view code);
bool is_currency_code(std::string_view code);

// Flag emoji of the row's country; empty for an unknown code.
std::string currency_flag(std::string_view code);
// Short label: the reference name, except USD "دولار" and SYP "ل.س"; the code itself when unknown.
std::string currency_short_label(std::string_view code);
std::string currency_label(std::string_view code);
std::string currency_option_label(std::string_view code);

}  // namespace tarvo::domain::finance
