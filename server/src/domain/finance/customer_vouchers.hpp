#pragma once
// The customer vouchers (party "traveler", with a booking id) of each booking id, in voucher order, grouped
// once per call as runs of one flat list. Each entry keeps what a payment sum reads, its currency and date
// already resolved against the rates, so that summing one booking's payments reads no voucher and searches
// nothing: the shape that keeps the balance and report rules fast on large lists.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/finance/id_index.hpp"
#include "domain/finance/rate_table.hpp"
#include "domain/finance/vouchers.hpp"

namespace tarvo::domain::finance {

// Sees each voucher of the pass that groups them.
using VoucherVisitor = std::function<void(const Voucher&)>;

class CustomerVouchers {
 public:
  // `ids` holds the bookings' ids at their first positions, all below `bookings`. Ids that only vouchers name
  // are interned after them, in order of their first voucher.
  CustomerVouchers(IdIndex& ids, std::size_t bookings, const std::vector<const Voucher*>& vouchers,
                   RateTable& rates);
  // Over every voucher but transfers, which the report rules leave out; `also` sees every voucher, transfers
  // included, in the same pass.
  CustomerVouchers(IdIndex& ids, std::size_t bookings, const std::vector<Voucher>& vouchers, RateTable& rates,
                   const VoucherVisitor& also = {});

  // Σ ±amount_in (+ for direction in) over the vouchers of the id at `position`, in their order, in the
  // currency `code`. Not rounded.
  double received(std::uint32_t position, std::uint32_t code) const;
  // The first voucher of the id at `position`, one of those only vouchers name.
  const Voucher* first_unlisted(std::uint32_t position) const {
    return unlisted_first_[position - bookings_];
  }
  // The party name of the first of them that has a non-empty one.
  std::optional<std::string> party_name(std::uint32_t position) const {
    return named_[position] ? named_[position]->party_name : std::nullopt;
  }
  // One past the last position: the ids only vouchers name sit in [bookings, end()).
  std::uint32_t end() const { return static_cast<std::uint32_t>(starts_.size() - 1); }

 private:
  struct Entry {
    double amount = 0;
    double rate_to_base = 1;
    std::uint32_t currency = 0;
    std::uint32_t epoch = 0;
    bool in = false;
  };

  // One pass over the (at most `count`) vouchers `each` visits, then a counting sort by position, which keeps
  // voucher order within each run.
  template <typename Each>
  void group(IdIndex& ids, std::size_t bookings, std::size_t count, RateTable& rates, Each each);

  const RateTable& rates_;
  std::vector<std::uint32_t> starts_;
  std::vector<Entry> entries_;
  std::size_t bookings_;
  std::vector<const Voucher*> named_;           // by position
  std::vector<const Voucher*> unlisted_first_;  // by position, from `bookings_` on
};

}  // namespace tarvo::domain::finance
