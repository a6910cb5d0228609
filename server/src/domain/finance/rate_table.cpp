#include "domain/finance/rate_table.hpp"

#include <algorithm>

#include "domain/finance/currencies.hpp"

namespace tarvo::domain::finance {

namespace {

constexpr std::uint32_t kNotADate = UINT32_MAX;

// "YYYY-MM-DD" as the number YYYYMMDD, whose order is the text's; kNotADate for any other text.
std::uint32_t date_number(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return kNotADate;
  std::uint32_t number = 0;
  for (const std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9}) {
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(date[at])) - '0';
    if (digit > 9) return kNotADate;
    number = number * 10 + digit;
  }
  return number;
}

}  // namespace

RateTable::RateTable(const std::vector<DatedRate>& rates) {
  for (const auto& row : rates) dates_.push_back(row.date);
  std::sort(dates_.begin(), dates_.end());
  dates_.erase(std::unique(dates_.begin(), dates_.end()), dates_.end());
  // Numbers compare like the texts only when every rate date has the form.
  for (const auto date : dates_) date_numbers_.push_back(date_number(date));
  if (std::find(date_numbers_.begin(), date_numbers_.end(), kNotADate) != date_numbers_.end())
    date_numbers_.clear();
  const auto epochs = dates_.size() + 1;

  // Per currency, the rate of each epoch's latest date that has one; the first row of a date wins, as in
  // rate_on's scan.
  std::vector<std::vector<const DatedRate*>> on_date;
  for (const auto& row : rates) {
    const auto code = currency(row.currency);
    if (code >= on_date.size()) on_date.resize(code + 1, std::vector<const DatedRate*>(epochs, nullptr));
    auto& slot = on_date[code][epoch(row.date)];
    if (slot == nullptr) slot = &row;
  }
  rates_.resize(on_date.size());
  for (std::size_t code = 0; code < on_date.size(); ++code) {
    std::optional<double> in_force;
    auto& row = rates_[code];
    row.resize(epochs);
    for (std::size_t e = 0; e < epochs; ++e) {
      if (on_date[code][e]) in_force = on_date[code][e]->rate_to_base;
      row[e] = in_force;
    }
    // Dates before the first known rate borrow the first later rate.
    const auto first = std::find_if(row.begin(), row.end(), [](const auto& r) { return r.has_value(); });
    if (first != row.end()) std::fill(row.begin(), first, *first);
  }
  const auto base = currency(kBaseCurrency);
  if (base >= rates_.size()) rates_.resize(base + 1);
  rates_[base].assign(epochs, 1.0);
}

std::uint32_t RateTable::currency(std::string_view code) {
  const auto number = codes_.intern(code, next_code_);
  if (number == next_code_) ++next_code_;
  return number;
}

std::uint32_t RateTable::epoch(std::string_view date) {
  const auto number = date_number(date);
  if (number != kNotADate && date_numbers_.size() == dates_.size()) {
    // Vouchers repeat a few hundred dates: their answers are remembered for this call.
    auto& known = known_epochs_[(number * 2654435761u) >> (32 - kKnownEpochsBits)];
    if (known.number != number)
      known = {number, static_cast<std::uint32_t>(
                           std::upper_bound(date_numbers_.begin(), date_numbers_.end(), number) -
                           date_numbers_.begin())};
    return known.epoch;
  }
  return static_cast<std::uint32_t>(std::upper_bound(dates_.begin(), dates_.end(), date) - dates_.begin());
}

std::optional<double> RateTable::rate(std::uint32_t currency, std::uint32_t epoch) const {
  if (currency >= rates_.size()) return std::nullopt;
  return rates_[currency][epoch];
}

}  // namespace tarvo::domain::finance
