/*
 * Converts amounts between currencies through the base currency and finds the rate in force on a
 * date. A rate says how many units of a currency make one base unit, so dividing by it leads to
 * the base and multiplying leads away. rate_on scans the list for a single question, RateLookup
 * sorts it once for many, and both must give the same answer.
 */
#include "domain/finance/money.hpp"

#include <algorithm>
#include <cmath>

#include "domain/finance/currencies.hpp"

namespace tarvo::domain::finance {

// Keeps six decimals: 0.12345678 becomes 123456.78, then 123457, then 0.123457.
double round_rate(double value) { return round_half_up(value * 1e6) / 1e6; }

double to_base(double amount, double rate_to_base) { return amount / rate_to_base; }

// 100 at rate 4 is 25 in base, and 50 at rate 2. Another order of operations could change the last
// bits.
double convert(double amount, double from_rate, double to_rate) { return amount / from_rate * to_rate; }

// Takes the latest rate on or before the date, else the earliest later one. With rates on the 10th
// and 20th, the 15th and the 5th both get the 10th's. Dates compare as text, so they need one
// sortable form.
std::optional<double> rate_on(const std::vector<DatedRate>& rates, std::string_view code,
                              std::string_view date) {
  if (code == kBaseCurrency) return 1.0;
  const DatedRate* before = nullptr;
  const DatedRate* after = nullptr;
  for (const auto& row : rates) {
    if (row.currency != code) continue;
    if (row.date <= date) {
      // Strict comparison: of two rows with the same date the first in the list wins.
      if (before == nullptr || row.date > before->date) before = &row;
    } else if (after == nullptr || row.date < after->date) {
      after = &row;
    }
  }
  if (before != nullptr) return before->rate_to_base;
  if (after != nullptr) return after->rate_to_base;
  return std::nullopt;
}

RateLookup::RateLookup(const std::vector<DatedRate>& rates) {
  std::unordered_map<std::string, std::vector<const DatedRate*>> grouped;
  for (const auto& row : rates) grouped[row.currency].push_back(&row);
  for (auto& [code, rows] : grouped) {
    // Must be stable, so that rows of one date keep their list order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DatedRate* a, const DatedRate* b) { return a->date < b->date; });
    Series& series = series_[code];
    for (const auto* row : rows) {
      // The first row of each date is the one rate_on's scan keeps.
      if (!series.dates.empty() && series.dates.back() == row->date) continue;
      series.dates.push_back(row->date);
      series.values.push_back(row->rate_to_base);
    }
  }
}

std::optional<double> RateLookup::operator()(std::string_view code, std::string_view date) const {
  if (code == kBaseCurrency) return 1.0;
  auto found = series_.find(code);
  if (found == series_.end()) return std::nullopt;
  const auto& dates = found->second.dates;
  const auto not_after = std::upper_bound(dates.begin(), dates.end(), date,
                                          [](std::string_view d, const std::string& x) { return d < x; });
  // With two dates, a day between them gives 1 - 1 = 0 and a day after both 2 - 1 = 1. A series
  // has at least one row, so index 0 exists.
  const auto index = not_after == dates.begin() ? 0 : (not_after - dates.begin()) - 1;
  return found->second.values[static_cast<std::size_t>(index)];
}

double amount_in(const RatedAmount& voucher, std::string_view code, const std::vector<DatedRate>& rates) {
  if (voucher.currency == code) return voucher.amount;
  return convert(voucher.amount, voucher.rate_to_base, rate_on(rates, code, voucher.date).value_or(1.0));
}

std::optional<TransferRates> transfer_rates(double amount, std::string_view from_code,
                                            std::optional<double> rate_to_base, double to_amount,
                                            std::string_view to_code) {
  const bool from_base = from_code == kBaseCurrency;
  const bool to_base_currency = to_code == kBaseCurrency;
  if (from_base && to_base_currency) return TransferRates{1, 1};
  if (from_base) return TransferRates{1, round_rate(to_amount / amount)};
  if (to_base_currency) return TransferRates{round_rate(amount / to_amount), 1};
  // With no base currency on either side the amounts fix only the ratio of the two rates, so one
  // rate has to be given.
  if (!rate_to_base) return std::nullopt;
  // 100 at rate 4 is 25 in base; if 50 arrive, the other rate is 50 / 25 = 2.
  return TransferRates{*rate_to_base, round_rate(to_amount / to_base(amount, *rate_to_base))};
}

}  // namespace tarvo::domain::finance
