#pragma once
// Dated rates resolved once per call for rules that convert many vouchers: currency codes and dates become
// small numbers, so that the rate in force for a currency on a date is one table read. Same answers as
// rate_on.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "domain/finance/id_index.hpp"
#include "domain/finance/money.hpp"

namespace tarvo::domain::finance {

class RateTable {
 public:
  // The rate rows must outlive the table.
  explicit RateTable(const std::vector<DatedRate>& rates);

  // A number for the code, the same for equal codes.
  std::uint32_t currency(std::string_view code);
  // A number for the date: how many distinct rate dates are on or before it.
  std::uint32_t epoch(std::string_view date);
  // The rate of a currency on any date of an epoch, as rate_on answers it.
  std::optional<double> rate(std::uint32_t currency, std::uint32_t epoch) const;

 private:
  IdIndex codes_;
  std::uint32_t next_code_ = 0;
  std::vector<std::string_view> dates_;  // distinct, ascending
  // The same as numbers, searched faster; empty when a date lacks the YYYY-MM-DD form.
  std::vector<std::uint32_t> date_numbers_;
  struct KnownEpoch {
    std::uint32_t number = UINT32_MAX;  // a date as YYYYMMDD
    std::uint32_t epoch = 0;
  };
  static constexpr unsigned kKnownEpochsBits = 10;
  std::array<KnownEpoch, 1u << kKnownEpochsBits> known_epochs_{};
  // rates_[currency][epoch] for the currencies that have rates, the base currency among them.
  std::vector<std::vector<std::optional<double>>> rates_;
};

}  // namespace tarvo::domain::finance
