/*
 * Loads the currency table once, on first use, into a function-local static list, then indexes
 * that list by code for the label functions. The index holds pointers into the list, which stay
 * valid because the list is handed out as const and does not grow after it is built. A code
 * outside the table comes back unchanged as its own label, so callers can pass one without
 * checking it first.
 */
#include "domain/finance/currencies.hpp"

#include <map>

#include "domain/data/tables.hpp"

namespace tarvo::domain::finance {

const std::vector<CurrencyRow>& currencies() {
  static const std::vector<CurrencyRow> rows = [] {
    std::vector<CurrencyRow> out;
    for (const auto& row : data::table("currencies")) {
      out.push_back({row.at("code").get<std::string>(), row.at("name").get<std::string>(),
                     row.at("symbol").get<std::string>(), row.at("decimals").get<int>(),
                     row.at("country").get<std::string>()});
    }
    return out;
  }();
  return rows;
}

const CurrencyRow* currency_by_code(std::string_view code) {
  static const std::map<std::string, const CurrencyRow*, std::less<>> index = [] {
    std::map<std::string, const CurrencyRow*, std::less<>> out;
    // emplace leaves an existing key alone, so the first row wins if a code occurs twice.
    for (const auto& row : currencies()) out.emplace(row.code, &row);
    return out;
  }();
  auto found = index.find(code);
  return found == index.end() ? nullptr : found->second;
}

bool is_currency_code(std::string_view code) { return currency_by_code(code) != nullptr; }

namespace {

// Writes the four-byte form whatever the value, so cp must lie between U+10000 and U+10FFFF.
void append_utf8(std::string& out, char32_t cp) {
  out += static_cast<char>(0xF0 | (cp >> 18));
  out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

std::string currency_flag(std::string_view code) {
  const auto* row = currency_by_code(code);
  if (row == nullptr) return {};
  std::string flag;
  // Maps A to Z onto the regional indicator symbols; a pair of them displays as a flag. For 'U',
  // 20 past 'A', this gives U+1F1FA. The country must therefore be in capital letters.
  for (char letter : row->country) append_utf8(flag, U'\U0001F1E6' + static_cast<char32_t>(letter - 'A'));
  return flag;
}

std::string currency_short_label(std::string_view code) {
  if (code == "USD") return "دولار";
  if (code == "SYP") return "ل.س";
  const auto* row = currency_by_code(code);
  return row == nullptr ? std::string(code) : row->name;
}

std::string currency_label(std::string_view code) {
  if (!is_currency_code(code)) return std::string(code);
  return currency_flag(code) + " " + currency_short_label(code);
}

std::string currency_option_label(std::string_view code) {
  const auto* row = currency_by_code(code);
  if (row == nullptr) return std::string(code);
  return currency_flag(code) + " " + row->name + " (" + row->code + ")";
}

}  // namespace tarvo::domain::finance
