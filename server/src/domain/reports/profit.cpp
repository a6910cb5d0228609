/*
 * Works out what each booking in a period earned and sums it by service, user or month. Vouchers
 * are first indexed by booking, then each booking in range becomes a row, the rows are sorted and
 * copied into the report, and groups and grand totals are summed from those rows. Active bookings
 * earn their agreed amounts, while cancelled ones earn what their vouchers left behind. The groups
 * point into the report's rows while they are being summed, so the rows have to be complete before
 * grouping starts.
 */
#include <algorithm>
#include <unordered_map>

#include "domain/reports/dates.hpp"
#include "domain/reports/reports.hpp"
#include "domain/reports/text.hpp"

namespace tarvo::domain::reports {

namespace {

using Vouchers = std::vector<const Voucher*>;

// The result points into the names map, not into id, so passing a plain string that becomes a
// temporary optional is fine. A missing id and an unknown id both give nullptr.
const std::string* name_in(const Names& names, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  auto found = names.find(*id);
  return found == names.end() ? nullptr : &found->second;
}

struct SignedAmounts {
  double amount = 0;
  double base = 0;
};

// Nets one party's vouchers, counting those in the plus direction as positive and the rest as
// negative. A traveler who paid 100 "in" and got 30 back "out" nets 70 with plus set to "in". The
// sums stay unrounded until the end, so rounding errors do not build up per voucher.
SignedAmounts signed_amounts(const Vouchers& vouchers, std::string_view party, std::string_view plus,
                             std::string_view currency, const RateLookup& rates) {
  double amount = 0;
  double base = 0;
  for (const auto* v : vouchers) {
    if (v->party_type != party) continue;
    amount += (v->direction == plus ? 1.0 : -1.0) * finance::amount_in(*v, currency, rates);
    // The base amount uses the voucher's own rate, not the rate table.
    base += voucher_base(*v, plus);
  }
  return {finance::round_money(amount, currency), round_base(base)};
}

ProfitRow profit_row(const ReportBooking& b, const Names& service_names, const Names& user_names,
                     const RateLookup& rates, const Vouchers& own) {
  ProfitRow row;
  row.booking_id = b.id;
  row.number = b.number;
  row.travel_date = b.travel_date;
  const auto* service = name_in(service_names, b.service_type_id);
  row.service_name = service ? *service : "خدمة";
  const auto* user = name_in(user_names, b.created_by);
  row.user_name = user ? *user : "غير معروف";
  row.status = b.status;
  row.sale_currency = b.sale_currency;
  row.cost_currency = b.cost_currency.value_or(b.sale_currency);
  if (b.status != "cancelled") {
    // The first ten characters of the timestamp are its date. Sale and cost convert at the rate of
    // the day the booking was created, not the travel day.
    const std::string day = b.created_at.substr(0, 10);
    row.sale = b.sale_amount;
    row.cost = b.cost_amount.value_or(0);
    row.sale_base = to_base_on(row.sale, row.sale_currency, day, rates);
    row.cost_base = to_base_on(row.cost, row.cost_currency, day, rates);
  } else {
    // A cancelled booking earns what the customer left after refunds minus what the supplier kept.
    const auto customer = signed_amounts(own, "traveler", "in", row.sale_currency, rates);
    // For the supplier "out" is positive: 80 paid and 50 returned leaves a cost of 30.
    const auto supplier = signed_amounts(own, "supplier", "out", row.cost_currency, rates);
    row.cancelled = true;
    row.sale = customer.amount;
    row.cost = supplier.amount;
    row.sale_base = customer.base;
    row.cost_base = supplier.base;
  }
  row.profit_base = round_base(row.sale_base - row.cost_base);
  return row;
}

// Adds up row amounts that are already rounded, so the totals agree with the rows shown. The
// margin comes from the rounded totals.
ProfitTotals totals_of(const std::vector<const ProfitRow*>& rows) {
  double sale = 0, cost = 0, profit = 0;
  for (const auto* row : rows) {
    sale += row->sale_base;
    cost += row->cost_base;
    profit += row->profit_base;
  }
  ProfitTotals totals;
  totals.bookings = static_cast<long long>(rows.size());
  totals.sale_base = round_base(sale);
  totals.cost_base = round_base(cost);
  totals.profit_base = round_base(profit);
  totals.margin_pct = margin_pct(totals.profit_base, totals.sale_base);
  return totals;
}

}  // namespace

ProfitReport profit_report(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                           const std::vector<DatedRate>& rates, const Names& service_names,
                           const Names& user_names, const std::string& from, const std::string& to,
                           const std::string& group_by) {
  const RateLookup lookup(rates);
  // The keys are views and the lists hold pointers into vouchers, so nothing here may outlive that
  // vector.
  std::unordered_map<std::string_view, Vouchers> by_booking;
  for (const auto& v : vouchers)
    if (v.type != "transfer" && v.booking_id) by_booking[*v.booking_id].push_back(&v);
  // An empty list that lives on, so a booking without vouchers can be passed by reference like the
  // others.
  static const Vouchers none;

  struct Entry {
    const ReportBooking* booking;
    ProfitRow row;
  };
  std::vector<Entry> entries;
  for (const auto& b : bookings) {
    // The period goes by travel date, with both ends included.
    if (b.travel_date < from || b.travel_date > to) continue;
    auto found = by_booking.find(b.id);
    entries.push_back({&b, profit_row(b, service_names, user_names, lookup,
                                      found == by_booking.end() ? none : found->second)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    if (x.row.travel_date != y.row.travel_date) return x.row.travel_date < y.row.travel_date;
    // Bookings of the same day go by number, a missing one comparing as empty text; full ties keep
    // their input order.
    return compare_text(x.row.number.value_or(""), y.row.number.value_or("")) < 0;
  });

  ProfitReport report;
  report.from = from;
  report.to = to;
  report.group_by = group_by;
  for (auto& e : entries) report.rows.push_back(e.row);

  std::vector<std::pair<ProfitGroup, std::vector<const ProfitRow*>>> grouped;
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& b = *entries[i].booking;
    // Taking this address is valid because report.rows no longer grows; another push_back could
    // move the rows and leave the groups with dangling pointers.
    const auto& row = report.rows[i];
    std::string key, label;
    if (group_by == "service") {
      key = b.service_type_id;
      label = row.service_name;
    } else if (group_by == "user") {
      // Bookings with no creator and those whose creator is not in user_names share the one group
      // "-". Unknown services, in contrast, stay apart by id under the same label.
      key = name_in(user_names, b.created_by) ? *b.created_by : "-";
      label = row.user_name;
    } else {
      key = month_of(row.travel_date);
      label = key;
    }
    auto [it, added] = index.try_emplace(key, grouped.size());
    if (added) grouped.push_back({ProfitGroup{key, label, {}}, {}});
    grouped[it->second].second.push_back(&row);
  }
  for (auto& [group, rows] : grouped) {
    group.totals = totals_of(rows);
    report.groups.push_back(std::move(group));
  }
  if (group_by == "month") {
    std::stable_sort(report.groups.begin(), report.groups.end(),
                     [](const ProfitGroup& a, const ProfitGroup& b) { return a.key < b.key; });
  } else {
    std::stable_sort(report.groups.begin(), report.groups.end(),
                     [](const ProfitGroup& a, const ProfitGroup& b) {
                       // Service and user groups run from the highest profit to the lowest, with
                       // the label deciding ties.
                       if (a.totals.profit_base != b.totals.profit_base)
                         return a.totals.profit_base > b.totals.profit_base;
                       return compare_text(a.label, b.label) < 0;
                     });
  }

  std::vector<const ProfitRow*> all;
  std::vector<std::string> currencies;
  for (const auto& row : report.rows) {
    all.push_back(&row);
    currencies.push_back(row.sale_currency);
    currencies.push_back(row.cost_currency);
  }
  report.totals = totals_of(all);
  report.missing_rates = missing_rates(currencies, rates);
  return report;
}

}  // namespace tarvo::domain::reports
