/*
 * Works out what customers and suppliers still owe or are owed, from bookings, vouchers and dated
 * exchange rates. Customer rows come from CustomerPayments, matched to the bookings by position.
 * Supplier rows are collected in SupplierTotals, which takes the costs on construction, then the
 * vouchers one by one, and finally gives up its rows. The supplier statement lists the same costs
 * and vouchers as dated lines with a running balance. Cancelled bookings are left out of supplier
 * figures, and a voucher for a known booking is counted in that booking's currency.
 */
#include "domain/finance/balances.hpp"

#include <algorithm>
#include <unordered_map>

#include "domain/finance/customer_payments.hpp"

namespace tarvo::domain::finance {

namespace {

using Vouchers = std::vector<const Voucher*>;

bool has_text(const std::optional<std::string>& value) { return value && !value->empty(); }

// Sum of ±amount_in over vouchers, in their order; + for vouchers of direction `plus`.
double signed_sum(const Vouchers& vouchers, std::string_view plus, std::string_view currency,
                  const RateLookup& rates) {
  double sum = 0;
  for (const auto* v : vouchers) sum += (v->direction == plus ? 1.0 : -1.0) * amount_in(*v, currency, rates);
  return sum;
}

// A voucher without a booking never matches, since an empty optional is unequal to any id. The
// result points into vouchers, so that vector must outlive it unchanged.
Vouchers of_party(const std::vector<Voucher>& vouchers, std::string_view booking_id, std::string_view party) {
  Vouchers out;
  for (const auto& v : vouchers)
    if (v.booking_id == booking_id && v.party_type == party) out.push_back(&v);
  return out;
}

// Keys and values both refer into bookings, which must stay in place while the map is used. If an
// id occurs twice, the first booking is kept.
std::unordered_map<std::string_view, const BalanceBooking*> bookings_by_id(
    const std::vector<BalanceBooking>& bookings) {
  std::unordered_map<std::string_view, const BalanceBooking*> by_id;
  for (const auto& b : bookings) by_id.emplace(b.id, &b);
  return by_id;
}

// The currency a supplier voucher counts in, or nothing when it belongs to a cancelled booking.
std::optional<std::string_view> supplier_voucher_currency(
    const Voucher& v, const std::unordered_map<std::string_view, const BalanceBooking*>& by_id) {
  // A voucher without a booking, or for one not in the list, counts in its own currency.
  // SupplierTotals::add applies the same rule by itself, so the two must change together.
  if (!v.booking_id) return v.currency;
  auto found = by_id.find(*v.booking_id);
  if (found == by_id.end()) return v.currency;
  if (!is_open_booking(found->second->status)) return std::nullopt;
  return found->second->cost_currency;
}

}  // namespace

// Wider than kOpenStatuses in the workflow: a booking that is done is still open here, because its
// money still counts.
bool is_open_booking(std::string_view status) { return status != "cancelled"; }

double amount_in(const Voucher& v, std::string_view code, const RateLookup& rates) {
  if (v.currency == code) return v.amount;
  return convert(v.amount, v.rate_to_base, rates(code, v.date).value_or(1.0));
}

std::vector<const Voucher*> pointers(const std::vector<Voucher>& vouchers) {
  std::vector<const Voucher*> out;
  out.reserve(vouchers.size());
  for (const auto& v : vouchers) out.push_back(&v);
  return out;
}

// Receipts from the traveler add and payments back to the traveler subtract: 300 in and 50 out
// give 250. Rounding happens once, on the sum, and the booking's status plays no part.
double paid_by_customer(const std::vector<Voucher>& vouchers, std::string_view booking_id,
                        std::string_view currency, const std::vector<DatedRate>& rates) {
  const RateLookup lookup(rates);
  return round_money(signed_sum(of_party(vouchers, booking_id, "traveler"), "in", currency, lookup),
                     currency);
}

// Mirror image of paid_by_customer: here "out" adds and a return from the supplier subtracts.
double paid_to_supplier(const std::vector<Voucher>& vouchers, std::string_view booking_id,
                        std::string_view currency, const std::vector<DatedRate>& rates) {
  const RateLookup lookup(rates);
  return round_money(signed_sum(of_party(vouchers, booking_id, "supplier"), "out", currency, lookup),
                     currency);
}

std::vector<CustomerBalanceRow> customer_balances(const std::vector<BalanceBooking>& bookings,
                                                  const Vouchers& vouchers,
                                                  const std::vector<DatedRate>& rates) {
  RateTable table(rates);
  const CustomerPayments payments(bookings, vouchers, table);
  return customer_balance_rows(bookings, payments);
}

// payments must have been built from the same bookings in the same order, because the views are
// matched to it by index. For that reason cancelled bookings get a view too, marked as not open.
std::vector<CustomerBalanceRow> customer_balance_rows(const std::vector<BalanceBooking>& bookings,
                                                      const CustomerPayments& payments) {
  std::vector<CustomerBooking> views;
  views.reserve(bookings.size());
  for (const auto& b : bookings) {
    auto& view =
        views.emplace_back(b.id, b.sale_currency, b.sale_amount, std::nullopt, is_open_booking(b.status));
    // The first traveler stands for the booking; without travelers the id stays unset.
    if (!b.traveler_ids.empty()) view.traveler_id = b.traveler_ids.front();
  }
  std::vector<CustomerBalanceRow> rows;
  rows.reserve(bookings.size());
  const auto text = [](std::optional<std::string_view> v) {
    return v ? std::optional<std::string>{*v} : std::nullopt;
  };
  each_customer_balance(views, payments, [&](const CustomerBalanceView& r) {
    rows.push_back({std::string{r.booking_id}, text(r.traveler_id), std::string{r.currency}, r.sale, r.paid,
                    r.remaining, text(r.party_name)});
  });
  return rows;
}

void each_customer_balance(const std::vector<CustomerBooking>& bookings, const CustomerPayments& payments,
                           const std::function<void(const CustomerBalanceView&)>& visit) {
  // Skipping a closed booking must not shift i, which is also its position in payments.
  for (std::size_t i = 0; i < bookings.size(); ++i) {
    const auto& b = bookings[i];
    if (!b.open) continue;
    const double paid = round_money(payments.received(i), b.sale_currency);
    std::optional<double> remaining;
    // Not cut off at zero, unlike remaining_to_pay: a sale of 100 with 130 paid gives -30. Without
    // a sale amount there is no remaining value, which differs from 0.
    if (b.sale_amount) remaining = round_money(*b.sale_amount - paid, b.sale_currency);
    visit({b.id, b.traveler_id, b.sale_currency, b.sale_amount, paid, remaining, payments.party_name(i)});
  }
  // Money received for bookings this list does not hold.
  for (const auto& id : payments.unlisted()) {
    const double paid = round_money(id.received, id.currency);
    visit({id.booking_id, id.party_id, id.currency, std::nullopt, paid, std::nullopt, id.party_name});
  }
}

SupplierTotals::SupplierTotals(const std::vector<BalanceBooking>& bookings,
                               const std::vector<DatedRate>& rates)
    : bookings_{bookings}, rates_{rates}, booking_ids_{bookings.size()} {
  for (std::size_t i = 0; i < bookings.size(); ++i) {
    const auto& b = bookings[i];
    // Each booking is indexed before the filter below, so that add() can recognise a cancelled
    // booking and ignore its vouchers, and can find the currency of one without a cost.
    booking_ids_.intern(b.id, static_cast<std::uint32_t>(i));
    if (!b.supplier_id || !is_open_booking(b.status) || !b.cost_amount) continue;
    row(*b.supplier_id, b.cost_currency).cost += *b.cost_amount;
  }
}

// Finds or creates the row of one supplier in one currency; a supplier with costs in two
// currencies has two rows. The reference is good only until the next call, since a new row may
// move the others.
SupplierBalanceRow& SupplierTotals::row(std::string_view supplier, std::string_view currency) {
  // The separator keeps pairs apart that would otherwise join to the same text, as "ab" with "c"
  // and "a" with "bc" would.
  key_.assign(supplier).append(1, '\x1f').append(currency);
  // The number offered for a new key is the index its row will get. Getting that number back means
  // the key is new, so keys_ and rows_ must grow together.
  const auto at = keys_.intern(key_, static_cast<std::uint32_t>(rows_.size()));
  if (at == rows_.size())
    rows_.push_back({std::string(supplier), std::string(currency), 0, 0, 0, std::nullopt});
  return rows_[at];
}

// The party type is not checked here: the caller must pass supplier vouchers only, as
// supplier_balances does. A voucher without a party is ignored.
void SupplierTotals::add(const VoucherView& v) {
  if (!v.party_id) return;
  // The booking's cost currency when the booking is known; none of a cancelled booking's money counts.
  std::string_view currency = v.currency;
  if (v.booking_id) {
    const auto at = booking_ids_.find(*v.booking_id);
    if (at != IdIndex::kAbsent) {
      const auto& booking = bookings_[at];
      if (!is_open_booking(booking.status)) return;
      currency = booking.cost_currency;
    }
  }
  auto& target = row(*v.party_id, currency);
  double amount = v.amount;
  if (v.currency != currency)
    amount = convert(v.amount, v.rate_to_base,
                     rates_.rate(rates_.currency(currency), rates_.epoch(v.date)).value_or(1.0));
  // Payments raise paid and returns lower it, so 500 out and 100 in leave 400. A voucher without
  // any booking cost still creates a row, whose remaining amount is then negative for a payment.
  target.paid += (v.direction == "out" ? 1.0 : -1.0) * amount;
  // The first name that is not empty stays; later vouchers do not replace it.
  if (!target.party_name && !v.party_name.empty()) target.party_name = std::string{v.party_name};
}

// Empties the object, so it is the last call on it and needs std::move.
std::vector<SupplierBalanceRow> SupplierTotals::rows() && {
  for (auto& r : rows_) {
    // remaining is taken from the unrounded sums and so must come before the next two lines. At
    // two decimals, cost 10.004 and paid 5.006 give 5.00, while rounding them first would give
    // 4.99.
    r.remaining = round_money(r.cost - r.paid, r.currency);
    r.cost = round_money(r.cost, r.currency);
    r.paid = round_money(r.paid, r.currency);
  }
  return std::move(rows_);
}

std::vector<SupplierBalanceRow> supplier_balances(const std::vector<BalanceBooking>& bookings,
                                                  const Vouchers& vouchers,
                                                  const std::vector<DatedRate>& rates) {
  SupplierTotals totals(bookings, rates);
  for (const auto* v : vouchers)
    if (v->party_type == "supplier") totals.add(view_of(*v));
  return std::move(totals).rows();
}

std::vector<StatementCurrency> supplier_statement(std::string_view supplier_id,
                                                  const std::vector<BalanceBooking>& bookings,
                                                  const Vouchers& vouchers,
                                                  const std::vector<DatedRate>& rates) {
  const RateLookup lookup(rates);
  const auto by_id = bookings_by_id(bookings);
  std::vector<StatementCurrency> groups;
  // Groups appear in the order in which their currency is first met, bookings before vouchers.
  const auto add = [&](std::string_view currency, StatementLine line) {
    auto found =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.currency == currency; });
    if (found == groups.end())
      found = groups.insert(groups.end(), StatementCurrency{std::string(currency), {}, 0});
    found->lines.push_back(std::move(line));
  };
  for (const auto& b : bookings) {
    // A booking without a supplier is skipped as well, since an empty optional differs from any
    // id.
    if (b.supplier_id != supplier_id || !is_open_booking(b.status) || !b.cost_amount) continue;
    // A cost is a debit. A booking without a date gets empty text, which sorts ahead of every
    // dated line.
    add(b.cost_currency,
        {b.date.value_or(""), "booking", b.id, std::nullopt, "تكلفة حجز", *b.cost_amount, 0, 0});
  }
  for (const auto* v : vouchers) {
    if (v->party_type != "supplier" || v->party_id != supplier_id) continue;
    const auto currency = supplier_voucher_currency(*v, by_id);
    if (!currency) continue;
    // Each amount is rounded before it becomes a line, so the running balance adds up from the
    // figures shown.
    const double amount = round_money(amount_in(*v, *currency, lookup), *currency);
    const bool returned = v->direction == "in";
    const std::string description = has_text(v->note) ? *v->note
                                    : returned        ? "مرتجع من المورد"
                                                      : "دفعة للمورد";
    // Money returned by the supplier is a debit like a cost, and a payment is a credit.
    add(*currency, {v->date, "voucher", v->id, voucher_number(*v), description, returned ? amount : 0,
                    returned ? 0 : amount, 0});
  }
  // Balances can only be computed after sorting, because each one builds on the line before it. On
  // the same date bookings come before vouchers, and the stable sort keeps other ties in input
  // order.
  for (auto& group : groups) {
    std::stable_sort(group.lines.begin(), group.lines.end(),
                     [](const StatementLine& a, const StatementLine& b) {
                       if (a.date != b.date) return a.date < b.date;
                       return a.kind == "booking" && b.kind != "booking";
                     });
    double balance = 0;
    for (auto& line : group.lines) {
      // A cost of 900, a payment of 500 and a return of 100 give 900, 400 and 500; a positive
      // balance is still owed to the supplier.
      balance = round_money(balance + line.debit - line.credit, group.currency);
      line.balance = balance;
    }
    group.balance = balance;
  }
  return groups;
}

}  // namespace tarvo::domain::finance
