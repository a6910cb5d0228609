/*
 * Holds the small calculations the reports share: converting to base currency, finding currencies
 * without rates, margins and ageing. They keep no state, and they settle the edge cases in one
 * place so that the reports agree.
 */
#include <algorithm>
#include <set>
#include <unordered_set>

#include "domain/finance/currencies.hpp"
#include "domain/reports/reports.hpp"

namespace tarvo::domain::reports {

double round_base(double x) { return finance::round_money(x, finance::kBaseCurrency); }

double voucher_base(const Voucher& v, std::string_view dir) {
  // 650000 at a rate of 13000 gives 50 when the direction matches dir, and -50 when it does not.
  return (v.direction == dir ? 1.0 : -1.0) * v.amount / v.rate_to_base;
}

std::vector<const Voucher*> without_transfers(const std::vector<Voucher>& vouchers) {
  std::vector<const Voucher*> out;
  out.reserve(vouchers.size());
  for (const auto& v : vouchers)
    if (v.type != "transfer") out.push_back(&v);
  return out;
}

double to_base_on(double amount, std::string_view currency, std::string_view date, const RateLookup& rates) {
  // Without a rate the amount passes through one to one, so 500 stays 500 instead of dropping out.
  return round_base(amount / rates(currency, date).value_or(1.0));
}

std::vector<std::string> missing_rates(const std::vector<std::string>& currencies,
                                       const std::vector<DatedRate>& rates) {
  std::unordered_set<std::string_view> known;
  for (const auto& r : rates) known.insert(r.currency);
  std::set<std::string> missing;
  for (const auto& c : currencies)
    if (c != finance::kBaseCurrency && !known.contains(c)) missing.insert(c);
  return {missing.begin(), missing.end()};
}

std::optional<double> margin_pct(double profit, double sale) {
  if (sale == 0) return std::nullopt;
  // Scaling by 1000 and dividing by 10 keeps one decimal: 30 on 90 gives 333.3, then 333, then
  // 33.3.
  return finance::round_half_up(profit / sale * 1000) / 10;
}

std::size_t aging_bucket(long long days) {
  // Upper limits are inclusive, so day 30 is bucket 0 and day 31 is bucket 1; negative days also
  // land in bucket 0.
  if (days <= 30) return 0;
  if (days <= 60) return 1;
  if (days <= 90) return 2;
  return 3;
}

finance::BalanceBooking as_balance_booking(const ReportBooking& b) {
  // Filled by position, so the order must follow the fields of BalanceBooking.
  return {b.id,          b.sale_currency, b.sale_amount,  b.cost_currency.value_or(b.sale_currency),
          b.cost_amount, b.supplier_id,   b.traveler_ids, b.status,
          b.travel_date};
}

}  // namespace tarvo::domain::reports
