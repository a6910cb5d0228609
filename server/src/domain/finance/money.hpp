#pragma once
// Money rules: rounding, dated rates and conversions. Results match the TypeScript rules bit for bit.
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvo::domain::finance {

struct DatedRate {
  std::string currency;
  std::string date;
  double rate_to_base = 1;
};

// What a conversion reads of a voucher.
struct RatedAmount {
  double amount = 0;
  std::string currency;
  double rate_to_base = 1;
  std::string date;
};

// JavaScript's Math.round: halves toward +infinity, and -0 for values in [-0.5, 0).
inline double round_half_up(double value) {
  if (!std::isfinite(value)) return value;
  double whole = std::floor(value);
  if (value - whole >= 0.5) whole += 1.0;
  if (whole == 0.0 && std::signbit(value)) return -0.0;
  return whole;
}

inline int currency_decimals(std::string_view code) { return code == "SYP" ? 0 : 2; }

// Inline: the reports round several times per booking.
inline double round_money(double value, std::string_view code) {
  // Added before scaling so that small values whose decimal half sits just below the binary half still round
  // up.
  constexpr double kEpsilon = 2.220446049250313e-16;
  const double factor = currency_decimals(code) == 0 ? 1.0 : 100.0;
  return round_half_up((value + kEpsilon) * factor) / factor;
}
double round_rate(double value);
double to_base(double amount, double rate_to_base);
double convert(double amount, double from_rate, double to_rate);

std::optional<double> rate_on(const std::vector<DatedRate>& rates, std::string_view code,
                              std::string_view date);

// rate_on for many lookups over one rate list (binary search per lookup, same answers).
class RateLookup {
 public:
  explicit RateLookup(const std::vector<DatedRate>& rates);
  std::optional<double> operator()(std::string_view code, std::string_view date) const;

 private:
  struct Series {
    std::vector<std::string> dates;
    std::vector<double> values;
  };
  // Looked up by view, without building a string per lookup.
  struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const { return std::hash<std::string_view>{}(code); }
  };
  std::unordered_map<std::string, Series, CodeHash, std::equal_to<>> series_;
};

double amount_in(const RatedAmount& voucher, std::string_view code, const std::vector<DatedRate>& rates);

struct TransferRates {
  double from_rate = 1;
  double to_rate = 1;
};

std::optional<TransferRates> transfer_rates(double amount, std::string_view from_code,
                                            std::optional<double> rate_to_base, double to_amount,
                                            std::string_view to_code);

}  // namespace tarvo::domain::finance
