#include <algorithm>
#include <unordered_map>

#include "domain/reports/dates.hpp"
#include "domain/reports/reports.hpp"
#include "domain/reports/text.hpp"

namespace tarvo::domain::reports {

namespace {

std::vector<finance::BalanceBooking> balance_bookings(const std::vector<ReportBooking>& bookings) {
  std::vector<finance::BalanceBooking> out;
  out.reserve(bookings.size());
  for (const auto& b : bookings) out.push_back(as_balance_booking(b));
  return out;
}

template <typename Row>
void sort_by_remaining_base(std::vector<Row>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.remaining_base != b.remaining_base) return a.remaining_base > b.remaining_base;
    return compare_text(a.name, b.name) < 0;
  });
}

template <typename Row>
double sum_base(const std::vector<Row>& rows) {
  double total = 0;
  for (const auto& row : rows) total += row.remaining_base;
  return round_base(total);
}

template <typename Row>
std::vector<std::string> currencies_of(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.currency);
  return out;
}

}  // namespace

Receivables receivables(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                        const std::vector<DatedRate>& rates, const std::string& as_of,
                        const std::unordered_map<std::string, ReportTraveler>& travelers) {
  using finance::round_money;
  const RateLookup lookup(rates);
  std::unordered_map<std::string_view, const ReportBooking*> by_id;
  by_id.reserve(bookings.size());
  for (const auto& b : bookings) by_id.emplace(b.id, &b);
  const auto balances =
      finance::customer_balances(balance_bookings(bookings), without_transfers(vouchers), rates);

  Receivables out;
  out.as_of = as_of;
  std::unordered_map<std::string, std::size_t> index;  // who and currency, joined
  for (const auto& balance : balances) {
    auto booking = by_id.find(balance.booking_id);
    if (!balance.sale || !balance.remaining || !(*balance.remaining > 0) || booking == by_id.end()) continue;
    const auto& currency = balance.currency;
    const std::string who = balance.traveler_id ? *balance.traveler_id : balance.party_name.value_or("-");
    auto [it, added] = index.try_emplace(who + '\x1f' + currency, out.rows.size());
    if (added) {
      ReceivableRow row;
      row.traveler_id = balance.traveler_id;
      row.currency = currency;
      const auto traveler = balance.traveler_id ? travelers.find(*balance.traveler_id) : travelers.end();
      if (traveler != travelers.end()) {
        row.name = traveler->second.full_name;
        row.mobile = traveler->second.mobile;
      } else {
        row.name = balance.party_name.value_or("عميل");
      }
      out.rows.push_back(std::move(row));
    }
    auto& group = out.rows[it->second];
    const long long days = std::max(0LL, days_between(booking->second->created_at.substr(0, 10), as_of));
    group.bookings += 1;
    group.sale = round_money(group.sale + *balance.sale, currency);
    group.paid = round_money(group.paid + balance.paid, currency);
    group.remaining = round_money(group.remaining + *balance.remaining, currency);
    group.oldest_days = std::max(group.oldest_days, days);
    double& bucket = group.aging[aging_bucket(days)];
    bucket = round_money(bucket + *balance.remaining, currency);
  }

  for (auto& row : out.rows) {
    row.remaining_base = to_base_on(row.remaining, row.currency, as_of, lookup);
    for (std::size_t b = 0; b < kAgingBuckets.size(); ++b) {
      out.aging_base[b] =
          round_base(out.aging_base[b] + to_base_on(row.aging[b], row.currency, as_of, lookup));
    }
  }
  sort_by_remaining_base(out.rows);
  out.total_base = sum_base(out.rows);
  out.missing_rates = missing_rates(currencies_of(out.rows), rates);
  return out;
}

Payables payables(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                  const std::vector<DatedRate>& rates, const std::string& as_of,
                  const Names& supplier_names) {
  const RateLookup lookup(rates);
  Payables out;
  out.as_of = as_of;
  for (const auto& row :
       finance::supplier_balances(balance_bookings(bookings), without_transfers(vouchers), rates)) {
    if (row.remaining == 0) continue;
    const auto name = supplier_names.find(row.supplier_id);
    out.rows.push_back({row.supplier_id,
                        name != supplier_names.end() ? name->second : row.party_name.value_or("مورد"),
                        row.currency, row.cost, row.paid, row.remaining,
                        to_base_on(row.remaining, row.currency, as_of, lookup)});
  }
  sort_by_remaining_base(out.rows);
  out.total_base = sum_base(out.rows);
  out.missing_rates = missing_rates(currencies_of(out.rows), rates);
  return out;
}

}  // namespace tarvo::domain::reports
