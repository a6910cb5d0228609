/*
 * Builds the cash movement report: opening, in, out and closing for each cashbox, the same per
 * currency, and a line per voucher with a running balance. One pass over the vouchers sums each
 * shown cashbox. The rounded openings then start the running balances, which the sorted vouchers
 * of the period move forward. Dates compare as text, so they must all be in YYYY-MM-DD form.
 */
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "domain/reports/reports.hpp"

namespace tarvo::domain::reports {

namespace {

// Returns pointers into cashboxes, which must outlive them. A requested cashbox is shown even when
// inactive, and an unknown id gives an empty list and so an empty report.
std::vector<const ReportCashbox*> shown_cashboxes(const std::vector<ReportCashbox>& cashboxes,
                                                  const std::vector<Voucher>& vouchers, const std::string& to,
                                                  const std::optional<std::string>& cashbox_id) {
  std::vector<const ReportCashbox*> shown;
  if (cashbox_id) {
    for (const auto& c : cashboxes)
      if (c.id == *cashbox_id) shown.push_back(&c);
    return shown;
  }
  // An inactive cashbox still appears if it has a voucher up to the end date; otherwise its money
  // would drop out of the currency totals.
  std::unordered_set<std::string_view> with_history;
  for (const auto& v : vouchers)
    if (v.date <= to) with_history.insert(v.cashbox_id);
  for (const auto& c : cashboxes)
    if (c.is_active || with_history.contains(c.id)) shown.push_back(&c);
  return shown;
}

}  // namespace

CashMovement cash_movement(const std::vector<ReportCashbox>& cashboxes, const std::vector<Voucher>& vouchers,
                           const std::string& from, const std::string& to,
                           const std::optional<std::string>& cashbox_id) {
  using finance::round_money;
  const auto shown = shown_cashboxes(cashboxes, vouchers, to, cashbox_id);
  struct Sums {
    double opening = 0, in = 0, out = 0;
  };
  std::unordered_map<std::string_view, Sums> sums;
  std::unordered_map<std::string_view, const ReportCashbox*> by_id;
  for (const auto* c : shown) {
    sums.try_emplace(c->id);
    by_id.try_emplace(c->id, c);
  }
  for (const auto& v : vouchers) {
    auto found = sums.find(v.cashbox_id);
    if (found == sums.end() || v.date > to) continue;
    // Everything before the period folds into the opening amount. With 100 in before it, then 50
    // in and 30 out during it, opening is 100 and closing 120.
    if (v.date < from) {
      found->second.opening += finance::signed_amount(v);
    } else if (v.direction == "in") {
      found->second.in += v.amount;
    } else {
      found->second.out += v.amount;
    }
  }

  CashMovement movement;
  movement.from = from;
  movement.to = to;
  movement.cashbox_id = cashbox_id;
  std::unordered_map<std::string_view, double> running;
  for (const auto* c : shown) {
    const auto& s = sums.at(c->id);
    CashTotals t{c->currency, round_money(s.opening, c->currency), round_money(s.in, c->currency),
                 round_money(s.out, c->currency), 0};
    // Closing is worked out from the rounded figures, so the printed row adds up.
    t.closing = round_money(t.opening + t.total_in - t.total_out, c->currency);
    movement.cashboxes.push_back({c->id, c->name, t});
    running.insert_or_assign(c->id, t.opening);
  }

  for (const auto& box : movement.cashboxes) {
    const auto& t = box.totals;
    // Totals add the rounded cashbox figures, and currencies appear in the order in which the
    // cashboxes first bring them up.
    auto total = std::find_if(movement.currencies.begin(), movement.currencies.end(),
                              [&](const CashTotals& x) { return x.currency == t.currency; });
    if (total == movement.currencies.end()) {
      total = movement.currencies.insert(movement.currencies.end(), CashTotals{t.currency, 0, 0, 0, 0});
    }
    total->opening = round_money(total->opening + t.opening, t.currency);
    total->total_in = round_money(total->total_in + t.total_in, t.currency);
    total->total_out = round_money(total->total_out + t.total_out, t.currency);
    total->closing = round_money(total->closing + t.closing, t.currency);
  }

  std::vector<const Voucher*> in_period;
  for (const auto& v : vouchers)
    if (by_id.contains(v.cashbox_id) && v.date >= from && v.date <= to) in_period.push_back(&v);
  // The running balance depends on this order: by date, then by creation time, with full ties left
  // in list order.
  std::stable_sort(in_period.begin(), in_period.end(), [](const Voucher* a, const Voucher* b) {
    if (a->date != b->date) return a->date < b->date;
    return a->created_at < b->created_at;
  });
  for (const auto* v : in_period) {
    const auto* box = by_id.at(v->cashbox_id);
    double& balance = running.at(box->id);
    // Each line shows the balance after its own voucher: from an opening of 100, 50 in gives 150
    // and then 30 out gives 120.
    balance = round_money(balance + finance::signed_amount(*v), box->currency);
    movement.lines.push_back({v->id, v->date, finance::voucher_number(*v), v->type, box->id, box->name,
                              v->party_name, v->note, box->currency, v->direction == "in" ? v->amount : 0,
                              v->direction == "out" ? v->amount : 0, balance});
  }
  return movement;
}

}  // namespace tarvo::domain::reports
