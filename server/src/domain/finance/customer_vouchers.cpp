/*
 * Groups customer vouchers by booking id into one flat list, so that a payment sum reads a single
 * contiguous run. Both constructors hand their own loop to group, which filters, resolves currency
 * and date against the rate table, and sorts; received then only walks a run. The object keeps a
 * reference to the rate table and pointers to vouchers, so both must outlive it.
 */
#include "domain/finance/customer_vouchers.hpp"

#include "domain/finance/literal.hpp"

namespace tarvo::domain::finance {

CustomerVouchers::CustomerVouchers(IdIndex& ids, std::size_t bookings,
                                   const std::vector<const Voucher*>& vouchers, RateTable& rates)
    : rates_(rates), bookings_(bookings) {
  group(ids, bookings, vouchers.size(), rates, [&](auto&& add) {
    for (const auto* v : vouchers) add(*v);
  });
}

CustomerVouchers::CustomerVouchers(IdIndex& ids, std::size_t bookings, const std::vector<Voucher>& vouchers,
                                   RateTable& rates, const VoucherVisitor& also)
    : rates_(rates), bookings_(bookings) {
  group(ids, bookings, vouchers.size(), rates, [&](auto&& add) {
    for (const auto& v : vouchers) {
      // Called before the transfer test so that the visitor sees transfers too.
      if (also) also(v);
      if (!is(v.type, "transfer")) add(v);
    }
  });
}

// Positions are known only once the pass is over, as vouchers can add new ids, so entries are
// first collected in picked and then placed.
template <typename Each>
void CustomerVouchers::group(IdIndex& ids, std::size_t bookings, std::size_t count, RateTable& rates,
                             Each each) {
  struct Picked {
    std::uint32_t position;
    Entry entry;
  };
  std::vector<Picked> picked;
  picked.reserve(count);  // room for all: pages never written cost nothing
  auto next = static_cast<std::uint32_t>(bookings);
  named_.assign(bookings, nullptr);
  each([&](const Voucher& v) {
    if (!v.booking_id || !is(v.party_type, "traveler")) return;
    const auto position = ids.intern(*v.booking_id, next);
    // Getting next back means the id was new; named_ grows with it to stay indexable by position.
    if (position == next) {
      ++next;
      named_.push_back(nullptr);
      unlisted_first_.push_back(&v);
    }
    // The name is looked at first: most vouchers have none, and the table is large to visit at random.
    if (v.party_name && !v.party_name->empty() && !named_[position]) named_[position] = &v;
    picked.push_back(
        {position,
         {v.amount, v.rate_to_base, rates.currency(v.currency), rates.epoch(v.date), is(v.direction, "in")}});
  });
  // Counts go one slot to the right so that the running total turns them into run starts. With two
  // ids and vouchers at positions 1, 0, 1, the counts 0, 1, 2 become 0, 1, 3: id 1 owns entries 1
  // and 2.
  starts_.assign(next + 1, 0);
  for (const auto& p : picked) ++starts_[p.position + 1];
  for (std::size_t i = 1; i < starts_.size(); ++i) starts_[i] += starts_[i - 1];
  // A copy to advance while placing, since received and end still need the original starts.
  std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
  entries_.resize(picked.size());
  for (const auto& p : picked) entries_[fill[p.position]++] = p.entry;
}

// The code must come from the same rate table the entries were resolved with. An id without
// vouchers has an empty run and yields 0.
double CustomerVouchers::received(std::uint32_t position, std::uint32_t code) const {
  double sum = 0;
  for (auto at = starts_[position]; at < starts_[position + 1]; ++at) {
    const Entry& e = entries_[at];
    // amount_in: the voucher's own rate converts its side, the dated rate of `code` the other.
    const double amount = e.currency == code
                              ? e.amount
                              : convert(e.amount, e.rate_to_base, rates_.rate(code, e.epoch).value_or(1.0));
    sum += (e.in ? 1.0 : -1.0) * amount;
  }
  return sum;
}

}  // namespace tarvo::domain::finance
