/*
 * Runs an office's reports: small local readers turn SQL rows into the records the rules take, and
 * the report functions combine those readers, narrow the vouchers with a WHERE fragment where they
 * can, and return what the rule computes. The tenant id is always bound as ?1, so a fragment
 * numbers its own values from ?2 and the params must be listed in that same order. Bookings and
 * vouchers reach the rules already sorted. Nothing is kept between calls.
 */
#include "app/reports.hpp"

#include <algorithm>
#include <unordered_map>

#include "app/finance_balances.hpp"
#include "domain/reports/dates.hpp"
#include "domain/reports/json.hpp"

namespace tarvo::app::reports {
namespace {

using nlohmann::json;
using rules::Names;
using Vouchers = std::vector<domain::finance::Voucher>;

// The device orders both lists the same way; the rules keep input order among equals.
constexpr const char* kBookingColumns =
    "SELECT id, number, service_type_id, supplier_id, traveler_ids, travel_date, sale_amount, sale_currency, "
    "cost_amount, cost_currency, status, created_by, created_at FROM bookings "
    "WHERE tenant_id = ?1 AND deleted_at IS NULL";
// The id comes last so that bookings with the same travel date and creation time still have one
// fixed order from run to run.
constexpr const char* kBookingOrder = " ORDER BY travel_date, created_at, id";
constexpr const char* kVoucherOrder = " ORDER BY date, created_at, id";
// What the balance rules read: no transfers, and only money of a booking or of a supplier.
constexpr const char* kBalancesOnly =
    " AND type <> 'transfer' AND (booking_id IS NOT NULL OR party_type = 'supplier')";
// The vouchers of the period's cancelled bookings: the only ones a profit row looks at.
constexpr const char* kOfCancelledInPeriod =
    "booking_id IN (SELECT id FROM bookings WHERE tenant_id = ?1 AND deleted_at IS NULL AND "
    "status = 'cancelled' AND travel_date >= ?2 AND travel_date <= ?3)";

// The texts of a JSON list; anything else gives an empty list.
std::vector<std::string> textList(const std::string& text) {
  std::vector<std::string> out;
  // With exceptions switched off, broken JSON gives a discarded value, which is not an array and
  // so ends as an empty list. In a list such as ["a", 3, "b"] the number is skipped and a and b
  // are kept.
  const json parsed = json::parse(text, nullptr, false);
  if (!parsed.is_array()) return out;
  for (const auto& item : parsed)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

// The column numbers follow the order of kBookingColumns, counted from 0. Adding or moving a
// column there means renumbering here, since nothing checks that the two agree.
void fillBooking(rules::ReportBooking& b, const store::Row& row) {
  b.id = row.text(0);
  b.number = row.optText(1);
  b.service_type_id = row.text(2);
  b.supplier_id = row.optText(3);
  b.traveler_ids = textList(row.text(4));
  b.travel_date = row.text(5);
  b.sale_amount = row.real(6);
  b.sale_currency = row.text(7);
  // A NULL cost stays absent, so the rules can tell an unknown cost from a cost of 0.
  b.cost_amount = row.isNull(8) ? std::nullopt : std::optional{row.real(8)};
  b.cost_currency = row.optText(9);
  b.status = row.text(10);
  b.created_by = row.optText(11);
  b.created_at = row.text(12);
}

// Both ends belong to the period: the queries compare with >= and <=.
struct Period {
  std::string from, to;
};

std::vector<rules::ReportBooking> readBookings(store::Connection& conn, const std::string& tenantId,
                                               const std::optional<Period>& travelling = std::nullopt) {
  std::string sql = kBookingColumns;
  store::Params params{tenantId};
  // Without a period, every booking of the office that is not deleted is read. The two dates are
  // appended after the tenant id because the added text refers to them as ?2 and ?3.
  if (travelling) {
    sql += " AND travel_date >= ?2 AND travel_date <= ?3";
    params.insert(params.end(), {travelling->from, travelling->to});
  }
  std::vector<rules::ReportBooking> out;
  // Each record is created inside the vector and filled there, so rows are not first gathered into
  // a separate result.
  conn.each(sql + kBookingOrder, params,
            [&](const store::Row& row) { fillBooking(out.emplace_back(), row); });
  return out;
}

// `where` must begin with " AND", as it continues a condition that is already there; an empty
// string adds no filter. The first entry of `params` is the tenant id.
Vouchers readVouchers(store::Connection& conn, const std::string& where, const store::Params& params) {
  return finance::readVouchers(conn, where, params, kVoucherOrder);
}

// Live cashboxes by name in byte order, as the device's SQLite sorts them.
std::vector<rules::ReportCashbox> readCashboxes(store::Connection& conn, const std::string& tenantId) {
  std::vector<rules::ReportCashbox> out;
  for (const auto& row :
       conn.query("SELECT id, name, currency, is_active FROM cashboxes WHERE tenant_id = ?1 AND "
                  "deleted_at IS NULL",
                  {tenantId})
           .rows)
    out.push_back({row.text(0), row.text(1), row.text(2), row.flag(3)});
  // std::string compares byte by byte, so the order depends on no database collation. For example,
  // "Z" (0x5A) comes before "a" (0x61). Boxes with equal names keep the order in which the query
  // gave them.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

std::vector<rules::ReportTraveler> readTravelers(store::Connection& conn, const std::string& tenantId,
                                                 bool withDuplicates) {
  std::string sql =
      "SELECT id, full_name, mobile, passport_no, passport_expiry FROM travelers WHERE tenant_id = ?1 AND "
      "deleted_at IS NULL";
  // Records marked as a duplicate of another are left out unless asked for. The dashboard works
  // without them; receivables asks for them, so that a traveler id kept on a booking still finds
  // its record.
  if (!withDuplicates) sql += " AND duplicate_of IS NULL";
  std::vector<rules::ReportTraveler> out;
  conn.each(sql + " ORDER BY id", {tenantId}, [&](const store::Row& row) {
    out.push_back({row.text(0), row.text(1), row.optText(2), row.optText(3), row.optText(4)});
  });
  return out;
}

// Only visas that have an expiry date are read, so the optional date in these records is always
// filled.
std::vector<rules::ReportDocument> readVisas(store::Connection& conn, const std::string& tenantId) {
  std::vector<rules::ReportDocument> out;
  for (const auto& row :
       conn.query("SELECT traveler_id, type_key, expiry_date FROM documents WHERE tenant_id = ?1 AND "
                  "deleted_at IS NULL AND type_key = 'visa' AND expiry_date IS NOT NULL ORDER BY id",
                  {tenantId})
           .rows)
    out.push_back({row.text(0), row.text(1), row.optText(2)});
  return out;
}

// `sql` selects id and name of one office (?1).
Names readNames(store::Connection& conn, const char* sql, const std::string& tenantId) {
  Names names;
  // The callers' queries have no condition on deletion, so an old booking or voucher can still
  // show the name its id stands for.
  conn.each(sql, {tenantId}, [&](const store::Row& row) { names.emplace(row.text(0), row.text(1)); });
  return names;
}

}  // namespace

rules::ProfitReport profit(store::Connection& conn, const std::string& tenantId, const std::string& from,
                           const std::string& to, const std::string& groupBy) {
  // The vouchers are chosen by the travel date of their cancelled booking, not by their own date.
  // With a period of 1 to 31 May, a refund dated in June still counts if the cancelled trip was on
  // 20 May.
  const Period period{from, to};
  return rules::profit_report(
      readBookings(conn, tenantId, period),
      readVouchers(conn, std::string{" AND type <> 'transfer' AND "} + kOfCancelledInPeriod,
                   {tenantId, from, to}),
      finance::readRates(conn, tenantId),
      readNames(conn, "SELECT id, name FROM service_types WHERE tenant_id = ?1", tenantId),
      readNames(conn, "SELECT id, name FROM users WHERE tenant_id = ?1", tenantId), from, to, groupBy);
}

rules::CashMovement cashMovement(store::Connection& conn, const std::string& tenantId,
                                 const std::string& from, const std::string& to,
                                 const std::optional<std::string>& cashboxId) {
  // There is no lower bound on purpose: the rule also receives the money that moved before `from`,
  // and gets both dates to tell the two parts apart.
  std::string where = " AND date <= ?2";
  store::Params params{tenantId, to};
  if (cashboxId) {
    where += " AND cashbox_id = ?3";
    // This must stay the third value, after the tenant id and `to`, to match ?3. Only the vouchers
    // are narrowed here; all cashboxes are still read, and the rule is given the id.
    params.emplace_back(*cashboxId);
  }
  return rules::cash_movement(readCashboxes(conn, tenantId), readVouchers(conn, where, params), from, to,
                              cashboxId);
}

rules::Receivables receivables(store::Connection& conn, const std::string& tenantId,
                               const std::string& asOf) {
  std::unordered_map<std::string, rules::ReportTraveler> travelers;
  // The key is copied from t.id before the record is moved, because a pair initialises its first
  // member first.
  for (auto& t : readTravelers(conn, tenantId, true)) travelers.emplace(t.id, std::move(t));
  return rules::receivables(readBookings(conn, tenantId), readVouchers(conn, kBalancesOnly, {tenantId}),
                            finance::readRates(conn, tenantId), asOf, travelers);
}

rules::Payables payables(store::Connection& conn, const std::string& tenantId, const std::string& asOf) {
  // The bookings and vouchers are the same set that receivables reads, with no date limit in the
  // query; `asOf` is left to the rule.
  return rules::payables(readBookings(conn, tenantId), readVouchers(conn, kBalancesOnly, {tenantId}),
                         finance::readRates(conn, tenantId), asOf,
                         readNames(conn, "SELECT id, name FROM suppliers WHERE tenant_id = ?1", tenantId));
}

rules::Pnl profitAndLoss(store::Connection& conn, const std::string& tenantId, const std::string& month) {
  // The month is turned into its first and last date once, and the same range then serves both the
  // vouchers and the bookings, so the two cannot cover different days.
  const auto range = rules::month_range(month);
  // The expenses of the month and the money of its cancelled bookings; names do not reach the totals.
  const auto vouchers = readVouchers(
      conn,
      std::string{" AND ((type = 'expense' AND date >= ?2 AND date <= ?3) OR (type <> 'transfer' AND "} +
          kOfCancelledInPeriod + "))",
      {tenantId, range.from, range.to});
  // The two empty arguments stand where profit passes the names of service types and users.
  return rules::profit_and_loss(readBookings(conn, tenantId, Period{range.from, range.to}), vouchers,
                                finance::readRates(conn, tenantId), {}, {}, month);
}

json dashboard(store::Connection& conn, const std::string& tenantId, const std::string& today,
               DashboardAccess access) {
  const auto bookings = readBookings(conn, tenantId);
  const auto travelers = readTravelers(conn, tenantId, false);
  const auto visas = readVisas(conn, tenantId);
  // Without access to finance the function stops here: cashboxes, vouchers and rates are not even
  // read, and the null pointer tells the rule to leave the money part out.
  if (!access.finance) return rules::to_json(rules::dashboard(today, bookings, travelers, &visas, nullptr));
  const auto cashboxes = readCashboxes(conn, tenantId);
  const auto vouchers = readVouchers(conn, "", {tenantId});
  const auto rates = finance::readRates(conn, tenantId);
  // The receivables flag travels with the money, so a caller may see finance figures while the
  // receivables total is withheld.
  const rules::DashboardFinanceInput money{cashboxes, vouchers, rates, access.receivables};
  // The answer points into the vouchers: made into JSON while they live.
  return rules::to_json(rules::dashboard(today, bookings, travelers, &visas, &money));
}

std::string officeName(store::Connection& conn, const std::string& tenantId) {
  auto found = conn.query("SELECT name FROM tenants WHERE id = ?1", {tenantId});
  // An unknown tenant gives an empty name rather than an error.
  return found.empty() ? std::string{} : found.one().text(0);
}

}  // namespace tarvo::app::reports
