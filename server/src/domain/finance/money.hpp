#pragma once
// Money rules: rounding, dated rates and conversions. Results match the TypeScript rules bit for bit.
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
double round_half_up(double value);

int currency_decimals(std::string_view code);
double round_money(double value, std::string_view code);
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
  std::unordered_map<std::string, Series> series_;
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
