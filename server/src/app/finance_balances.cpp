#include "app/finance_balances.hpp"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_map>

#include "domain/finance/balances.hpp"
#include "domain/finance/json.hpp"
#include "util/json_rows.hpp"

namespace tarvo::app::finance {
namespace {

using nlohmann::json;
namespace rules = domain::finance;
using Names = std::unordered_map<std::string, std::string>;

constexpr const char* kBookingColumns =
    "SELECT id, sale_currency, sale_amount, cost_currency, cost_amount, supplier_id, traveler_ids, status, "
    "travel_date FROM bookings WHERE tenant_id = ?1 AND deleted_at IS NULL";
constexpr const char* kVoucherColumns =
    "SELECT id, type, direction, amount, currency, rate_to_base, cashbox_id, booking_id, party_type, "
    "party_id, "
    "party_name, note, date, number, local_number, reverses_id, reversed_by, created_at FROM vouchers "
    "WHERE tenant_id = ?1";

// The first id of the JSON list text, without parsing the whole list.
std::vector<std::string> firstTraveler(const std::string& list) {
  const auto open = list.find('"');
  if (open == std::string::npos) return {};
  const auto close = list.find('"', open + 1);
  if (close == std::string::npos) return {};
  return {list.substr(open + 1, close - open - 1)};
}

void fillBooking(rules::BalanceBooking& b, const store::Row& row) {
  b.id = row.text(0);
  b.sale_currency = row.text(1);
  b.sale_amount = row.isNull(2) ? std::nullopt : std::optional{row.real(2)};
  b.cost_currency = row.optText(3).value_or(b.sale_currency);
  b.cost_amount = row.isNull(4) ? std::nullopt : std::optional{row.real(4)};
  b.supplier_id = row.optText(5);
  b.traveler_ids = firstTraveler(row.text(6));
  b.status = row.text(7);
  b.date = row.optText(8);
}

rules::BalanceBooking bookingOf(const store::Row& row) {
  rules::BalanceBooking b;
  fillBooking(b, row);
  return b;
}

void fillVoucher(rules::Voucher& v, const store::Row& row) {
  v.id = row.text(0);
  v.type = row.text(1);
  v.direction = row.text(2);
  v.amount = row.real(3);
  v.currency = row.text(4);
  v.rate_to_base = row.real(5);
  v.cashbox_id = row.text(6);
  v.booking_id = row.optText(7);
  v.party_type = row.text(8);
  v.party_id = row.optText(9);
  v.party_name = row.optText(10);
  v.note = row.optText(11);
  v.date = row.text(12);
  v.number = row.optText(13);
  v.local_number = row.optText(14);
  v.reverses_id = row.optText(15);
  v.reversed_by = row.optText(16);
  v.created_at = row.text(17);
}

std::vector<rules::BalanceBooking> readBookings(store::Connection& conn, const std::string& where,
                                                const store::Params& params) {
  std::vector<rules::BalanceBooking> out;
  conn.each(kBookingColumns + where + " ORDER BY created_at, id", params,
            [&](const store::Row& row) { fillBooking(out.emplace_back(), row); });
  return out;
}

// What the balance rules read of a voucher of one party type; the rest is left empty.
constexpr const char* kBalanceVoucherColumns =
    "SELECT type, direction, amount, currency, rate_to_base, booking_id, party_id, party_name, date "
    "FROM vouchers WHERE tenant_id = ?1 AND party_type = ?2";

// A whole office's vouchers of one party: a deque grows without moving what it holds, which for 100,000
// vouchers is most of the read, and the rules' pointers into it stay valid.
struct PartyVouchers {
  std::deque<rules::Voucher> held;
  std::vector<const rules::Voucher*> inOrder;
};

PartyVouchers readPartyVouchers(store::Connection& conn, const std::string& tenantId, const char* partyType,
                                const char* where) {
  PartyVouchers out;
  conn.each(std::string{kBalanceVoucherColumns} + where + " ORDER BY created_at, id", {tenantId, partyType},
            [&](const store::Row& row) {
              auto& v = out.held.emplace_back();
              v.type = row.text(0);
              v.direction = row.text(1);
              v.amount = row.real(2);
              v.currency = row.text(3);
              v.rate_to_base = row.real(4);
              v.booking_id = row.optText(5);
              v.party_type = partyType;
              v.party_id = row.optText(6);
              v.party_name = row.optText(7);
              v.date = row.text(8);
              out.inOrder.push_back(&v);
            });
  return out;
}

Names readNames(store::Connection& conn, const std::string& sql, const std::string& tenantId) {
  Names names;
  conn.each(sql, {tenantId}, [&](const store::Row& row) { names.emplace(row.text(0), row.text(1)); });
  return names;
}

Names travelerNames(store::Connection& conn, const std::string& tenantId) {
  return readNames(conn, "SELECT id, full_name FROM travelers WHERE tenant_id = ?1", tenantId);
}
Names supplierNames(store::Connection& conn, const std::string& tenantId) {
  return readNames(conn, "SELECT id, name FROM suppliers WHERE tenant_id = ?1", tenantId);
}

// The record's own name when the office knows the id, else the name written on its vouchers.
std::string nameOf(const Names& names, const std::optional<std::string>& id,
                   const std::optional<std::string>& written) {
  if (id)
    if (auto found = names.find(*id); found != names.end()) return found->second;
  return written.value_or("");
}

// `sql` selects one name by tenant and id.
std::optional<std::string> nameById(store::Connection& conn, const char* sql, const std::string& tenantId,
                                    const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  auto rows = conn.query(sql, {tenantId, *id});
  return rows.empty() ? std::nullopt : rows.one().optText(0);
}

store::Params withTenant(const std::string& tenantId, std::vector<std::string> values) {
  store::Params params{tenantId};
  for (auto& v : values) params.emplace_back(std::move(v));
  return params;
}

}  // namespace

std::vector<rules::Voucher> readVouchers(store::Connection& conn, const std::string& where,
                                         const store::Params& params, std::string_view order) {
  std::vector<rules::Voucher> out;
  conn.each(kVoucherColumns + where + std::string{order}, params,
            [&](const store::Row& row) { fillVoucher(out.emplace_back(), row); });
  return out;
}

std::vector<rules::DatedRate> readRates(store::Connection& conn, const std::string& tenantId) {
  std::vector<rules::DatedRate> out;
  for (const auto& row :
       conn.query("SELECT currency, date, rate_to_base FROM exchange_rates WHERE tenant_id = ?1", {tenantId})
           .rows)
    out.push_back({row.text(0), row.text(1), row.real(2)});
  return out;
}

std::string customerBalances(store::Connection& conn, const std::string& tenantId) {
  const auto bookings = readBookings(conn, "", {tenantId});
  // Only customer money of a booking counts here.
  const auto vouchers = readPartyVouchers(conn, tenantId, "traveler", " AND booking_id IS NOT NULL");
  const auto names = travelerNames(conn, tenantId);
  util::JsonRows out;
  for (const auto& row : rules::customer_balances(bookings, vouchers.inOrder, readRates(conn, tenantId)))
    out.row()
        .field("bookingId", row.booking_id)
        .field("travelerId", row.traveler_id)
        .field("name", nameOf(names, row.traveler_id, row.party_name))
        .field("currency", row.currency)
        .field("sale", row.sale)
        .field("paid", row.paid)
        .field("remaining", row.remaining);
  return std::move(out).finish();
}

std::string supplierBalances(store::Connection& conn, const std::string& tenantId) {
  const auto bookings = readBookings(conn, "", {tenantId});
  const auto vouchers = readPartyVouchers(conn, tenantId, "supplier", " AND party_id IS NOT NULL");
  const auto names = supplierNames(conn, tenantId);
  util::JsonRows out;
  for (const auto& row : rules::supplier_balances(bookings, vouchers.inOrder, readRates(conn, tenantId)))
    out.row()
        .field("supplierId", row.supplier_id)
        .field("name", nameOf(names, row.supplier_id, row.party_name))
        .field("currency", row.currency)
        .field("cost", row.cost)
        .field("paid", row.paid)
        .field("remaining", row.remaining);
  return std::move(out).finish();
}

std::optional<json> supplierStatement(store::Connection& conn, const std::string& tenantId,
                                      const std::string& supplierId) {
  auto supplier =
      conn.query("SELECT name FROM suppliers WHERE tenant_id = ?1 AND id = ?2", {tenantId, supplierId});
  if (supplier.empty()) return std::nullopt;
  const auto vouchers = readVouchers(conn, " AND party_id = ?2 AND party_type = 'supplier'",
                                     withTenant(tenantId, {supplierId}));
  auto bookings = readBookings(conn, " AND supplier_id = ?2", withTenant(tenantId, {supplierId}));
  // The bookings its vouchers name decide their currency (or leave them out when cancelled), whoever supplied
  // them.
  std::set<std::string> named;
  for (const auto& v : vouchers)
    if (v.booking_id) named.insert(*v.booking_id);
  for (const auto& b : bookings) named.erase(b.id);
  for (const auto& id : named)
    for (auto& b : readBookings(conn, " AND id = ?2", withTenant(tenantId, {id})))
      bookings.push_back(std::move(b));
  const auto groups =
      rules::supplier_statement(supplierId, bookings, rules::pointers(vouchers), readRates(conn, tenantId));
  return json{{"supplierId", supplierId}, {"name", supplier.one().text(0)}, {"currencies", groups}};
}

std::optional<json> bookingPayment(store::Connection& conn, const std::string& tenantId,
                                   const std::string& bookingId, bool withCost) {
  auto found = conn.query(std::string{kBookingColumns} + " AND id = ?2", {tenantId, bookingId});
  if (found.empty()) return std::nullopt;
  const auto booking = bookingOf(found.one());
  const auto vouchers = readVouchers(conn, " AND booking_id = ?2", withTenant(tenantId, {bookingId}));
  const auto rates = readRates(conn, tenantId);
  const double paid = rules::paid_by_customer(vouchers, booking.id, booking.sale_currency, rates);
  const auto travelerId =
      booking.traveler_ids.empty() ? std::nullopt : std::optional{booking.traveler_ids[0]};
  // The cost side, with the sale currency standing in for a cost without a currency of its own.
  const auto costCurrency = withCost ? std::optional{booking.cost_currency} : std::nullopt;
  json out{{"bookingId", booking.id},
           {"currency", booking.sale_currency},
           {"sale", rules::nullable(booking.sale_amount)},
           {"paid", paid},
           {"remaining", booking.sale_amount
                             ? json(rules::round_money(*booking.sale_amount - paid, booking.sale_currency))
                             : json{}},
           {"costCurrency", rules::nullable(costCurrency)},
           {"cost", withCost ? rules::nullable(booking.cost_amount) : json{}},
           {"paidToSupplier",
            costCurrency ? rules::paid_to_supplier(vouchers, booking.id, *costCurrency, rates) : 0.0},
           {"supplierId", rules::nullable(booking.supplier_id)},
           {"supplierName",
            rules::nullable(nameById(conn, "SELECT name FROM suppliers WHERE tenant_id = ?1 AND id = ?2",
                                     tenantId, booking.supplier_id))},
           {"travelerId", rules::nullable(travelerId)},
           {"travelerName",
            rules::nullable(nameById(conn, "SELECT full_name FROM travelers WHERE tenant_id = ?1 AND id = ?2",
                                     tenantId, travelerId))}};
  return out;
}

}  // namespace tarvo::app::finance
