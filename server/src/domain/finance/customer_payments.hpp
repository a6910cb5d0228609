#pragma once
// What customers paid per booking, summed in one pass over the vouchers. The customer vouchers (party
// "traveler", with a booking id) of a booking id are summed in voucher order into a slot of that id, in the
// currency of each booking that carries it, so that no voucher is read twice and nothing is searched per
// booking: the shape that keeps the balance and report rules fast on long lists.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/finance/id_index.hpp"
#include "domain/finance/rate_table.hpp"
#include "domain/finance/vouchers.hpp"

namespace tarvo::domain::finance {

// Sees each voucher of the pass.
using VoucherVisitor = std::function<void(const Voucher&)>;

class CustomerPayments {
 public:
  // Bookings of any record with an `id` and a `sale_currency`, read in place: a copy of what the sums need
  // would cost one more pass over a long list. The vouchers are then added in their order.
  template <typename Booking>
  CustomerPayments(const std::vector<Booking>& bookings, RateTable& rates) : ids_(bookings.size()) {
    add_bookings(bookings, rates);
  }
  template <typename Booking>
  CustomerPayments(const std::vector<Booking>& bookings, const std::vector<const Voucher*>& vouchers,
                   RateTable& rates)
      : ids_(bookings.size()) {
    add_bookings(bookings, rates);
    for (const auto* v : vouchers) add(*v, rates);
  }
  // Over every voucher but transfers, which the report rules leave out; `also` sees every voucher, transfers
  // included, in the same pass.
  template <typename Booking>
  CustomerPayments(const std::vector<Booking>& bookings, const std::vector<Voucher>& vouchers,
                   RateTable& rates, const VoucherVisitor& also = {})
      : ids_(bookings.size()) {
    add_bookings(bookings, rates);
    for (const auto& v : vouchers) {
      if (also) also(v);
      if (!is_transfer(v)) add(v, rates);
    }
  }

  // A voucher of any party; only customer vouchers of a booking count.
  void add(const Voucher& v, RateTable& rates);
  // A customer voucher (party "traveler"); without a booking id it counts nowhere.
  void add(const VoucherView& v, RateTable& rates);

  // Σ ±amount_in (+ for direction in) over the vouchers of booking i's id, in their order, in booking i's
  // currency. Not rounded.
  double received(std::size_t booking) const;
  // The first booking that carries booking i's id.
  std::size_t first_booking(std::size_t booking) const { return first_[booking]; }
  // The party name of the first voucher of booking i's id that has a non-empty one, valid while this is.
  std::optional<std::string_view> party_name(std::size_t booking) const { return name_at(first_[booking]); }

  // The ids that only vouchers name, in order of their first voucher.
  struct Unlisted {
    std::string booking_id;
    std::optional<std::string> party_id;  // of the first voucher
    std::string currency;                 // of the first voucher
    double received = 0;                  // in that currency, not rounded
    std::optional<std::string> party_name;
  };
  std::vector<Unlisted> unlisted() const;

 private:
  // The sum of one id; ids whose bookings differ in currency also keep sums in the others.
  // With where the id's first non-empty party name sits in names_ (kNone: none yet), in the same cache line:
  // both are visited per voucher, at random.
  struct Sum {
    double amount = 0;
    std::uint32_t code = 0;
    std::uint32_t other = kNone;  // into others_
    std::uint32_t name_at = kNone;
    std::uint32_t name_size = 0;
  };
  struct OtherSum {
    double amount = 0;
    std::uint32_t code = 0;
    std::uint32_t next = kNone;
  };
  static constexpr std::uint32_t kNone = UINT32_MAX;

  template <typename Booking>
  void add_bookings(const std::vector<Booking>& bookings, RateTable& rates) {
    first_.reserve(bookings.size());
    codes_.reserve(bookings.size());
    sums_.reserve(bookings.size());
    for (const auto& b : bookings) add_booking(b.id, b.sale_currency, rates);
  }
  void add_booking(std::string_view id, std::string_view currency, RateTable& rates);
  static bool is_transfer(const Voucher& v);
  std::optional<std::string_view> name_at(std::uint32_t position) const;

  IdIndex ids_;
  std::vector<std::uint32_t> first_;  // by booking: the position of its id, its first booking
  std::vector<std::uint32_t> codes_;  // by booking: its currency, as the rate table numbers it
  std::vector<Sum> sums_;             // by position; ids only vouchers name from bookings' count on
  std::vector<OtherSum> others_;
  std::string names_;
  std::vector<Unlisted> unlisted_;  // by position, from the bookings' count on
};

}  // namespace tarvo::domain::finance
