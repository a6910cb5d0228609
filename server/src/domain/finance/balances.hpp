#pragma once
// What customers still owe per booking, what is owed to suppliers per currency, and supplier statements.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/finance/customer_payments.hpp"
#include "domain/finance/money.hpp"
#include "domain/finance/vouchers.hpp"

namespace tarvo::domain::finance {

struct BalanceBooking {
  std::string id;
  std::string sale_currency;
  std::optional<double> sale_amount;
  std::string cost_currency;  // the sale currency when the booking has no cost currency
  std::optional<double> cost_amount;
  std::optional<std::string> supplier_id;
  std::vector<std::string> traveler_ids;
  std::string status;
  std::optional<std::string> date;
};

struct CustomerBalanceRow {
  std::string booking_id;
  std::optional<std::string> traveler_id;
  std::string currency;
  std::optional<double> sale;
  double paid = 0;
  std::optional<double> remaining;
  std::optional<std::string> party_name;
};

// What customer balances read of a booking, as views into the caller's records: an office's list is read
// without a record of its own per booking.
struct CustomerBooking {
  std::string_view id;
  std::string_view sale_currency;
  std::optional<double> sale_amount;
  std::optional<std::string_view> traveler_id;  // the first traveller
  bool open = true;                             // is_open_booking of its status
};

// A CustomerBalanceRow as views, valid during the visit that receives it.
struct CustomerBalanceView {
  std::string_view booking_id;
  std::optional<std::string_view> traveler_id;
  std::string_view currency;
  std::optional<double> sale;
  double paid = 0;
  std::optional<double> remaining;
  std::optional<std::string_view> party_name;
};

struct SupplierBalanceRow {
  std::string supplier_id;
  std::string currency;
  double cost = 0;
  double paid = 0;
  double remaining = 0;
  std::optional<std::string> party_name;
};

struct StatementLine {
  std::string date;
  std::string kind;  // "booking" or "voucher"
  std::string ref_id;
  std::optional<std::string> number;
  std::string description;
  double debit = 0;
  double credit = 0;
  double balance = 0;
};

struct StatementCurrency {
  std::string currency;
  std::vector<StatementLine> lines;
  double balance = 0;
};

bool is_open_booking(std::string_view status);

double amount_in(const Voucher& v, std::string_view code, const RateLookup& rates);

double paid_by_customer(const std::vector<Voucher>& vouchers, std::string_view booking_id,
                        std::string_view currency, const std::vector<DatedRate>& rates);
double paid_to_supplier(const std::vector<Voucher>& vouchers, std::string_view booking_id,
                        std::string_view currency, const std::vector<DatedRate>& rates);

// Vouchers are passed by pointer so that callers can hand over a filtered list without copying.
std::vector<CustomerBalanceRow> customer_balances(const std::vector<BalanceBooking>& bookings,
                                                  const std::vector<const Voucher*>& vouchers,
                                                  const std::vector<DatedRate>& rates);
// supplier_balances with the vouchers added one at a time, in their order, for callers that stream them.
class SupplierTotals {
 public:
  // Both lists must outlive it.
  SupplierTotals(const std::vector<BalanceBooking>& bookings, const std::vector<DatedRate>& rates);
  // A supplier voucher (party "supplier"); without a party id it counts nowhere.
  void add(const VoucherView& v);
  std::vector<SupplierBalanceRow> rows() &&;

 private:
  SupplierBalanceRow& row(std::string_view supplier, std::string_view currency);

  const std::vector<BalanceBooking>& bookings_;
  RateTable rates_;
  IdIndex booking_ids_;  // the first booking of each id
  IdIndex keys_;         // supplier and currency, joined, to their row
  std::string key_;
  std::vector<SupplierBalanceRow> rows_;  // cost and paid unrounded until the end
};

// customer_balances over payments already summed, for callers that feed the vouchers as they read them.
std::vector<CustomerBalanceRow> customer_balance_rows(const std::vector<BalanceBooking>& bookings,
                                                      const CustomerPayments& payments);
// The same rows handed one at a time, for callers that write them out as they go.
void each_customer_balance(const std::vector<CustomerBooking>& bookings, const CustomerPayments& payments,
                           const std::function<void(const CustomerBalanceView&)>& visit);
std::vector<SupplierBalanceRow> supplier_balances(const std::vector<BalanceBooking>& bookings,
                                                  const std::vector<const Voucher*>& vouchers,
                                                  const std::vector<DatedRate>& rates);
std::vector<StatementCurrency> supplier_statement(std::string_view supplier_id,
                                                  const std::vector<BalanceBooking>& bookings,
                                                  const std::vector<const Voucher*>& vouchers,
                                                  const std::vector<DatedRate>& rates);

std::vector<const Voucher*> pointers(const std::vector<Voucher>& vouchers);

}  // namespace tarvo::domain::finance
