/*
 * Works out who owes what: the balances of customers and suppliers, one supplier's statement and
 * one booking's payments. Bookings, vouchers and dated rates are read from the database and handed
 * to the domain rules, which do the arithmetic; the results are then joined with names and written
 * as JSON. The two office-wide lists avoid loading full voucher records: they stream vouchers into
 * running totals and write their answer directly as text. The two single-record reads load whole
 * records and build a JSON value. Several rows here are views, so the storage they point into has
 * to outlive them.
 */
#include "app/finance_balances.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "domain/finance/balances.hpp"
#include "domain/finance/id_index.hpp"
#include "domain/finance/json.hpp"
#include "util/json_rows.hpp"

namespace tarvo::app::finance {
namespace {

using nlohmann::json;
namespace rules = domain::finance;

// An office's names by record id, looked up once per balance row: the ids interned, the names side by side in
// one text.
class Names {
 public:
  // The position is the index the next span will have, so the interned ids and spans_ stay in
  // step. With two names stored, a new id gets 2; a repeated id returns its old position and
  // nothing is appended.
  void add(std::string_view id, std::string_view name) {
    const auto at = static_cast<std::uint32_t>(spans_.size());
    if (ids_.intern(id, at) != at) return;  // ids are unique; the first is kept
    spans_.push_back({text_.size(), name.size()});
    text_.append(name);
  }
  // Spans are kept as offset and length because text_ may move while it grows. The view made here
  // lasts until the next add and no longer than this object.
  std::optional<std::string_view> find(std::string_view id) const {
    const auto at = ids_.find(id);
    if (at == rules::IdIndex::kAbsent) return std::nullopt;
    return std::string_view(text_).substr(spans_[at].first, spans_[at].second);
  }

 private:
  rules::IdIndex ids_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;
  std::string text_;
};

// Texts kept for one answer in blocks that never move, so that views into them stay valid: an office's list
// of bookings is read without an allocation per booking.
class Texts {
 public:
  // Copies the text and returns a view of the copy. A text that does not fit in the rest of the
  // current block opens a new one, and that rest stays unused. The vector of blocks may grow and
  // move its pointers, but the characters stay where they are.
  std::string_view keep(std::string_view text) {
    if (blocks_.empty() || used_ + text.size() > size_) {
      // A text longer than a normal block gets a block of exactly its own length.
      size_ = std::max(kBlock, text.size());
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(size_));
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::copy(text.begin(), text.end(), at);
    used_ += text.size();
    return {at, text.size()};
  }

 private:
  // One block is 1,048,576 bytes, so many short ids and currency codes share a single allocation.
  static constexpr std::size_t kBlock = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  // Both describe the last block only: the bytes taken and its full size.
  std::size_t used_ = 0, size_ = 0;
};

// fillBooking reads these columns by position, so the two must change together. The text ends
// inside the WHERE clause, because readBookings appends further conditions and the order to it.
constexpr const char* kBookingColumns =
    "SELECT id, sale_currency, sale_amount, cost_currency, cost_amount, supplier_id, traveler_ids, status, "
    "travel_date FROM bookings WHERE tenant_id = ?1 AND deleted_at IS NULL";
// fillVoucher reads these columns by position, from 0 to 17. Reversed vouchers and their reversals
// are both selected, with the two links that tell them apart.
constexpr const char* kVoucherColumns =
    "SELECT id, type, direction, amount, currency, rate_to_base, cashbox_id, booking_id, party_type, "
    "party_id, "
    "party_name, note, date, number, local_number, reverses_id, reversed_by, created_at FROM vouchers "
    "WHERE tenant_id = ?1";
// What customer balances read of the office's live bookings, in the order they were made, from the covering
// index of kBookingColumns.
constexpr const char* kCustomerBookings =
    "SELECT id, sale_currency, sale_amount, traveler_ids, status FROM bookings WHERE tenant_id = ?1 AND "
    "deleted_at IS NULL ORDER BY created_at, id";
// What the balances read of a party's vouchers, in the rules' order, from the index that holds them.
constexpr const char* kCustomerVouchers =
    "SELECT booking_id, direction, amount, currency, rate_to_base, date, party_id, party_name FROM vouchers "
    "WHERE tenant_id = ?1 AND party_type = 'traveler' AND booking_id IS NOT NULL ORDER BY created_at, id";
// These need a party but not a booking, so payments made to a supplier without naming a booking
// are included. The columns match kCustomerVouchers because eachVoucher reads both.
constexpr const char* kSupplierVouchers =
    "SELECT booking_id, direction, amount, currency, rate_to_base, date, party_id, party_name FROM vouchers "
    "WHERE tenant_id = ?1 AND party_type = 'supplier' AND party_id IS NOT NULL ORDER BY created_at, id";

// About what one customer balance takes as JSON text, with room to spare.
constexpr std::size_t kCustomerRowBytes = 256;

// Returns an owned copy, since a cell's text is not kept beyond its row.
std::optional<std::string> optText(const store::Cells& row, std::size_t col) {
  if (row.isNull(col)) return std::nullopt;
  return std::string{row.text(col)};
}

// The first id of the JSON list text, without parsing the whole list.
std::optional<std::string_view> firstTraveler(std::string_view list) {
  // For the list ["a1","b2"] the quotes are found at 1 and 4, which gives a1. An empty list has no
  // quote and gives nullopt. This relies on ids that contain no quotes, and the result is a view
  // into the list text.
  const auto open = list.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = list.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return list.substr(open + 1, close - open - 1);
}

// A null amount leaves the member unset, so a booking without a price stays different from one
// priced at 0. A missing cost currency falls back to the sale currency, which must therefore be
// filled first.
void fillBooking(rules::BalanceBooking& b, const store::Cells& row) {
  b.id = row.text(0);
  b.sale_currency = row.text(1);
  if (!row.isNull(2)) b.sale_amount = row.real(2);
  b.cost_currency = row.isNull(3) ? b.sale_currency : row.text(3);
  if (!row.isNull(4)) b.cost_amount = row.real(4);
  b.supplier_id = optText(row, 5);
  // The list is filled with its first traveller alone, the one whose name bookingPayment shows; do
  // not use it to count travellers.
  if (auto first = firstTraveler(row.text(6))) b.traveler_ids = {std::string{*first}};
  b.status = row.text(7);
  b.date = optText(row, 8);
}

void fillVoucher(rules::Voucher& v, const store::Row& row) {
  v.id = row.text(0);
  v.type = row.text(1);
  v.direction = row.text(2);
  v.amount = row.real(3);
  v.currency = row.text(4);
  v.rate_to_base = row.real(5);
  v.cashbox_id = row.text(6);
  // Columns that may be null are read as optionals, so no value stays distinct from an empty text.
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

// The office's live bookings that match `where`, in the order they were made; a whole office's from one
// covering index.
std::vector<rules::BalanceBooking> readBookings(store::Connection& conn, const std::string& where,
                                                const store::Params& params) {
  // The where text is placed after the tenant condition and must start with " AND"; its own
  // parameters begin at ?2. The id settles the order of bookings made at the same moment.
  std::vector<rules::BalanceBooking> out;
  conn.scan(kBookingColumns + where + " ORDER BY created_at, id", params,
            [&](const store::Cells& row) { fillBooking(out.emplace_back(), row); });
  return out;
}

// The returned rows hold views into texts, so the caller must keep that object alive for as long
// as it uses them.
std::vector<rules::CustomerBooking> readCustomerBookings(store::Connection& conn, const std::string& tenantId,
                                                         Texts& texts) {
  std::vector<rules::CustomerBooking> out;
  conn.scan(kCustomerBookings, {tenantId}, [&](const store::Cells& row) {
    auto& b = out.emplace_back();
    // The cell's text goes away with the row, so it is copied into the shared blocks before a view
    // is stored.
    b.id = texts.keep(row.text(0));
    b.sale_currency = texts.keep(row.text(1));
    if (!row.isNull(2)) b.sale_amount = row.real(2);
    if (auto first = firstTraveler(row.text(3))) b.traveler_id = texts.keep(*first);
    // The status is reduced to the one fact the customer rule needs, so its text is not kept.
    b.open = rules::is_open_booking(row.text(4));
  });
  return out;
}

// Hands each voucher of `sql` (columns as kCustomerVouchers) to visit; the views last only for the call.
void eachVoucher(store::Connection& conn, const char* sql, const std::string& tenantId,
                 const std::function<void(const rules::VoucherView&)>& visit) {
  // One record of views is filled per row and handed on without copying. A visitor that wants to
  // keep a text must copy it.
  conn.scan(sql, {tenantId}, [&](const store::Cells& row) {
    rules::VoucherView v;
    // A null booking leaves the member unset; supplier vouchers can arrive this way.
    if (!row.isNull(0)) v.booking_id = row.text(0);
    v.direction = row.text(1);
    v.amount = row.real(2);
    v.currency = row.text(3);
    v.rate_to_base = row.real(4);
    v.date = row.text(5);
    if (!row.isNull(6)) v.party_id = row.text(6);
    v.party_name = row.text(7);
    visit(v);
  });
}

// The SQL must give the id first and the name second, with the tenant as ?1.
Names readNames(store::Connection& conn, const std::string& sql, const std::string& tenantId) {
  Names names;
  conn.scan(sql, {tenantId}, [&](const store::Cells& row) { names.add(row.text(0), row.text(1)); });
  return names;
}

// Deleted travellers are not filtered out, so a balance that outlives its traveller's record can
// still show the name.
Names travelerNames(store::Connection& conn, const std::string& tenantId) {
  return readNames(conn, "SELECT id, full_name FROM travelers WHERE tenant_id = ?1", tenantId);
}
Names supplierNames(store::Connection& conn, const std::string& tenantId) {
  return readNames(conn, "SELECT id, name FROM suppliers WHERE tenant_id = ?1", tenantId);
}

// The record's own name when the office knows the id, else the name written on its vouchers.
std::string_view nameOf(const Names& names, std::optional<std::string_view> id,
                        std::optional<std::string_view> written) {
  // An id the office does not know falls through to the written name, and without either the
  // result is empty text. The view points into names or into the row, so both must outlive it.
  if (id)
    if (auto found = names.find(*id)) return *found;
  return written.value_or(std::string_view{});
}

// `sql` selects one name by tenant and id.
std::optional<std::string> nameById(store::Connection& conn, const char* sql, const std::string& tenantId,
                                    const std::optional<std::string>& id) {
  // Without an id no query is made. An id with no record also gives nullopt, which the caller
  // writes as null.
  if (!id) return std::nullopt;
  auto rows = conn.query(sql, {tenantId, *id});
  return rows.empty() ? std::nullopt : rows.one().optText(0);
}

// Puts the tenant at ?1 and the values from ?2 on, the numbering that the appended conditions use.
store::Params withTenant(const std::string& tenantId, std::vector<std::string> values) {
  store::Params params{tenantId};
  for (auto& v : values) params.emplace_back(std::move(v));
  return params;
}

}  // namespace

std::vector<rules::Voucher> readVouchers(store::Connection& conn, const std::string& where,
                                         const store::Params& params, std::string_view order) {
  std::vector<rules::Voucher> out;
  // Both the condition and the order are appended as they stand, so each needs its leading space.
  // Values belong in params and not in these texts.
  conn.each(kVoucherColumns + where + std::string{order}, params,
            [&](const store::Row& row) { fillVoucher(out.emplace_back(), row); });
  return out;
}

// Rates of all dates are read, in no particular order, because each voucher may need the rate of
// its own day.
std::vector<rules::DatedRate> readRates(store::Connection& conn, const std::string& tenantId) {
  std::vector<rules::DatedRate> out;
  for (const auto& row :
       conn.query("SELECT currency, date, rate_to_base FROM exchange_rates WHERE tenant_id = ?1", {tenantId})
           .rows)
    out.push_back({row.text(0), row.text(1), row.real(2)});
  return out;
}

// The order of steps matters: the payments are set up from the bookings, then the vouchers are
// added, and only then are balances produced. The bookings are views into texts, so texts is
// declared before them and lives until the answer is written.
std::string customerBalances(store::Connection& conn, const std::string& tenantId) {
  const auto rates = readRates(conn, tenantId);
  rules::RateTable table(rates);
  Texts texts;
  const auto bookings = readCustomerBookings(conn, tenantId, texts);
  // Each voucher is summed as it is read, in the order the rule takes them.
  rules::CustomerPayments payments(bookings, table);
  eachVoucher(conn, kCustomerVouchers, tenantId,
              [&](const rules::VoucherView& v) { payments.add(v, table); });
  const auto names = travelerNames(conn, tenantId);
  util::JsonRows out;
  // Reserves room by estimate so that the text seldom has to grow: 1,000 bookings reserve 256,000
  // bytes. It is not a limit.
  out.reserve(bookings.size() * kCustomerRowBytes);
  rules::each_customer_balance(bookings, payments, [&](const rules::CustomerBalanceView& row) {
    out.row()
        .field("bookingId", row.booking_id)
        .field("travelerId", row.traveler_id)
        .field("name", nameOf(names, row.traveler_id, row.party_name))
        .field("currency", row.currency)
        .field("sale", row.sale)
        .field("paid", row.paid)
        .field("remaining", row.remaining);
  });
  return std::move(out).finish();
}

// Unlike the customer list, this one needs cost and supplier fields, so it reads full bookings
// that own their texts. The totals are consumed by rows(), which is why all vouchers are added
// first.
std::string supplierBalances(store::Connection& conn, const std::string& tenantId) {
  const auto rates = readRates(conn, tenantId);
  const auto bookings = readBookings(conn, "", {tenantId});
  rules::SupplierTotals totals(bookings, rates);
  eachVoucher(conn, kSupplierVouchers, tenantId, [&](const rules::VoucherView& v) { totals.add(v); });
  const auto names = supplierNames(conn, tenantId);
  util::JsonRows out;
  for (const auto& row : std::move(totals).rows())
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
  // An unknown supplier gives nullopt, while a known one without bookings or vouchers still gets a
  // statement.
  if (supplier.empty()) return std::nullopt;
  const auto vouchers = readVouchers(conn, " AND party_id = ?2 AND party_type = 'supplier'",
                                     withTenant(tenantId, {supplierId}));
  auto bookings = readBookings(conn, " AND supplier_id = ?2", withTenant(tenantId, {supplierId}));
  // The bookings its vouchers name decide their currency (or leave them out when cancelled), whoever supplied
  // them.
  std::set<std::string> named;
  for (const auto& v : vouchers)
    if (v.booking_id) named.insert(*v.booking_id);
  // Bookings already read for this supplier are struck off, so none is counted twice. If its
  // vouchers name B1 and B2 and it supplies B1, only B2 is fetched below.
  for (const auto& b : bookings) named.erase(b.id);
  // One query per remaining id. A deleted booking matches no row and is simply not added, though
  // its vouchers are still passed to the rule.
  for (const auto& id : named)
    for (auto& b : readBookings(conn, " AND id = ?2", withTenant(tenantId, {id})))
      bookings.push_back(std::move(b));
  const auto groups =
      rules::supplier_statement(supplierId, bookings, rules::pointers(vouchers), readRates(conn, tenantId));
  return json{{"supplierId", supplierId}, {"name", supplier.one().text(0)}, {"currencies", groups}};
}

std::optional<json> bookingPayment(store::Connection& conn, const std::string& tenantId,
                                   const std::string& bookingId, bool withCost) {
  // The tenant condition and the filter on deleted bookings apply here too, so a booking of
  // another office is answered like one that does not exist.
  const auto found = readBookings(conn, " AND id = ?2", withTenant(tenantId, {bookingId}));
  if (found.empty()) return std::nullopt;
  const auto& booking = found.front();
  // Vouchers of all party types are loaded once, and the two rules below each pick their own side
  // from them.
  const auto vouchers = readVouchers(conn, " AND booking_id = ?2", withTenant(tenantId, {bookingId}));
  const auto rates = readRates(conn, tenantId);
  const double paid = rules::paid_by_customer(vouchers, booking.id, booking.sale_currency, rates);
  // The first traveller stands for the customer; a booking without travellers gets a null id and
  // name.
  const auto travelerId =
      booking.traveler_ids.empty() ? std::nullopt : std::optional{booking.traveler_ids[0]};
  // The cost side, with the sale currency standing in for a cost without a currency of its own.
  const auto costCurrency = withCost ? std::optional{booking.cost_currency} : std::nullopt;
  // Remaining is the sale less what was paid, rounded in the sale currency: 500 sold and 200 paid
  // leave 300. Without a sale amount it is null, not a negative figure. When withCost is false,
  // the cost and its currency are null and paidToSupplier is 0, but the supplier's id and name are
  // still given.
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
