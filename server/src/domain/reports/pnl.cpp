/*
 * Builds one month's profit and loss by running the profit report over the month's date range and
 * setting the expense vouchers of the same range against it. Expenses are gathered by party name,
 * rounded into lines and sorted by size, and the net is taken from the rounded figures.
 */
#include <algorithm>
#include <unordered_map>

#include "domain/reports/dates.hpp"
#include "domain/reports/reports.hpp"
#include "domain/validation/text.hpp"

namespace tarvo::domain::reports {

Pnl profit_and_loss(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                    const std::vector<DatedRate>& rates, const Names& service_names, const Names& user_names,
                    const std::string& month) {
  const auto range = month_range(month);
  const auto profit =
      profit_report(bookings, vouchers, rates, service_names, user_names, range.from, range.to, "month");

  struct Group {
    std::string name;
    long long vouchers = 0;
    double amount = 0;
  };
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> index;
  for (const auto& v : vouchers) {
    // Dates compare as text, so they must share one fixed-width form such as YYYY-MM-DD; both ends
    // of the range count.
    if (v.type != "expense" || v.date < range.from || v.date > range.to) continue;
    std::string name = text::trim(v.party_name.value_or(""));
    if (name.empty()) name = "مصاريف أخرى";
    auto [it, added] = index.try_emplace(name, groups.size());
    if (added) groups.push_back({name, 0, 0});
    auto& group = groups[it->second];
    // A reversed expense and its reversal cancel out in the amount and are not counted.
    if (!v.reversed_by && !v.reverses_id) group.vouchers += 1;
    // With "out" as the positive direction, 300 paid out and 300 reversed "in" at the same rate
    // add up to 0.
    group.amount += voucher_base(v, "out");
  }

  Pnl pnl;
  pnl.month = month;
  pnl.from = range.from;
  pnl.to = range.to;
  pnl.bookings = profit.totals;
  for (const auto& g : groups) {
    // A party whose vouchers cancel out rounds to 0 and gets no line.
    const double amount = round_base(g.amount);
    if (amount != 0) pnl.expenses.push_back({g.name, g.vouchers, amount});
  }
  std::stable_sort(pnl.expenses.begin(), pnl.expenses.end(),
                   [](const ExpenseLine& a, const ExpenseLine& b) { return a.amount_base > b.amount_base; });
  double sum = 0;
  for (const auto& line : pnl.expenses) sum += line.amount_base;
  pnl.expenses_base = round_base(sum);
  pnl.net_base = round_base(profit.totals.profit_base - pnl.expenses_base);
  // Covers the booking currencies alone, since expense vouchers convert with their own
  // rate_to_base.
  pnl.missing_rates = profit.missing_rates;
  return pnl;
}

}  // namespace tarvo::domain::reports
