// Customer balances sum the vouchers of each booking id in one pass; these cases are the ones the shared
// vectors do not hold: one id carried by two bookings in different currencies, long ids, and ids only
// vouchers name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "domain/finance/balances.hpp"

namespace tarvo::domain::finance {
namespace {

const std::string kShared = "6f1c2a9e-0d4b-4f7a-8c3e-5b9d1e2f3a40";
const std::string kUnlisted = "0a9b8c7d-6e5f-4a3b-9c2d-1e0f9a8b7c6d";

Voucher customer_voucher(std::string booking, std::string direction, double amount, std::string currency,
                         double rate, std::string date, std::optional<std::string> name = std::nullopt) {
  Voucher v;
  v.id = "v-" + booking + "-" + date + "-" + std::to_string(amount);
  v.type = direction == "in" ? "in" : "refund";
  v.direction = std::move(direction);
  v.amount = amount;
  v.currency = std::move(currency);
  v.rate_to_base = rate;
  v.booking_id = std::move(booking);
  v.party_type = "traveler";
  v.party_id = "t1";
  v.party_name = std::move(name);
  v.date = std::move(date);
  return v;
}

TEST(CustomerBalances, EachBookingOfARepeatedIdIsPaidInItsOwnCurrency) {
  const std::vector<DatedRate> rates = {
      {"SYP", "2026-09-01", 13000}, {"SYP", "2026-10-01", 12000}, {"EUR", "2026-09-01", 0.9}};
  const std::vector<BalanceBooking> bookings = {
      {kShared, "USD", 100, "USD", 80, "s1", {"t1"}, "confirmed", "2026-10-10"},
      {kShared, "SYP", 1300000, "SYP", std::nullopt, std::nullopt, {}, "processing", std::nullopt},
      {"b2", "EUR", 50, "EUR", std::nullopt, std::nullopt, {"t2"}, "cancelled", std::nullopt}};
  const std::vector<Voucher> vouchers = {
      customer_voucher(kShared, "in", 50, "USD", 1, "2026-09-15"),
      customer_voucher(kUnlisted, "in", 650000, "SYP", 12500, "2026-10-05", ""),
      customer_voucher(kShared, "in", 650000, "SYP", 12500, "2026-10-05", "زبون"),
      customer_voucher(kShared, "out", 10, "EUR", 0.9, "2026-08-20"),
      customer_voucher(kUnlisted, "in", 20, "USD", 1, "2026-10-06", "ضيف"),
      customer_voucher("b2", "in", 5, "EUR", 0.9, "2026-10-01")};

  const auto rows = customer_balances(bookings, pointers(vouchers), rates);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rows[i].booking_id, kShared);
    EXPECT_EQ(rows[i].currency, bookings[i].sale_currency);
    EXPECT_EQ(rows[i].paid, paid_by_customer(vouchers, kShared, bookings[i].sale_currency, rates));
    EXPECT_EQ(rows[i].party_name, "زبون");
  }
  EXPECT_EQ(rows[0].traveler_id, "t1");
  EXPECT_EQ(rows[1].traveler_id, std::nullopt);
  EXPECT_EQ(rows[1].remaining, round_money(1300000 - rows[1].paid, "SYP"));
  // The id no booking carries: the currency and party of its first voucher, the first name that is not empty.
  EXPECT_EQ(rows[2].booking_id, kUnlisted);
  EXPECT_EQ(rows[2].currency, "SYP");
  EXPECT_EQ(rows[2].traveler_id, "t1");
  EXPECT_EQ(rows[2].paid, paid_by_customer(vouchers, kUnlisted, "SYP", rates));
  EXPECT_EQ(rows[2].party_name, "ضيف");
  EXPECT_EQ(rows[2].sale, std::nullopt);
}

}  // namespace
}  // namespace tarvo::domain::finance
