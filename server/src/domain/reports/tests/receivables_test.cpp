// Receivables and the dashboard read bookings and vouchers through per-call indexes; these cases are the ones
// the shared vectors do not hold: a booking id carried twice, and long ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/reports/reports.hpp"

namespace tarvo::domain::reports {
namespace {

const std::string kShared = "6f1c2a9e-0d4b-4f7a-8c3e-5b9d1e2f3a40";

ReportBooking booking(std::string id, std::string currency, double sale, std::string created) {
  ReportBooking b;
  b.id = std::move(id);
  b.service_type_id = "st-flight";
  b.traveler_ids = {"7d3e0c1a-2b4f-4e6d-8a9c-0f1e2d3c4b5a"};
  b.travel_date = "2026-10-20";
  b.sale_amount = sale;
  b.sale_currency = std::move(currency);
  b.status = "confirmed";
  b.created_at = std::move(created) + "T10:00:00.000Z";
  return b;
}

TEST(Receivables, BookingsOfARepeatedIdOweInTheirOwnCurrencyAndAgeFromTheFirst) {
  const std::vector<ReportBooking> bookings = {booking(kShared, "USD", 100, "2026-07-01"),
                                               booking(kShared, "SYP", 1300000, "2026-10-01"),
                                               booking("b3", "USD", 40, "2026-10-05")};
  Voucher paid;
  paid.id = "v1";
  paid.type = "in";
  paid.direction = "in";
  paid.amount = 650000;
  paid.currency = "SYP";
  paid.rate_to_base = 13000;
  paid.booking_id = kShared;
  paid.party_type = "traveler";
  paid.date = "2026-10-02";
  const std::vector<Voucher> vouchers = {paid};
  const std::vector<DatedRate> rates = {{"SYP", "2026-10-01", 13000}};

  const auto owed = receivables(bookings, vouchers, rates, "2026-10-10", {});
  ASSERT_EQ(owed.rows.size(), 2u);
  const auto& usd = owed.rows[0].currency == "USD" ? owed.rows[0] : owed.rows[1];
  const auto& syp = owed.rows[0].currency == "USD" ? owed.rows[1] : owed.rows[0];
  // The SYP payment counts for both bookings of the id, each in its own currency.
  EXPECT_EQ(usd.bookings, 2);
  EXPECT_EQ(usd.remaining, 50 + 40);
  EXPECT_EQ(usd.oldest_days, 101);
  EXPECT_EQ(usd.aging[3], 100 - 50);
  EXPECT_EQ(usd.aging[0], 40);
  EXPECT_EQ(syp.bookings, 1);
  EXPECT_EQ(syp.remaining, 650000);
  EXPECT_EQ(syp.oldest_days, 101);  // from the first booking that carries the id
  EXPECT_EQ(owed.total_base, 90 + 50);

  const std::vector<ReportCashbox> cashboxes;
  const std::vector<ReportTraveler> travelers;
  const DashboardFinanceInput finance{cashboxes, vouchers, rates, true};
  const auto board = dashboard("2026-10-10", bookings, travelers, nullptr, &finance);
  ASSERT_TRUE(board.finance);
  EXPECT_EQ(board.finance->receivables_base, owed.total_base);
  ASSERT_EQ(board.finance->recent_vouchers.size(), 1u);
  EXPECT_EQ(board.finance->recent_vouchers[0], &vouchers[0]);
}

}  // namespace
}  // namespace tarvo::domain::reports
