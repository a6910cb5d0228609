/*
 * Turns checked input into an office's money records and answers questions about them. A movement
 * of cash is one voucher row, a transfer is two rows that name each other, and a reversal is a
 * mirrored row beside the original. No running balance is stored: cashbox totals are summed from
 * the vouchers at each read. A daily closing draws a line under a cashbox, and movements dated on
 * or before the latest one are refused. The writers make their own checks before their first save,
 * and report a refusal by throwing an ApiError.
 */
#include "app/finance.hpp"

#include <algorithm>
#include <map>

#include <spdlog/spdlog.h>

#include "app/api_error.hpp"
#include "app/offices.hpp"
#include "domain/finance/currencies.hpp"
#include "domain/finance/money.hpp"
#include "domain/finance/vouchers.hpp"
#include "domain/travelers/dates.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app::finance {
namespace {

namespace rules = domain::finance;
using entities::Writer;

// Rates are stored against this currency, so its own rate is 1 by definition. It is filled in by
// code in effectiveRates and recordVoucher, and setRate refuses to store a row for it.
constexpr const char* kBase = "USD";

ApiError voucherNotFound() { return {404, "NOT_FOUND", "السند غير موجود"}; }
ApiError idTaken() { return conflict("ID_TAKEN", "المعرّف مستخدم لسجل آخر"); }
ApiError fieldError(std::string field, std::string message) {
  return invalid({{std::move(field), std::move(message)}});
}

// Throws a JSON exception when the member is missing or not a string, so it suits stored records
// and members that the input rules have already required. Use optionalText for the rest.
std::string text(const json& record, const char* member) { return record.at(member).get<std::string>(); }

// Used when a new movement falls on or before the last closed day; the text asks for a later date.
std::string closedMessage(const std::string& until) {
  return "الصندوق مقفول حتى " + until + "، اختر تاريخاً بعده";
}

// Every money writer of an office waits here for the one before it.
void lockOffice(Writer& w) { lockVersions(w.conn, w.who.tenantId); }

// A text member, or nullopt when it is absent, null or blank.
std::optional<std::string> optionalText(const json& input, const char* member) {
  // A member of another type, such as a number, counts as absent rather than as an error. Only a
  // zero-length string is dropped; one made of spaces is returned as it is.
  const auto found = input.find(member);
  if (found == input.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
    return std::nullopt;
  return found->get<std::string>();
}

// An empty json value is null, so a missing text is stored as null and not as an empty string.
json textOrNull(const json& input, const char* member) {
  const auto value = optionalText(input, member);
  return value ? json(*value) : json{};
}

// A caller may bring its own id. It is lowercased before it is checked or stored, so that the same
// id in another letter case cannot become a second record.
std::string givenOrNewId(const json& input, const char* member) {
  const auto given = optionalText(input, member);
  return given ? util::lowerAscii(*given) : util::newUuid();
}

// A record of this kind must not exist yet under the id, or the write would replace it.
void requireFreeId(Writer& w, const entities::Entity& entity, const std::string& id) {
  if (entities::find(w.conn, entity, w.who.tenantId, id)) throw idTaken();
}

// A cashbox that takes a new movement dated `date`: it exists, is active and is not closed on that date.
json usableCashbox(Writer& w, const std::string& id, const std::string& field, const std::string& date) {
  // The field argument names the input member to blame, which lets a transfer point at the right
  // one of its two cashboxes. A closed day is blamed on the date instead, because another date
  // would cure it.
  auto cashbox = entities::find(w.conn, entities::cashboxes(), w.who.tenantId, id);
  if (!cashbox || !entities::isLive(*cashbox)) throw fieldError(field, "الصندوق غير موجود");
  if (!(*cashbox)["isActive"].get<bool>())
    throw fieldError(field, "الصندوق «" + text(*cashbox, "name") + "» موقوف");
  // Dates are YYYY-MM-DD texts, so comparing them as strings orders them by day. With a closing on
  // 2024-03-10, a movement dated 2024-03-10 is refused and one dated 2024-03-11 passes.
  if (auto until = closedUntil(w.conn, w.who.tenantId, id); until && date <= *until)
    throw fieldError("date", closedMessage(*until));
  return *cashbox;
}

// Numbers run per office and per year of the voucher's own date, not of the day it is entered: a
// voucher dated 2024-12-31 but recorded in January takes the next number of 2024. The first
// voucher of a year inserts the row with 1, and later ones add 1 and read the result back in the
// same statement.
std::string nextNumber(Writer& w, const std::string& date) {
  const std::string year = date.substr(0, 4);
  const auto sequence =
      w.conn
          .query(
              "INSERT INTO voucher_sequences (tenant_id, year, last_number) VALUES (?1, ?2, 1) "
              "ON CONFLICT (tenant_id, year) DO UPDATE SET last_number = "
              "voucher_sequences.last_number + 1 RETURNING last_number",
              {w.who.tenantId, year})
          .one()
          .integer(0);
  return rules::format_voucher_number(year, sequence);
}

// A voucher with every member a device's table holds; the caller sets what differs.
json voucherRecord(Writer& w, const std::string& id, const json& cashbox, const std::string& date) {
  // One timestamp serves both createdAt and updatedAt, so a new record shows them equal. The
  // currency comes from the cashbox, and createdBy is null when the writer has no user.
  const std::string now = util::nowIso();
  return {{"id", id},
          {"type", nullptr},
          {"direction", nullptr},
          {"amount", nullptr},
          {"currency", cashbox["currency"]},
          {"rateToBase", nullptr},
          {"cashboxId", cashbox["id"]},
          {"bookingId", nullptr},
          {"partyType", nullptr},
          {"partyId", nullptr},
          {"partyName", nullptr},
          {"note", nullptr},
          {"date", date},
          {"localNumber", nullptr},
          {"number", nullptr},
          {"reversedBy", nullptr},
          {"reversesId", nullptr},
          {"transferPairId", nullptr},
          {"createdBy", w.who.userId.empty() ? json{} : json(w.who.userId)},
          {"createdAt", now},
          {"updatedAt", now}};
}

// Gives the official number and stores a new voucher.
json storeNew(Writer& w, json voucher) {
  // The number is drawn here, after the callers have finished their checks, so a refused voucher
  // does not use one up. The empty json passed to save stands for the missing earlier state of a
  // new record.
  voucher["number"] = nextNumber(w, text(voucher, "date"));
  json saved = entities::save(w, entities::vouchers(), std::move(voucher), json{}, entities::action::create);
  spdlog::info("{} office={} voucher={} number={}", rules::kVoucherCreatedEvent, w.who.tenantId,
               text(saved, "id"), text(saved, "number"));
  return saved;
}

// A number written as text, such as "3.5", is not parsed and counts as absent.
std::optional<double> optionalNumber(const json& input, const char* member) {
  const auto found = input.find(member);
  return found == input.end() || !found->is_number() ? std::nullopt : std::optional{found->get<double>()};
}

// The reference table's position of a code: office currencies are listed as pickers list them.
std::size_t pickerOrder(const std::string& code) {
  // A code that is not in the table gets the table's size as its position, which sorts it after
  // the known codes.
  const auto& table = rules::currencies();
  const auto found = std::ranges::find(table, code, &rules::CurrencyRow::code);
  return static_cast<std::size_t>(found - table.begin());
}

}  // namespace

std::string today() { return domain::travelers::today_iso(); }

std::optional<RateInForce> rateInForce(store::Connection& conn, const std::string& tenantId,
                                       const std::string& currency, const std::string& date) {
  // Takes the newest row that is not later than the date. With rates dated 2024-03-01 and
  // 2024-03-05, asking for 2024-03-04 gives the one of 2024-03-01, and asking for 2024-02-28 gives
  // nullopt.
  auto rows = conn.query(
      "SELECT rate_to_base, date FROM exchange_rates WHERE tenant_id = ?1 AND currency = ?2 AND date <= ?3 "
      "ORDER BY date DESC LIMIT 1",
      {tenantId, currency, date});
  if (rows.empty()) return std::nullopt;
  return RateInForce{rows.one().real(0), rows.one().text(1)};
}

std::optional<json> findCurrency(store::Connection& conn, const std::string& tenantId,
                                 const std::string& code) {
  // The code is first resolved to a record id, then the record is loaded through the entity layer,
  // so it has the same shape as any other entity. Its isActive flag is left for the caller to look
  // at.
  auto rows = conn.query("SELECT id FROM currencies WHERE tenant_id = ?1 AND code = ?2", {tenantId, code});
  if (rows.empty()) return std::nullopt;
  return entities::find(conn, entities::currencies(), tenantId, rows.one().text(0));
}

json officeCurrencies(store::Connection& conn, store::Dialect dialect, const std::string& tenantId) {
  store::ListQuery query;
  // The list is cut at this limit before it is sorted, so the picker order applies to what was
  // fetched.
  query.limit = 1000;
  auto items = entities::list(conn, dialect, entities::currencies(), tenantId, query).items;
  // The sort is stable, so codes unknown to the reference table, which share one position, keep
  // the order in which the list returned them.
  std::ranges::stable_sort(items, {},
                           [](const json& c) { return pickerOrder(c["code"].get<std::string>()); });
  return items;
}

json effectiveRates(store::Connection& conn, store::Dialect dialect, const std::string& tenantId,
                    const std::string& date) {
  json out = json::array();
  for (const auto& currency : officeCurrencies(conn, dialect, tenantId)) {
    if (!currency["isActive"].get<bool>()) continue;
    const std::string code = currency["code"];
    // The base currency gets rate 1 with an empty date, which is answered as a null date. A
    // currency without a rate by that day is still listed, with both members null, so a reader can
    // tell a missing rate from a rate of 1.
    const auto rate =
        code == kBase ? std::optional{RateInForce{1, {}}} : rateInForce(conn, tenantId, code, date);
    out.push_back({{"currency", code},
                   {"rateToBase", rate ? json(rate->rateToBase) : json{}},
                   {"date", rate && !rate->date.empty() ? json(rate->date) : json{}}});
  }
  return out;
}

std::optional<std::string> closedUntil(store::Connection& conn, const std::string& tenantId,
                                       const std::string& cashboxId) {
  // An aggregate without GROUP BY returns one row even when nothing matches, so one() holds for a
  // cashbox that was never closed. Its MAX is then NULL and becomes nullopt.
  auto rows = conn.query("SELECT MAX(date) FROM cash_closings WHERE tenant_id = ?1 AND cashbox_id = ?2",
                         {tenantId, cashboxId});
  return rows.one().optText(0);
}

// Voucher sums and last closings are each read by one grouped query and matched to the cashboxes
// in memory, so the number of queries does not grow with the number of cashboxes.
json cashboxBalances(store::Connection& conn, store::Dialect dialect, const std::string& tenantId,
                     const std::optional<std::string>& onlyId) {
  // The filter text and the second parameter go together: ?2 appears in the SQL exactly when
  // onlyId is pushed below.
  std::string filter = onlyId ? " AND cashbox_id = ?2" : "";
  store::Params params{tenantId};
  if (onlyId) params.push_back(*onlyId);
  struct Totals {
    double in = 0, out = 0;
  };
  // The query gives up to one row per cashbox and direction, and each fills one half of the pair.
  // A direction other than "in" is counted as out.
  std::map<std::string, Totals> totals;
  for (const auto& row :
       conn.query("SELECT cashbox_id, direction, SUM(amount) FROM vouchers WHERE tenant_id = ?1" + filter +
                      " GROUP BY cashbox_id, direction",
                  params)
           .rows)
    (row.text(1) == "in" ? totals[row.text(0)].in : totals[row.text(0)].out) = row.real(2);
  std::map<std::string, std::string> closed;
  for (const auto& row : conn.query("SELECT cashbox_id, MAX(date) FROM cash_closings WHERE tenant_id = ?1" +
                                        filter + " GROUP BY cashbox_id",
                                    params)
                             .rows)
    closed[row.text(0)] = row.text(1);

  store::ListQuery query;
  // Deleted cashboxes are left out of the answer, although their vouchers were summed above.
  query.where = {{store::Clause::Op::isNull, "deleted_at", {}}};
  if (onlyId) query.where.push_back({store::Clause::Op::equals, "id", {*onlyId}});
  // The id settles the order of cashboxes that share a name, so repeated calls list them alike.
  query.orderBy = {"name", "id"};
  query.limit = 10000;
  json out = json::array();
  for (auto& cashbox : entities::list(conn, dialect, entities::cashboxes(), tenantId, query).items) {
    const std::string id = cashbox["id"], currency = cashbox["currency"];
    // Indexing the map creates a zero pair for a cashbox without vouchers, which therefore shows
    // zeros and is not skipped.
    const Totals t = totals[id];
    cashbox["totalIn"] = rules::round_money(t.in, currency);
    cashbox["totalOut"] = rules::round_money(t.out, currency);
    // The difference is taken from the unrounded sums and rounded once. With 100.25 in and 40.10
    // out, the balance is 60.15 in a currency of two decimals.
    cashbox["balance"] = rules::round_money(t.in - t.out, currency);
    const auto until = closed.find(id);
    cashbox["closedUntil"] = until == closed.end() ? json{} : json(until->second);
    out.push_back(std::move(cashbox));
  }
  return out;
}

// The cashbox must be a stored record, since its tenantId, id and currency are all read from it.
// Vouchers dated on the day itself count and later ones do not: 500 in and 120 out by that day
// give 380. Without vouchers the result is 0.
double expectedBalance(store::Connection& conn, const json& cashbox, const std::string& date) {
  double balance = 0;
  for (const auto& row : conn.query("SELECT direction, SUM(amount) FROM vouchers WHERE tenant_id = ?1 AND "
                                    "cashbox_id = ?2 AND date <= ?3 GROUP BY direction",
                                    {text(cashbox, "tenantId"), text(cashbox, "id"), date})
                             .rows)
    balance += rules::signed_amount(row.text(0), row.real(1));
  return rules::round_money(balance, text(cashbox, "currency"));
}

std::optional<json> closingOn(store::Connection& conn, const std::string& tenantId,
                              const std::string& cashboxId, const std::string& date) {
  // Looks for a closing of exactly this day, whereas closedUntil gives the latest one. closeDay
  // needs both to tell a repeated closing from one that comes too late.
  auto rows =
      conn.query("SELECT id FROM cash_closings WHERE tenant_id = ?1 AND cashbox_id = ?2 AND date = ?3",
                 {tenantId, cashboxId, date});
  if (rows.empty()) return std::nullopt;
  return entities::find(conn, entities::cashClosings(), tenantId, rows.one().text(0));
}

json recordVoucher(Writer& w, const json& input) {
  // The lock comes before the first read, because the closing, the free id and the next number
  // must still hold when the voucher is saved.
  lockOffice(w);
  const std::string date = text(input, "date");
  const json cashbox = usableCashbox(w, util::lowerAscii(text(input, "cashboxId")), "cashboxId", date);
  const std::string currency = cashbox["currency"];
  // A cashbox holds one currency, and its balance is a plain sum of amounts. A voucher in another
  // currency is therefore refused, not converted.
  if (text(input, "currency") != currency) throw fieldError("currency", "عملة السند لازم تكون عملة الصندوق");
  const std::string id = givenOrNewId(input, "id");
  requireFreeId(w, entities::vouchers(), id);

  json voucher = voucherRecord(w, id, cashbox, date);
  const std::string type = input["type"], partyType = input["partyType"];
  // The direction is derived from the voucher's type and party type and is not read from the
  // input. For a base currency cashbox the rate is stored as 1, whatever rate was sent.
  voucher.update({{"type", type},
                  {"direction", std::string{rules::voucher_direction(type, partyType)}},
                  {"amount", input["amount"]},
                  {"rateToBase", currency == kBase ? json(1) : input["rateToBase"]},
                  {"partyType", partyType},
                  {"note", textOrNull(input, "note")},
                  {"partyName", textOrNull(input, "partyName")},
                  {"localNumber", textOrNull(input, "localNumber")}});
  // Ids of linked records are lowercased like the record's own id. When one is not given, the null
  // set by voucherRecord stays.
  for (const char* member : {"bookingId", "partyId"})
    if (auto value = optionalText(input, member)) voucher[member] = util::lowerAscii(*value);
  return storeNew(w, std::move(voucher));
}

json reverseVoucher(Writer& w, const std::string& id, const json& input) {
  lockOffice(w);
  auto target = entities::find(w.conn, entities::vouchers(), w.who.tenantId, id);
  if (!target) throw voucherNotFound();
  // The requested voucher is always the first leg; the loop at the end relies on this to pick the
  // answer.
  std::vector<json> legs{*target};
  if (auto pair = optionalText(*target, "transferPairId"))
    if (auto other = entities::find(w.conn, entities::vouchers(), w.who.tenantId, *pair))
      legs.push_back(*other);
  // Both legs are checked before anything is written. A reversal cannot itself be reversed, and a
  // voucher can be reversed once, so an original and its mirror stay a closed pair.
  for (const auto& leg : legs) {
    if (!leg["reversesId"].is_null()) throw conflict("NOT_REVERSIBLE", "السند العكسي لا يُعكس");
    if (!leg["reversedBy"].is_null()) throw conflict("ALREADY_REVERSED", "هذا السند معكوس مسبقاً");
  }
  // The reversal has a date of its own, today unless one is given. Only that date is held against
  // the closings, so a voucher from a closed day can still be reversed on an open one, and the
  // closed day's figures do not change.
  const std::string date = optionalText(input, "date").value_or(today());
  std::vector<json> mirrors;
  for (const auto& leg : legs) {
    const json cashbox = usableCashbox(w, leg["cashboxId"], "cashboxId", date);
    json mirror = voucherRecord(w, util::newUuid(), cashbox, date);
    // Amount, currency and rate are copied unchanged and the direction alone is turned: 100 in is
    // answered by 100 out at the same rate, which cancels it in the cashbox currency and in the
    // base currency.
    for (const char* member :
         {"type", "amount", "currency", "rateToBase", "bookingId", "partyType", "partyId", "partyName"})
      mirror[member] = leg[member];
    mirror.update({{"direction", std::string{rules::opposite_direction(text(leg, "direction"))}},
                   {"note", input["reason"]},
                   {"reversesId", leg["id"]}});
    mirrors.push_back(std::move(mirror));
  }
  // The two mirrors of a transfer are paired with each other, not with the originals. Their ids
  // were made above, so each can name the other before either is stored.
  if (mirrors.size() == 2) {
    mirrors[0]["transferPairId"] = mirrors[1]["id"];
    mirrors[1]["transferPairId"] = mirrors[0]["id"];
  }
  json answer;
  // The mirror is stored first, then the original is marked with its id. legs[i] still holds the
  // original as it was read and is handed to save as the earlier state.
  for (std::size_t i = 0; i < legs.size(); ++i) {
    json stored = storeNew(w, std::move(mirrors[i]));
    json reversed = legs[i];
    reversed["reversedBy"] = stored["id"];
    reversed["updatedAt"] = util::nowIso();
    entities::save(w, entities::vouchers(), std::move(reversed), legs[i], entities::action::reverse);
    if (i == 0) answer = std::move(stored);
  }
  return answer;
}

json recordTransfer(Writer& w, const json& input) {
  lockOffice(w);
  const std::string date = text(input, "date");
  const json from = usableCashbox(w, util::lowerAscii(text(input, "fromCashboxId")), "fromCashboxId", date);
  const json to = usableCashbox(w, util::lowerAscii(text(input, "toCashboxId")), "toCashboxId", date);
  const std::string fromCurrency = from["currency"], toCurrency = to["currency"];
  const double amount = input["amount"], toAmount = input["toAmount"];
  // Within one currency nothing is exchanged, so both amounts must be equal. Between currencies
  // they may differ, and both are taken as entered.
  if (fromCurrency == toCurrency && toAmount != amount)
    throw fieldError("toAmount", "المبلغ المستلم يساوي المبلغ المحوّل في العملة نفسها");
  auto rate = optionalNumber(input, "rateToBase");
  // Between two cashboxes of one currency the rate of the day stands in for the one the form does not ask.
  if (!rate && fromCurrency == toCurrency)
    if (auto inForce = rateInForce(w.conn, w.who.tenantId, fromCurrency, date)) rate = inForce->rateToBase;
  // The rule works out a rate for each leg from the two amounts and the known rate. When it
  // cannot, the user is asked for the rate of the currency being sent.
  const auto rates = rules::transfer_rates(amount, fromCurrency, rate, toAmount, toCurrency);
  if (!rates) throw fieldError("rateToBase", "أدخل سعر " + fromCurrency + " مقابل " + kBase);

  const std::string fromId = givenOrNewId(input, "id"), toId = givenOrNewId(input, "toId");
  // requireFreeId looks at stored records and would let this pass, since neither leg is stored
  // yet; the second would then replace the first.
  if (fromId == toId) throw idTaken();
  requireFreeId(w, entities::vouchers(), fromId);
  requireFreeId(w, entities::vouchers(), toId);
  // Builds and stores one leg. Each leg shows the other cashbox as its party, so either voucher
  // read alone tells where the money went or came from.
  auto leg = [&](const std::string& id, const json& cashbox, const json& other, const char* direction,
                 double legAmount, double legRate, const std::string& pairId) {
    json v = voucherRecord(w, id, cashbox, date);
    v.update({{"type", "transfer"},
              {"direction", direction},
              {"amount", legAmount},
              {"rateToBase", legRate},
              {"partyType", "cashbox"},
              {"partyId", other["id"]},
              {"partyName", other["name"]},
              {"note", textOrNull(input, "note")},
              {"transferPairId", pairId}});
    return storeNew(w, std::move(v));
  };
  // The outgoing leg is stored before the incoming one. Both share a date and so a yearly
  // sequence, which gives them consecutive numbers: if the first gets 41, the second gets 42.
  json out{{"from", leg(fromId, from, to, "out", amount, rates->from_rate, toId)}};
  out["to"] = leg(toId, to, from, "in", toAmount, rates->to_rate, fromId);
  return out;
}

json closeDay(Writer& w, const json& input) {
  lockOffice(w);
  const std::string cashboxId = util::lowerAscii(text(input, "cashboxId")), date = text(input, "date");
  auto cashbox = entities::find(w.conn, entities::cashboxes(), w.who.tenantId, cashboxId);
  if (!cashbox || !entities::isLive(*cashbox)) throw fieldError("cashboxId", "الصندوق غير موجود");
  if (!(*cashbox)["isActive"].get<bool>())
    throw fieldError("cashboxId", "الصندوق «" + text(*cashbox, "name") + "» موقوف");
  // Today may be closed, a later day may not. After closing today, further movements in this
  // cashbox need a later date.
  if (date > today()) throw fieldError("date", "لا يُقفل يوم لم ينتهِ بعد");
  // This check must stay ahead of the next one, which would also catch the same day but answer
  // with a field error. With a last closing on the 10th, closing the 10th again is a DAY_CLOSED
  // conflict, while closing an unclosed 8th is an error on the date.
  if (closingOn(w.conn, w.who.tenantId, cashboxId, date))
    throw conflict("DAY_CLOSED", "هذا اليوم مقفول مسبقاً لهذا الصندوق");
  if (auto until = closedUntil(w.conn, w.who.tenantId, cashboxId); until && date <= *until)
    throw fieldError("date", "الصندوق مقفول حتى " + *until);
  const std::string id = givenOrNewId(input, "id");
  requireFreeId(w, entities::cashClosings(), id);

  // The expected sum is stored next to the counted one, so the closing keeps what was known at
  // that moment. A difference is recorded here and no voucher is made to settle it.
  const double expected = expectedBalance(w.conn, *cashbox, date), counted = input["counted"];
  const std::string now = util::nowIso();
  json closing{{"id", id},
               {"cashboxId", cashboxId},
               {"date", date},
               {"expected", expected},
               {"counted", counted},
               {"difference", rules::closing_difference(counted, expected, text(*cashbox, "currency"))},
               {"note", textOrNull(input, "note")},
               {"closedBy", w.who.userId.empty() ? json{} : json(w.who.userId)},
               {"createdAt", now},
               {"updatedAt", now}};
  return entities::save(w, entities::cashClosings(), std::move(closing), json{}, entities::action::create);
}

Saved setRate(Writer& w, const json& input) {
  lockOffice(w);
  const std::string currency = input["currency"], date = input["date"];
  if (currency == kBase) throw fieldError("currency", "الدولار هو العملة الأساسية وسعره 1 دائماً");
  if (!findCurrency(w.conn, w.who.tenantId, currency))
    throw fieldError("currency", "أضف العملة إلى عملات المكتب أولاً");
  // At most one rate is kept per currency and day: an existing row is updated in place, and an id
  // in the input is used only for a new row.
  auto found =
      w.conn.query("SELECT id FROM exchange_rates WHERE tenant_id = ?1 AND currency = ?2 AND date = ?3",
                   {w.who.tenantId, currency, date});
  if (!found.empty()) {
    json stored = *entities::find(w.conn, entities::exchangeRates(), w.who.tenantId, found.one().text(0));
    // Sending the same rate again writes nothing and leaves updatedAt alone, so a repeated request
    // does not look like a change.
    if (stored["rateToBase"] == input["rateToBase"]) return {stored, false};
    json next = stored;
    next["rateToBase"] = input["rateToBase"];
    next["updatedAt"] = util::nowIso();
    return {entities::save(w, entities::exchangeRates(), std::move(next), stored, entities::action::update),
            false};
  }
  const std::string id = givenOrNewId(input, "id");
  requireFreeId(w, entities::exchangeRates(), id);
  json rate{{"id", id},
            {"currency", currency},
            {"rateToBase", input["rateToBase"]},
            {"date", date},
            {"updatedAt", util::nowIso()}};
  return {entities::save(w, entities::exchangeRates(), std::move(rate), json{}, entities::action::create),
          true};
}

}  // namespace tarvo::app::finance
