#pragma once
// An office with every case the balance rules meet, generated the same way on every run: four currencies (one
// without rates), rates on several dates and twice on one, cancelled bookings, ids only vouchers name,
// refunds, reversals, supplier money without a booking, vouchers without a party id or a name; and, when
// asked, ids carried by two bookings. Ids have the UUID form, so the office can also be stored.
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "domain/finance/balances.hpp"

namespace tarvo::domain::finance {

struct MixedOffice {
  std::vector<BalanceBooking> bookings;
  std::vector<Voucher> vouchers;  // created_at set, in creation order
  std::vector<DatedRate> rates = {{"SYP", "2026-09-01", 13000}, {"SYP", "2026-10-01", 12000},
                                  {"SYP", "2026-10-01", 12100}, {"EUR", "2026-09-15", 0.9},
                                  {"EUR", "2026-11-01", 0.93},  {"SYP", "2026-12-01", 11500}};

  static std::string uuid(const char* prefix, std::size_t n) {
    char text[40];
    std::snprintf(text, sizeof text, "%s-%04zx-4f7a-8c3e-5b9d1e2f3a40", prefix, n % 0x10000);
    return text;
  }

  explicit MixedOffice(bool repeatedIds) {
    std::mt19937 random(20260918);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const char* currencies[] = {"USD", "SYP", "EUR", "TRY"};
    const auto date = [&] {
      char text[32];
      std::snprintf(text, sizeof text, "2026-%02zu-%02zu", 8 + pick(5), 1 + pick(28));
      return std::string{text};
    };
    for (std::size_t i = 0; i < 120; ++i) {
      BalanceBooking b;
      // Every tenth booking may repeat the id before it, in its own currency.
      b.id = repeatedIds && i % 10 == 9 ? bookings.back().id : uuid("b0000000", i);
      b.sale_currency = currencies[pick(4)];
      if (pick(8) != 0) b.sale_amount = static_cast<double>(pick(500000)) / 100;
      b.cost_currency = pick(3) == 0 ? b.sale_currency : currencies[pick(4)];
      if (pick(6) != 0) b.cost_amount = static_cast<double>(pick(300000)) / 100;
      if (pick(5) != 0) b.supplier_id = uuid("5a000000", pick(6));
      if (pick(7) != 0) b.traveler_ids = {uuid("7a000000", pick(40))};
      b.status = pick(5) == 0 ? "cancelled" : "confirmed";
      b.date = date();
      bookings.push_back(std::move(b));
    }
    for (std::size_t i = 0; i < 900; ++i) {
      Voucher v;
      if (!vouchers.empty() && pick(12) == 0) {  // a reversal: the mirror of an earlier voucher
        v = vouchers[pick(vouchers.size())];
        v.reverses_id = v.id;
        v.id = uuid("c0000000", i * 7919);
        v.direction = v.direction == "in" ? "out" : "in";
        v.date = date();
      } else {
        v.id = uuid("a0000000", i * 7919);  // ids in another order than the vouchers
        const auto party = pick(10);
        v.party_type = party < 5 ? "traveler" : party < 9 ? "supplier" : "expense";
        v.type = v.party_type == "expense" ? "expense" : pick(4) == 0 ? "refund" : "in";
        v.direction = pick(3) == 0 ? "out" : "in";
        v.currency = currencies[pick(4)];
        v.amount = v.currency == "SYP" ? static_cast<double>(100000 + pick(2000000))
                                       : static_cast<double>(1 + pick(200000)) / 100;
        v.rate_to_base = v.currency == "USD"   ? 1
                         : v.currency == "SYP" ? static_cast<double>(12000 + pick(1500))
                                               : 0.85 + static_cast<double>(pick(10)) / 100;
        const auto booking = pick(10);
        if (v.party_type != "expense" && booking < 7)
          v.booking_id = bookings[pick(bookings.size())].id;
        else if (v.party_type != "expense" && booking < 9)
          v.booking_id = uuid("e0000000", pick(15));  // a booking the list does not hold
        if (pick(8) != 0)
          v.party_id = v.party_type == "supplier" ? uuid("5a000000", pick(6)) : uuid("7a000000", pick(40));
        const auto name = pick(4);
        if (name == 1) v.party_name = "";
        if (name >= 2) v.party_name = "طرف " + std::to_string(pick(5));
        v.date = date();
      }
      // Two vouchers a second, so that the id orders those of one second.
      char created[48];
      std::snprintf(created, sizeof created, "2026-12-20T10:%02zu:%02zu.000Z", i / 2 / 60 % 60, i / 2 % 60);
      v.created_at = created;
      vouchers.push_back(std::move(v));
    }
  }
};

}  // namespace tarvo::domain::finance
