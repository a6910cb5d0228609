/*
 * Keeps a running payment sum per booking id while bookings, then vouchers, are fed in. Positions
 * below the booking count belong to bookings, and ids first met on a voucher take the positions
 * after them, so all bookings must be added before the first voucher. Currencies are compared by
 * the number the rate table gives them, which means the same table has to serve every call.
 */
#include "domain/finance/customer_payments.hpp"

#include "domain/finance/literal.hpp"
#include "domain/finance/money.hpp"

namespace tarvo::domain::finance {

void CustomerPayments::add_booking(std::string_view id, std::string_view currency, RateTable& rates) {
  const auto booking = static_cast<std::uint32_t>(first_.size());
  const auto position = ids_.intern(id, booking);
  const auto code = rates.currency(currency);
  first_.push_back(position);
  codes_.push_back(code);
  // Pushed even for a repeated id, whose slot then stays unused: this keeps positions equal to
  // booking indexes.
  sums_.push_back({0, code, kNone});
  if (position == booking) return;
  // A later booking of the id in another currency: its sum is kept beside, once per currency.
  auto& sum = sums_[position];
  // Points at the index field to fill, either the head in sum or the next of the last chained
  // entry, so one write appends in both cases. Bookings of one id in USD, EUR and USD leave a
  // single chained sum, for EUR.
  auto* link = &sum.other;
  bool known = code == sum.code;
  for (; !known && *link != kNone; link = &others_[*link].next) known = others_[*link].code == code;
  if (known) return;
  *link = static_cast<std::uint32_t>(others_.size());
  // Comes after the link is written, because growing others_ may move the entry that link points
  // into.
  others_.push_back({0, code, kNone});
}

bool CustomerPayments::is_transfer(const Voucher& v) { return is(v.type, "transfer"); }

void CustomerPayments::add(const Voucher& v, RateTable& rates) {
  if (v.booking_id && is(v.party_type, "traveler")) add(view_of(v), rates);
}

void CustomerPayments::add(const VoucherView& v, RateTable& rates) {
  if (!v.booking_id) return;
  const auto next = static_cast<std::uint32_t>(sums_.size());
  const auto position = ids_.intern(*v.booking_id, next);
  const auto code = rates.currency(v.currency);
  if (position == next) {  // an id no booking carries: summed in the currency of its first voucher
    sums_.push_back({0, code, kNone});
    auto& first = unlisted_.emplace_back();
    first.booking_id = *v.booking_id;
    if (v.party_id) first.party_id = std::string{*v.party_id};
    first.currency = v.currency;
  }
  auto& sum = sums_[position];
  if (!v.party_name.empty() && sum.name_at == kNone) {
    sum.name_at = static_cast<std::uint32_t>(names_.size());
    sum.name_size = static_cast<std::uint32_t>(v.party_name.size());
    // Stored as offset and size rather than as a view, since a later append may reallocate names_.
    names_.append(v.party_name);
  }

  // amount_in: the voucher's own rate converts its side, the dated rate of the target currency the other.
  const double sign = is(v.direction, "in") ? 1.0 : -1.0;
  std::optional<std::uint32_t> epoch;  // read only for a conversion
  const auto amount_in = [&](std::uint32_t target) {
    if (code == target) return v.amount;
    if (!epoch) epoch = rates.epoch(v.date);
    // Without a rate for the target currency, 1.0 stands in for it.
    return convert(v.amount, v.rate_to_base, rates.rate(target, *epoch).value_or(1.0));
  };
  // An incoming 100 and an outgoing 30 in the sum's own currency leave 70.
  sum.amount += sign * amount_in(sum.code);
  for (auto at = sum.other; at != kNone; at = others_[at].next)
    others_[at].amount += sign * amount_in(others_[at].code);
}

std::optional<std::string_view> CustomerPayments::name_at(std::uint32_t position) const {
  const auto& sum = sums_[position];
  if (sum.name_at == kNone) return std::nullopt;
  return std::string_view(names_).substr(sum.name_at, sum.name_size);
}

double CustomerPayments::received(std::size_t booking) const {
  const auto& sum = sums_[first_[booking]];
  if (codes_[booking] == sum.code) return sum.amount;
  // The walk needs no end check: add_booking chained a sum for each currency that differs from the
  // first booking's.
  auto at = sum.other;
  while (others_[at].code != codes_[booking]) at = others_[at].next;
  return others_[at].amount;
}

std::vector<CustomerPayments::Unlisted> CustomerPayments::unlisted() const {
  std::vector<Unlisted> out = unlisted_;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // sums_ and unlisted_ grow together once the bookings are in, so with 3 bookings the first
    // unlisted id has its sum at position 3.
    const auto position = static_cast<std::uint32_t>(first_.size() + i);
    out[i].received = sums_[position].amount;
    out[i].party_name = name_at(position);
  }
  return out;
}

}  // namespace tarvo::domain::finance
