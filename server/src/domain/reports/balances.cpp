/*
 * Computes what customers still owe and what is still owed to suppliers, as of one date.
 * Receivables go booking by booking: the payments gathered in CustomerMoney are taken from each
 * sale, and what is left is grouped by customer and currency and spread over aging buckets.
 * Payables take their rows from the finance supplier balances. Both then convert to the base
 * currency, sort the largest debt first, total the rows and list the currencies without a rate.
 */
#include <algorithm>
#include <unordered_map>

#include "domain/reports/customer_money.hpp"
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

// Sorts (amount, position) pairs rather than the rows, which are heavy to move and scattered to compare.
template <typename Row>
void sort_by_remaining_base(std::vector<Row>& rows) {
  std::vector<std::pair<double, std::uint32_t>> order;
  order.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) order.emplace_back(rows[i].remaining_base, i);
  // The comparison reads names through the stored positions, so the rows must stay in place until
  // the sort is done. Larger amounts come first, equal amounts go by name, and full ties keep
  // their incoming order.
  std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return compare_text(rows[a.second].name, rows[b.second].name) < 0;
  });
  std::vector<Row> sorted;
  sorted.reserve(rows.size());
  for (const auto& [base, i] : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
}

template <typename Row>
double sum_base(const std::vector<Row>& rows) {
  double total = 0;
  for (const auto& row : rows) total += row.remaining_base;
  // The rows are already rounded, but adding doubles can bring back tiny fractions, so the sum is
  // rounded again.
  return round_base(total);
}

template <typename Row>
std::vector<std::string> currencies_of(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.currency);
  return out;
}

}  // namespace

// In the payments initializer, rates means the member and not the parameter, which is why the
// parameter is called rate_rows. The member is declared before payments, so it is already built
// when payments reads it.
CustomerMoney::CustomerMoney(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                             const std::vector<DatedRate>& rate_rows, const finance::VoucherVisitor& also)
    : rates(rate_rows), payments(bookings, vouchers, rates, also) {}

Receivables receivables(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                        const std::vector<DatedRate>& rates, const std::string& as_of,
                        const std::unordered_map<std::string, ReportTraveler>& travelers) {
  CustomerMoney money(bookings, vouchers, rates);
  return receivables_of(bookings, money, rates, as_of, travelers);
}

Receivables receivables_of(const std::vector<ReportBooking>& bookings, CustomerMoney& money,
                           const std::vector<DatedRate>& rates, const std::string& as_of,
                           const std::unordered_map<std::string, ReportTraveler>& travelers) {
  using finance::round_money;
  // The customer balances of the open bookings, read straight from the bookings and the payments summed in
  // one pass: the balance rows kept here are those with a sale (every booking has one), a booking in the list
  // and a remaining amount above 0.
  auto& table = money.rates;
  const auto& payments = money.payments;
  std::optional<long long> as_of_day;  // parsed when a row first needs it, so a bad date fails only then

  Receivables out;
  out.as_of = as_of;
  out.rows.reserve(bookings.size());  // at most one row per booking; pages never written cost nothing
  // Runs parallel to out.rows: an entry is pushed with each new row and read by the same index
  // below, so the rows may be sorted only after the conversion.
  std::vector<std::uint32_t> codes;   // each row's currency, as the rate table numbers it
  finance::IdIndex groups;            // who and currency, joined
  std::string key;
  for (std::size_t i = 0; i < bookings.size(); ++i) {
    const auto& b = bookings[i];
    if (!finance::is_open_booking(b.status)) continue;
    const auto& currency = b.sale_currency;
    const double paid = round_money(payments.received(i), currency);
    const double remaining = round_money(b.sale_amount - paid, currency);
    // Drops settled and overpaid bookings. A sale of 500 with 600 paid leaves -100 and is skipped,
    // so the surplus does not lower what the same customer owes on another booking.
    if (!(remaining > 0)) continue;

    const std::string* traveler_id = b.traveler_ids.empty() ? nullptr : &b.traveler_ids.front();
    const auto party_name = [&] { return payments.party_name(i); };
    // The customer is the first traveler, else the payer's name, else "-". Bookings without a
    // traveler therefore share a row when their payer names match. The separator keeps the
    // customer part from running into the currency.
    key.assign(traveler_id ? *traveler_id : party_name().value_or("-")).append(1, '\x1f').append(currency);
    // A new key is given the position the next row will take, so getting exactly rows.size() back
    // means the row has still to be added.
    const auto at = groups.intern(key, static_cast<std::uint32_t>(out.rows.size()));
    if (at == out.rows.size()) {
      ReceivableRow row;
      if (traveler_id) row.traveler_id = *traveler_id;
      row.currency = currency;
      // A traveler id missing from the map still gets its own row, named after the payer or,
      // failing that, the general label.
      const auto traveler = traveler_id ? travelers.find(*traveler_id) : travelers.end();
      if (traveler != travelers.end()) {
        row.name = traveler->second.full_name;
        row.mobile = traveler->second.mobile;
      } else {
        row.name = party_name().value_or("عميل");
      }
      out.rows.push_back(std::move(row));
      codes.push_back(table.currency(currency));
    }
    auto& group = out.rows[at];
    // A repeated booking id ages from the first booking that carries it.
    const auto created_day = std::string_view(bookings[payments.first_booking(i)].created_at).substr(0, 10);
    if (!as_of_day) as_of_day = day_number(as_of);
    // A booking created after as_of has age 0, not a negative one.
    const long long days = std::max(0LL, *as_of_day - day_number(created_day));
    group.bookings += 1;
    group.sale = round_money(group.sale + b.sale_amount, currency);
    group.paid = round_money(group.paid + paid, currency);
    group.remaining = round_money(group.remaining + remaining, currency);
    group.oldest_days = std::max(group.oldest_days, days);
    // The bucket follows the age of this booking, not the oldest of the group, so one row can fill
    // several buckets.
    double& bucket = group.aging[aging_bucket(days)];
    bucket = round_money(bucket + remaining, currency);
  }

  // to_base_on at asOf, with the rate table.
  const auto epoch = table.epoch(as_of);
  // A rate is the number of currency units to one base unit, so 300 at a rate of 1.5 gives 200.
  // Without a rate the amount is taken over unchanged.
  const auto to_base = [&](double amount, std::uint32_t code) {
    return round_base(amount / table.rate(code, epoch).value_or(1.0));
  };
  for (std::size_t r = 0; r < out.rows.size(); ++r) {
    auto& row = out.rows[r];
    row.remaining_base = to_base(row.remaining, codes[r]);
    // Each bucket is converted and rounded on its own, so the buckets together can differ from
    // total_base by rounding.
    for (std::size_t b = 0; b < kAgingBuckets.size(); ++b)
      out.aging_base[b] = round_base(out.aging_base[b] + to_base(row.aging[b], codes[r]));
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
    // Only an exact zero is left out. A negative remainder stays in the list and lowers
    // total_base, unlike in the receivables.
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
