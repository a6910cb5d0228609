// tarvo-rules-bench: dashboard and receivables over a large office, C++ rules. The data set is generated from
// a seed with the same steps as bench/rules/bench.ts, so both print the same receivables total.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "domain/reports/dates.hpp"
#include "domain/reports/reports.hpp"

namespace {

using namespace tarvo::domain::reports;

constexpr int kBookings = 50000;
constexpr int kVouchers = 200000;
constexpr int kRuns = 5;
// Fixed rather than read from the clock, so the reports get the same date on every run.
const std::string kToday = "2026-12-31";

// mulberry32, as in the TypeScript generator.
class Random {
 public:
  explicit Random(std::uint32_t seed) : a_(seed) {}
  // The state advances by a constant and a copy of it is mixed. The arithmetic relies on unsigned
  // 32-bit wraparound; dividing by 2^32 gives a value from 0 up to but not including 1.
  double next() {
    a_ += 0x6D2B79F5u;
    std::uint32_t t = a_;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
  }
  // Uses exactly one draw and gives 0 to n - 1: a draw of 0.5 with n = 5 gives 2.
  int below(int n) { return static_cast<int>(std::floor(next() * n)); }

 private:
  std::uint32_t a_;
};

struct Office {
  std::vector<DatedRate> rates;
  std::vector<ReportBooking> bookings;
  std::vector<Voucher> vouchers;
  std::vector<ReportCashbox> cashboxes;
  std::vector<ReportTraveler> travelers;
};

// Text already at or over the width is returned whole: 42 at width 6 gives "000042".
std::string padded(int value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// Every draw comes from one sequence, so the order of the r.below calls is part of the data.
// Adding, removing or moving one shifts all later values and changes the printed total.
Office office() {
  const char* currencies[] = {"USD", "USD", "EUR", "SYP", "TRY"};
  const char* statuses[] = {"draft", "docs_pending", "processing", "confirmed", "done", "cancelled"};
  Random r(42);
  const auto day = [](int n) { return add_days("2026-01-01", n); };
  Office o;
  // d runs 0, 7, ... 364, which gives 53 dates with three rates each.
  for (int d = 0; d < 365; d += 7) {
    o.rates.push_back({"EUR", day(d), 0.85 + r.below(1000) / 10000.0});
    o.rates.push_back({"SYP", day(d), 11000.0 + r.below(3000)});
    o.rates.push_back({"TRY", day(d), 30 + r.below(500) / 100.0});
  }
  for (int i = 0; i < kBookings; ++i) {
    ReportBooking b;
    b.sale_currency = currencies[r.below(5)];
    // Drawn ahead of the travel date and amounts although it is used last; moving it would change
    // the values of those fields.
    const std::string created = day(r.below(365));
    b.id = "b" + std::to_string(i);
    b.number = "B" + std::to_string(i);
    b.service_type_id = "st" + std::to_string(i % 5);
    // Bookings 0, 17, 34 and so on have no supplier; the missing costs and cost currencies below
    // follow similar cycles of 11 and 3. A skipped field also skips its draw, so the number of
    // draws differs between bookings.
    if (i % 17 != 0) b.supplier_id = "s" + std::to_string(i % 300);
    b.traveler_ids = {"t" + std::to_string(i % 20000)};
    b.travel_date = day(r.below(365));
    b.sale_amount = 100 + r.below(500000) / 100.0;
    if (i % 11 != 0) b.cost_amount = 50 + r.below(300000) / 100.0;
    if (i % 3 != 0) b.cost_currency = currencies[r.below(5)];
    b.status = statuses[r.below(6)];
    b.created_by = "u" + std::to_string(i % 10);
    b.created_at = created + "T10:00:00.000Z";
    o.bookings.push_back(std::move(b));
  }
  for (int i = 0; i < kVouchers; ++i) {
    // The reference stays valid because no booking is added after this point.
    const auto& booking = o.bookings[static_cast<std::size_t>(r.below(kBookings))];
    // 0 to 5 are receipts from travellers, 6 and 7 payments to suppliers, 8 an expense and 9 a
    // transfer.
    const int kind = r.below(10);
    const std::string currency = currencies[r.below(5)];
    const bool to_supplier = kind >= 6 && kind < 8;
    Voucher v;
    v.id = "v" + std::to_string(i);
    v.type = kind < 6 ? "in" : to_supplier ? "out" : kind == 8 ? "expense" : "transfer";
    v.direction = kind < 6 ? "in" : "out";
    v.amount = 1 + r.below(100000) / 100.0;
    v.currency = currency;
    v.rate_to_base = currency == "USD" ? 1 : currency == "EUR" ? 0.9 : currency == "SYP" ? 12000 : 32;
    v.cashbox_id = "c" + std::to_string(r.below(8));
    if (kind != 8) v.booking_id = booking.id;
    v.party_type = kind < 6 ? "traveler" : to_supplier ? "supplier" : kind == 8 ? "expense" : "cashbox";
    if (kind < 6) v.party_id = booking.traveler_ids.front();
    // For a booking without a supplier, the payment's party stays unset as well.
    if (to_supplier) v.party_id = booking.supplier_id;
    if (kind == 8) v.party_name = "مصاريف";
    v.date = day(r.below(365));
    // Numbers start at 1 while ids start at 0, so "v0" carries "2026-000001".
    v.number = "2026-" + padded(i + 1, 6);
    v.created_at = day(r.below(365)) + "T00:00:00.000Z";
    o.vouchers.push_back(std::move(v));
  }
  for (int i = 0; i < 8; ++i) {
    o.cashboxes.push_back({"c" + std::to_string(i), "صندوق " + std::to_string(i), currencies[i % 5], i != 7});
  }
  for (int i = 0; i < 20000; ++i) {
    o.travelers.push_back({"t" + std::to_string(i), "مسافر " + std::to_string(i), std::nullopt,
                           "N" + std::to_string(i), day(r.below(900))});
  }
  return o;
}

// CPU time of the whole process, summed over its threads, in milliseconds.
double cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Takes a copy, so the caller's order survives the sort. The input must not be empty; with five
// runs the result is element 2, and an even count would give the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Timing {
  double wall_ms;
  double cpu_ms;  // steadier than wall time on a busy machine
};

// The CPU readings enclose the wall readings, so the small cost of reading the steady clock falls
// into CPU time. The two medians are taken separately and may come from different runs.
template <typename Run>
Timing measure(Run&& run) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < kRuns; ++i) {
    const double start_cpu = cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    run();
    wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(cpu_ms() - start_cpu);
  }
  return {median(wall), median(cpu)};
}

}  // namespace

int main() {
  const Office o = office();
  double total = 0;
  // Each run overwrites total, and printing it at the end makes the result of the measured work
  // used.
  const auto owed =
      measure([&] { total = receivables(o.bookings, o.vouchers, o.rates, kToday, {}).total_base; });
  // Passed by address while empty, so the dashboard gets an empty list of documents and not a null
  // pointer.
  const std::vector<ReportDocument> documents;
  const DashboardFinanceInput finance{o.cashboxes, o.vouchers, o.rates, true};
  const auto board = measure([&] { dashboard(kToday, o.bookings, o.travelers, &documents, &finance); });
  std::printf("cpp_dashboard_ms %.1f\ncpp_dashboard_cpu_ms %.1f\n", board.wall_ms, board.cpu_ms);
  std::printf("cpp_receivables_ms %.1f\ncpp_receivables_cpu_ms %.1f\n", owed.wall_ms, owed.cpu_ms);
  // 17 significant digits identify a double exactly, so two totals can be compared digit for
  // digit.
  std::printf("cpp_receivables_total %.17g\n", total);
  return 0;
}
