/*
 * Declares the plain inputs, results and shared helpers that the reports are built from. Callers
 * pass whole lists by reference and get back a result struct; the profit report also feeds the
 * monthly profit and loss. Amounts ending in _base are in the base currency, while the others are
 * in the currency named beside them. Dates travel as text and are compared as text, so they need a
 * fixed-width year-first form. Pointers to vouchers in a result refer to the caller's list, which
 * must stay alive and unchanged in size while they are used.
 */
#pragma once
// Report rules: profitability, cash movement, receivables with ageing, payables, monthly profit and loss and
// the dashboard, over plain lists. Results match the TypeScript rules bit for bit.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/finance/balances.hpp"
#include "domain/finance/money.hpp"
#include "domain/finance/vouchers.hpp"

namespace tarvo::domain::reports {

using finance::DatedRate;
using finance::RateLookup;
using finance::Voucher;

inline constexpr int kPassportWarningMonths = 6;
inline constexpr int kVisaWarningDays = 60;
inline constexpr std::size_t kAttentionLimit = 20;

using Names = std::unordered_map<std::string, std::string>;

// One booking as the reports read it. Profit counts it by travel_date but converts its amounts by
// created_at.
struct ReportBooking {
  std::string id;
  std::optional<std::string> number;
  std::string service_type_id;
  std::optional<std::string> supplier_id;
  std::vector<std::string> traveler_ids;
  std::string travel_date;
  double sale_amount = 0;
  std::string sale_currency;
  // Counts as 0 in the profit report when not set.
  std::optional<double> cost_amount;
  // Falls back to sale_currency when not set, both for profit and for balances.
  std::optional<std::string> cost_currency;
  // The value "cancelled" makes the profit report ignore the agreed amounts and use the booking's
  // vouchers instead.
  std::string status;
  std::optional<std::string> created_by;
  // A timestamp that starts with the date, such as 2026-07-01T10:00:00.000Z; the first ten
  // characters pick the exchange rate.
  std::string created_at;
};

struct ReportCashbox {
  std::string id;
  std::string name;
  std::string currency;
  bool is_active = true;
};

struct ReportTraveler {
  std::string id;
  std::string full_name;
  std::optional<std::string> mobile;
  std::optional<std::string> passport_no;
  std::optional<std::string> passport_expiry;
};

struct ReportDocument {
  std::string traveler_id;
  std::string type_key;
  std::optional<std::string> expiry_date;
};

// Ageing buckets in order: d0_30, d31_60, d61_90, d90_plus.
inline constexpr std::array<std::string_view, 4> kAgingBuckets = {"d0_30", "d31_60", "d61_90", "d90_plus"};
using Aging = std::array<double, 4>;

// Small rules.
double round_base(double x);
// The voucher's amount in base currency, unrounded, positive when its direction equals dir and
// negative otherwise. Callers round after summing. rate_to_base must not be zero, because it is
// the divisor.
double voucher_base(const Voucher& v, std::string_view dir);
// Keeps the input order and returns pointers into the given vector, so do not pass a temporary or
// grow the vector while they are in use.
std::vector<const Voucher*> without_transfers(const std::vector<Voucher>& vouchers);
double to_base_on(double amount, std::string_view currency, std::string_view date, const RateLookup& rates);
// Currencies that have no rate on any date, sorted and without duplicates. The base currency is
// never listed.
std::vector<std::string> missing_rates(const std::vector<std::string>& currencies,
                                       const std::vector<DatedRate>& rates);
// Percentage with one decimal, or no value when there were no sales to divide by.
std::optional<double> margin_pct(double profit, double sale);
std::size_t aging_bucket(long long days);  // index into kAgingBuckets
finance::BalanceBooking as_balance_booking(const ReportBooking& b);

// Sums over a set of rows, used alike for one group and for the whole report.
struct ProfitTotals {
  long long bookings = 0;
  double sale_base = 0;
  double cost_base = 0;
  double profit_base = 0;
  std::optional<double> margin_pct;
};

// One booking's result. For a cancelled booking, sale is what the customer's vouchers net to and
// cost is what the supplier's net to, so both can be 0 or even negative.
struct ProfitRow {
  std::string booking_id;
  std::optional<std::string> number;
  std::string travel_date;
  std::string service_name;
  std::string user_name;
  std::string status;
  bool cancelled = false;
  double sale = 0;
  std::string sale_currency;
  double cost = 0;
  std::string cost_currency;
  double sale_base = 0;
  double cost_base = 0;
  double profit_base = 0;
};

// The key tells groups apart and the label is for display. Two groups can carry the same label,
// for example two services whose names are unknown.
struct ProfitGroup {
  std::string key;
  std::string label;
  ProfitTotals totals;
};

struct ProfitReport {
  std::string from;
  std::string to;
  std::string group_by;  // "service", "month" or "user"
  std::vector<ProfitGroup> groups;
  // Sorted by travel date, then by number.
  std::vector<ProfitRow> rows;
  ProfitTotals totals;
  // While this is not empty, some base amounts were converted one to one and the totals are only
  // indicative.
  std::vector<std::string> missing_rates;
};

// Both from and to are included.
ProfitReport profit_report(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                           const std::vector<DatedRate>& rates, const Names& service_names,
                           const Names& user_names, const std::string& from, const std::string& to,
                           const std::string& group_by);

struct CashTotals {
  std::string currency;
  double opening = 0;
  double total_in = 0;
  double total_out = 0;
  double closing = 0;
};

struct CashboxMovement {
  std::string cashbox_id;
  std::string name;
  CashTotals totals;
};

struct CashLine {
  std::string voucher_id;
  std::string date;
  std::optional<std::string> number;
  std::string type;
  std::string cashbox_id;
  std::string cashbox_name;
  std::optional<std::string> party_name;
  std::optional<std::string> note;
  std::string currency;
  double in = 0;
  double out = 0;
  double balance = 0;
};

struct CashMovement {
  std::string from;
  std::string to;
  std::optional<std::string> cashbox_id;
  std::vector<CashboxMovement> cashboxes;
  std::vector<CashTotals> currencies;
  std::vector<CashLine> lines;
};

CashMovement cash_movement(const std::vector<ReportCashbox>& cashboxes, const std::vector<Voucher>& vouchers,
                           const std::string& from, const std::string& to,
                           const std::optional<std::string>& cashbox_id);

// What one traveler owes in one currency. Someone who owes in USD and in SYP gets two rows.
struct ReceivableRow {
  std::optional<std::string> traveler_id;
  std::string name;
  std::optional<std::string> mobile;
  std::string currency;
  long long bookings = 0;
  double sale = 0;
  double paid = 0;
  double remaining = 0;
  // Days counted from the booking's creation date to as_of: created 2026-07-01 and seen on
  // 2026-10-10 gives 101.
  long long oldest_days = 0;
  // In the row's own currency. With 50 owed for 101 days and 40 owed for 5 days, d90_plus holds 50
  // and d0_30 holds 40.
  Aging aging{};
  double remaining_base = 0;
};

struct Receivables {
  std::string as_of;
  std::vector<ReceivableRow> rows;
  double total_base = 0;
  Aging aging_base{};
  std::vector<std::string> missing_rates;
};

// travelers: id → traveller (may be empty: no directory).
Receivables receivables(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                        const std::vector<DatedRate>& rates, const std::string& as_of,
                        const std::unordered_map<std::string, ReportTraveler>& travelers);

struct PayableRow {
  std::string supplier_id;
  std::string name;
  std::string currency;
  double cost = 0;
  double paid = 0;
  double remaining = 0;
  double remaining_base = 0;
};

struct Payables {
  std::string as_of;
  std::vector<PayableRow> rows;
  double total_base = 0;
  std::vector<std::string> missing_rates;
};

Payables payables(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                  const std::vector<DatedRate>& rates, const std::string& as_of, const Names& supplier_names);

struct ExpenseLine {
  std::string name;
  // Leaves out reversed vouchers and their reversals, although amount_base includes both, so the
  // count can be lower than the number of vouchers behind the amount.
  long long vouchers = 0;
  double amount_base = 0;
};

struct Pnl {
  std::string month;
  std::string from;
  std::string to;
  ProfitTotals bookings;
  std::vector<ExpenseLine> expenses;
  double expenses_base = 0;
  // Booking profit less expenses_base; negative in a month that lost money.
  double net_base = 0;
  std::vector<std::string> missing_rates;
};

Pnl profit_and_loss(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                    const std::vector<DatedRate>& rates, const Names& service_names, const Names& user_names,
                    const std::string& month);

struct AttentionItem {
  std::string kind;  // "missing_docs", "passport_expiring" or "visa_expiring"
  std::string ref_id;
  std::string title;
  std::optional<std::string> detail;
  std::optional<std::string> date;
  std::optional<long long> days_left;
};

struct DashboardCashbox {
  std::string id;
  std::string name;
  std::string currency;
  double balance = 0;
};

struct DashboardFinance {
  std::vector<DashboardCashbox> cashboxes;
  std::optional<double> receivables_base;
  std::vector<std::string> missing_rates;
  std::vector<const Voucher*> recent_vouchers;  // point into the input vouchers
};

struct Dashboard {
  std::string today;
  long long open_bookings = 0;
  long long docs_pending = 0;
  std::vector<AttentionItem> items;
  long long missing_docs = 0;
  long long passport_expiring = 0;
  long long visa_expiring = 0;
  std::optional<DashboardFinance> finance;
};

// Holds references, so the three lists must outlive this struct; never fill it from temporaries.
struct DashboardFinanceInput {
  const std::vector<ReportCashbox>& cashboxes;
  const std::vector<Voucher>& vouchers;
  const std::vector<DatedRate>& rates;
  bool receivables = true;
};

// The documents pointer may be null. The finance part of the result points into finance->vouchers,
// so keep that list alive as long as the dashboard.
Dashboard dashboard(const std::string& today, const std::vector<ReportBooking>& bookings,
                    const std::vector<ReportTraveler>& travelers,
                    const std::vector<ReportDocument>* documents, const DashboardFinanceInput* finance);

}  // namespace tarvo::domain::reports
