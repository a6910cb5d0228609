// Customer balances sum the vouchers of each booking id in one pass; these cases are the ones the shared
// vectors do not hold: one id carried by two bookings in different currencies, long ids, and ids only
// vouchers name. The one-pass customer and supplier balances are also held to the rules written out plainly,
// over a mixed office.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "domain/finance/balances.hpp"
#include "domain/finance/tests/mixed_office.hpp"

namespace tarvo::domain::finance {
namespace {

const std::string kShared = "6f1c2a9e-0d4b-4f7a-8c3e-5b9d1e2f3a40";
const std::string kUnlisted = "0a9b8c7d-6e5f-4a3b-9c2d-1e0f9a8b7c6d";

// Builds a voucher of traveler t1. The id is put together before booking and date are moved away,
// and type is read from direction before that is moved too; moving any of them earlier would leave
// these fields built from emptied strings.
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
  // Two live bookings share one id but sell in USD and SYP; the second has no supplier, traveler
  // or cost. The third is cancelled, so neither it nor its voucher may give a row.
  const std::vector<BalanceBooking> bookings = {
      {kShared, "USD", 100, "USD", 80, "s1", {"t1"}, "confirmed", "2026-10-10"},
      {kShared, "SYP", 1300000, "SYP", std::nullopt, std::nullopt, {}, "processing", std::nullopt},
      {"b2", "EUR", 50, "EUR", std::nullopt, std::nullopt, {"t2"}, "cancelled", std::nullopt}};
  // Order matters here: the first voucher of kUnlisted is in SYP with an empty name, the later one
  // in USD with a real name, so currency and name must come from different vouchers.
  const std::vector<Voucher> vouchers = {
      customer_voucher(kShared, "in", 50, "USD", 1, "2026-09-15"),
      customer_voucher(kUnlisted, "in", 650000, "SYP", 12500, "2026-10-05", ""),
      customer_voucher(kShared, "in", 650000, "SYP", 12500, "2026-10-05", "زبون"),
      customer_voucher(kShared, "out", 10, "EUR", 0.9, "2026-08-20"),
      customer_voucher(kUnlisted, "in", 20, "USD", 1, "2026-10-06", "ضيف"),
      customer_voucher("b2", "in", 5, "EUR", 0.9, "2026-10-01")};

  const auto rows = customer_balances(bookings, pointers(vouchers), rates);
  // Two rows for the shared id and one for the unlisted id. The assert stops the test before the
  // indexing below could run past a shorter result.
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rows[i].booking_id, kShared);
    EXPECT_EQ(rows[i].currency, bookings[i].sale_currency);
    // Both rows count the same three vouchers, each in its own currency, and the doubles must
    // match exactly, not within a tolerance.
    EXPECT_EQ(rows[i].paid, paid_by_customer(vouchers, kShared, bookings[i].sale_currency, rates));
    EXPECT_EQ(rows[i].party_name, "زبون");
  }
  EXPECT_EQ(rows[0].traveler_id, "t1");
  // The vouchers of this id name t1, yet a listed booking takes its traveler from its own list,
  // which is empty here.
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

// customer_balances as the rule reads, with paid_by_customer per row.
std::vector<CustomerBalanceRow> plain_customer_balances(const MixedOffice& office) {
  const auto& vouchers = office.vouchers;
  // Takes the first traveler voucher of the id, in list order, whose name is neither absent nor
  // empty.
  const auto first_name = [&](const std::string& booking_id) -> std::optional<std::string> {
    for (const auto& v : vouchers)
      if (v.booking_id == booking_id && v.party_type == "traveler" && v.party_name && !v.party_name->empty())
        return v.party_name;
    return std::nullopt;
  };
  std::vector<CustomerBalanceRow> rows;
  for (const auto& b : office.bookings) {
    // Only the row is dropped: the search for unlisted ids below still looks through cancelled
    // bookings, so their vouchers do not come back as an unlisted id.
    if (b.status == "cancelled") continue;
    const double paid = paid_by_customer(vouchers, b.id, b.sale_currency, office.rates);
    // Stays empty when the booking has no sale amount, so an unknown price does not turn into a
    // negative remainder.
    std::optional<double> remaining;
    if (b.sale_amount) remaining = round_money(*b.sale_amount - paid, b.sale_currency);
    std::optional<std::string> traveler;
    if (!b.traveler_ids.empty()) traveler = b.traveler_ids.front();
    rows.push_back({b.id, traveler, b.sale_currency, b.sale_amount, paid, remaining, first_name(b.id)});
  }
  // Ids already given a row by the voucher loop. Unlisted ids follow the booking rows, in the
  // order of their first traveler voucher.
  std::vector<std::string> seen;
  for (const auto& v : vouchers) {
    if (!v.booking_id || v.party_type != "traveler") continue;
    const auto& id = *v.booking_id;
    if (std::ranges::any_of(office.bookings, [&](const auto& b) { return b.id == id; })) continue;
    if (std::ranges::find(seen, id) != seen.end()) continue;
    seen.push_back(id);
    // This runs at the first traveler voucher of the id, which therefore sets the party and
    // currency, while paid still sums the whole list.
    rows.push_back({id, v.party_id, v.currency, std::nullopt,
                    paid_by_customer(vouchers, id, v.currency, office.rates), std::nullopt, first_name(id)});
  }
  return rows;
}

// supplier_balances as the rule reads, one voucher after the other with amount_in and rate_on.
std::vector<SupplierBalanceRow> plain_supplier_balances(const MixedOffice& office) {
  std::vector<SupplierBalanceRow> rows;
  // Finds the row of a supplier and currency or appends an empty one, so rows keep the order of
  // first use. The reference is good only until the next append, which may move the vector's
  // contents; callers use it before asking for another row.
  const auto row = [&](const std::string& supplier, const std::string& currency) -> SupplierBalanceRow& {
    for (auto& r : rows)
      if (r.supplier_id == supplier && r.currency == currency) return r;
    return rows.emplace_back(SupplierBalanceRow{supplier, currency, 0, 0, 0, std::nullopt});
  };
  // Costs go in before vouchers, so rows known from bookings come ahead of those that only
  // vouchers open. Bookings sharing an id each add their own cost.
  for (const auto& b : office.bookings)
    if (b.supplier_id && b.status != "cancelled" && b.cost_amount)
      row(*b.supplier_id, b.cost_currency).cost += *b.cost_amount;
  for (const auto& v : office.vouchers) {
    if (v.party_type != "supplier" || !v.party_id) continue;
    // The voucher's own currency stands when it names no booking or one the list does not hold.
    std::string currency = v.currency;
    const auto booking =
        std::ranges::find_if(office.bookings, [&](const auto& b) { return b.id == v.booking_id; });
    // The search stops at the first booking with the id, so for a repeated id that one alone
    // decides the currency and whether the voucher counts.
    if (v.booking_id && booking != office.bookings.end()) {
      // The cost of a cancelled booking was left out above, so payments tied to it are left out as
      // well.
      if (booking->status == "cancelled") continue;
      currency = booking->cost_currency;
    }
    auto& target = row(*v.party_id, currency);
    // Money out raises paid and money in lowers it: 100 out and 30 back in, after conversion,
    // leave 70.
    target.paid +=
        (v.direction == "out" ? 1.0 : -1.0) *
        amount_in(RatedAmount{v.amount, v.currency, v.rate_to_base, v.date}, currency, office.rates);
    if (!target.party_name && v.party_name && !v.party_name->empty()) target.party_name = v.party_name;
  }
  for (auto& r : rows) {
    // Remaining is taken from the raw sums before they are overwritten. At two decimals, cost
    // 10.004 and paid 5.006 leave 4.998, so 5.00; subtracting the rounded 10.00 and 5.01 would
    // give 4.99.
    r.remaining = round_money(r.cost - r.paid, r.currency);
    r.cost = round_money(r.cost, r.currency);
    r.paid = round_money(r.paid, r.currency);
  }
  return rows;
}

TEST(BalancesInOnePass, GiveWhatThePlainRulesGiveOnAMixedOffice) {
  // With true, every tenth booking repeats the id of the one before it, which brings the
  // first-booking rule for suppliers into play.
  const MixedOffice office{true};
  const auto customers = customer_balances(office.bookings, pointers(office.vouchers), office.rates);
  const auto expected_customers = plain_customer_balances(office);
  ASSERT_EQ(customers.size(), expected_customers.size());
  // Rows are compared by position, so their order is part of what is checked, not just their
  // contents.
  for (std::size_t i = 0; i < customers.size(); ++i) {
    const auto& got = customers[i];
    const auto& want = expected_customers[i];
    SCOPED_TRACE("customer row " + std::to_string(i) + " of " + want.booking_id);
    EXPECT_EQ(got.booking_id, want.booking_id);
    EXPECT_EQ(got.traveler_id, want.traveler_id);
    EXPECT_EQ(got.currency, want.currency);
    EXPECT_EQ(got.sale, want.sale);
    EXPECT_EQ(got.paid, want.paid);
    EXPECT_EQ(got.remaining, want.remaining);
    EXPECT_EQ(got.party_name, want.party_name);
  }

  const auto suppliers = supplier_balances(office.bookings, pointers(office.vouchers), office.rates);
  const auto expected_suppliers = plain_supplier_balances(office);
  ASSERT_EQ(suppliers.size(), expected_suppliers.size());
  for (std::size_t i = 0; i < suppliers.size(); ++i) {
    const auto& got = suppliers[i];
    const auto& want = expected_suppliers[i];
    SCOPED_TRACE("supplier row " + std::to_string(i) + " of " + want.supplier_id + " " + want.currency);
    EXPECT_EQ(got.supplier_id, want.supplier_id);
    EXPECT_EQ(got.currency, want.currency);
    // Exact equality on sums of doubles: adding the same amounts in another order can change the
    // last bits before rounding.
    EXPECT_EQ(got.cost, want.cost);
    EXPECT_EQ(got.paid, want.paid);
    EXPECT_EQ(got.remaining, want.remaining);
    EXPECT_EQ(got.party_name, want.party_name);
  }
}

}  // namespace
}  // namespace tarvo::domain::finance
