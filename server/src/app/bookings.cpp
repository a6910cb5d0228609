/*
 * Creates, edits, moves and cancels the bookings of an office, and checks those pushed by devices
 * that worked offline. The route operations take the office's lock, read the stored record, test
 * the move or edit against the workflow rules, and save a changed copy next to the old one;
 * refusals are thrown. checkPushed applies related rules to a record in place and returns a
 * refusal as text instead. Both paths share the document count, the cost rule and the yearly
 * number sequence. What the routes return passes through shownTo, which hides costs from users
 * without that permission.
 */
#include "app/bookings.hpp"

#include <map>

#include <spdlog/spdlog.h>

#include "app/finance.hpp"
#include "app/offices.hpp"
#include "app/rules.hpp"
#include "domain/bookings/bookings.hpp"
#include "domain/bookings/workflow.hpp"
#include "domain/documents/documents.hpp"
#include "domain/finance/schemas.hpp"
#include "domain/finance/vouchers.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app::bookings {
namespace {

namespace rules = domain::bookings;
using entities::Writer;
using Op = store::Clause::Op;

constexpr const char* kNotEditable = "الحجز ما بينعدّل بعد تأكيده";
constexpr const char* kBadMove = "ما بينتقل الحجز لهالمرحلة";
constexpr const char* kMissingDocs = "أكمل الأوراق الناقصة أولاً";

// The members the booking form sets; the rest belong to the workflow and the server.
constexpr std::string_view kFormMembers[] = {"serviceTypeId", "supplierId", "travelerIds",
                                             "travelDate",    "details",    "saleAmount",
                                             "saleCurrency",  "costAmount", "costCurrency"};

// Throws when the member is absent or not a string, so it is for records already checked; member
// below is the tolerant reader.
std::string text(const json& record, const char* member) { return record.at(member).get<std::string>(); }

// An absent member reads as null, so comparisons built on this treat "absent" and "null" as equal.
json member(const json& record, std::string_view name) { return record.value(std::string{name}, json{}); }

// find can return a deleted record, hence the separate isLive test; a deleted booking is answered
// like one that never existed.
json liveBooking(Writer& w, const std::string& id) {
  auto record = entities::find(w.conn, entities::bookings(), w.who.tenantId, id);
  if (!record || !entities::isLive(*record)) throw notFound();
  return *record;
}

// Ids are compared in lower case, as the server stores every id.
void lowerIds(json& record) {
  // Each type is tested first because pushed records come here unchecked; values of another type
  // are left as they are.
  for (const char* name : {"serviceTypeId", "supplierId"})
    if (record.value(name, json{}).is_string()) record[name] = util::lowerAscii(text(record, name));
  if (record.value("travelerIds", json{}).is_array())
    for (auto& id : record["travelerIds"])
      if (id.is_string()) id = util::lowerAscii(id.get<std::string>());
}

// With no stored record every member counts as changed, so a new booking has all its references
// checked.
bool changed(const json* stored, const json& record, std::string_view name) {
  return !stored || member(*stored, name) != member(record, name);
}

// A record of the office this booking names that does not exist (or no longer does), as a field error.
std::optional<FieldError> missingReference(Writer& w, const json* stored, const json& record) {
  // The lookup is bound to the writer's office, so the id of another office's record counts as
  // missing.
  auto live = [&](const entities::Entity& entity, const std::string& id) {
    auto found = entities::find(w.conn, entity, w.who.tenantId, id);
    return found && entities::isLive(*found);
  };
  // Only changed references are looked up: a booking whose supplier was deleted since can still
  // have its travel date edited.
  if (changed(stored, record, "serviceTypeId") &&
      !live(entities::serviceTypes(), text(record, "serviceTypeId")))
    return FieldError{"serviceTypeId", "نوع الخدمة غير موجود"};
  if (changed(stored, record, "supplierId") && record["supplierId"].is_string() &&
      !live(entities::suppliers(), text(record, "supplierId")))
    return FieldError{"supplierId", "المورد غير موجود"};
  if (changed(stored, record, "travelerIds")) {
    const auto ids = record["travelerIds"].get<std::vector<std::string>>();
    std::size_t found = 0;
    for (const auto& t : store::findRecords(w.conn, entities::travelers().table, w.who.tenantId, ids))
      found += entities::isLive(t) ? 1 : 0;
    // One lookup fetches all travellers and the live ones are counted: 3 ids with one deleted give
    // 2, which differs from 3. The error names the field, not the id.
    if (found != ids.size()) return FieldError{"travelerIds", "مسافر غير موجود"};
  }
  return std::nullopt;
}

// kFormMembers serves both this test and update, so a member added there becomes editable and is
// also frozen once the booking can no longer be edited.
bool formChanged(const json& stored, const json& record) {
  for (auto name : kFormMembers)
    if (member(stored, name) != member(record, name)) return true;
  return false;
}

// True only on the step into a status that needs all documents. A booking already in that status
// is not held again when a document expires later.
bool entersProcessing(const json* stored, const json& record) {
  return rules::needs_all_docs(text(record, "status")) &&
         (!stored || member(*stored, "status") != record["status"]);
}

// Without the cost permission a writer never sets a cost: a new booking costs 0 in its sale currency, an
// edit keeps the stored cost.
void costOfWriter(const AccessClaims& who, const json* stored, json& record) {
  if (seesCost(who)) return;
  for (const char* name : {"costAmount", "costCurrency"})
    record[name] = stored ? member(*stored, name) : json{};
  // A sale of 500 EUR by such a writer is stored with a cost of 0 EUR, whatever cost was sent. If
  // the sale currency is missing too, create's validation, which runs afterwards, sees the gap.
  if (!stored) {
    record["costAmount"] = 0;
    record["costCurrency"] = record["saleCurrency"];
  }
}

// A writer without a user id is stored as null, not as an empty string.
json createdBy(const AccessClaims& who) { return who.userId.empty() ? json{} : json(who.userId); }

// Only ids and the status are logged, no traveller or amount.
void announce(std::string_view event, const AccessClaims& who, const json& booking) {
  spdlog::info("{} office={} booking={} status={}", event, who.tenantId, text(booking, "id"),
               text(booking, "status"));
}

// The first active cashbox of the office in this currency, by name.
std::optional<json> refundCashbox(Writer& w, const std::string& currency) {
  store::ListQuery query;
  query.where = {{Op::equals, "currency", {currency}},
                 {Op::equals, "is_active", {std::int64_t{1}}},
                 {Op::isNull, "deleted_at", {}}};
  // The id breaks ties between cashboxes of the same name, so the choice is repeatable.
  query.orderBy = {"name", "id"};
  query.limit = 1;
  auto found = entities::list(w.conn, w.dialect, entities::cashboxes(), w.who.tenantId, query).items;
  if (found.empty()) return std::nullopt;
  return found.front();
}

// The customer's refund: a voucher from a cashbox in the sale currency to the booking's first traveller.
void recordRefund(Writer& w, const json& booking, double amount) {
  // The date is taken once, so the rate looked up and the voucher carry the same day even around
  // midnight.
  const std::string currency = text(booking, "saleCurrency"), date = finance::today();
  const auto cashbox = refundCashbox(w, currency);
  if (!cashbox)
    throw invalid({{"refundToCustomer", "ما في صندوق فعّال بعملة " + currency +
                                            " لتسجيل المبلغ المسترد: أضف صندوقاً بهالعملة أو فعّله أولاً"}});
  // Amounts are converted to USD as the base, so USD itself needs no stored rate and uses 1. Other
  // currencies need a rate in force on that date, or the refund is refused.
  const auto rate = currency == "USD" ? std::optional{finance::RateInForce{1, date}}
                                      : finance::rateInForce(w.conn, w.who.tenantId, currency, date);
  if (!rate)
    throw invalid({{"refundToCustomer", "أدخل سعر صرف " + currency + " أولاً لتسجيل المبلغ المسترد"}});
  const std::string travelerId = booking["travelerIds"].at(0);
  // The traveller may have been deleted since the booking was made; no isLive test is applied, and
  // a record that is not found leaves the name null.
  const auto traveler = entities::find(w.conn, entities::travelers(), w.who.tenantId, travelerId);
  const std::string number = booking["number"].is_string() ? text(booking, "number") : std::string{};
  const json input{{"type", "refund"},
                   {"amount", amount},
                   {"currency", currency},
                   {"rateToBase", rate->rateToBase},
                   {"cashboxId", (*cashbox)["id"]},
                   {"bookingId", booking["id"]},
                   {"partyType", "traveler"},
                   {"partyId", travelerId},
                   {"partyName", traveler ? (*traveler)["fullName"] : json{}},
                   {"note", "استرداد إلغاء الحجز " + number},
                   {"date", date}};
  // The input goes through the ordinary voucher validation, so a refund meets the same rules as a
  // voucher entered by hand.
  finance::recordVoucher(w, validated(domain::finance::validate_voucher_input(input)));
}

}  // namespace

ApiError notFound() { return {404, "NOT_FOUND", "الحجز غير موجود"}; }

bool seesCost(const AccessClaims& who) { return domain::auth::has_permission(who.permissions, kViewCost); }

// Works on its own copy, so hiding the amounts never reaches the stored record. Pass results
// through here last, after saving.
json shownTo(json booking, const AccessClaims& who) {
  if (!seesCost(who)) booking["costAmount"] = booking["supplierPenalty"] = nullptr;
  return booking;
}

std::string nextNumber(Writer& w) {
  // Taken after the office's lock, like every writer of the office, so two writers never wait on each other.
  lockVersions(w.conn, w.who.tenantId);
  // The year is the first four characters of today's date, and each office has one row per year.
  // The first booking of a year inserts 1, the next ones add 1 in the same statement, so reading
  // and raising the number cannot be separated.
  const std::string year = finance::today().substr(0, 4);
  const auto sequence =
      w.conn
          .query(
              "INSERT INTO booking_sequences (tenant_id, year, last_number) VALUES (?1, ?2, 1) "
              "ON CONFLICT (tenant_id, year) DO UPDATE SET last_number = "
              "booking_sequences.last_number + 1 RETURNING last_number",
              {w.who.tenantId, year})
          .one()
          .integer(0);
  // The letter keeps booking numbers apart from voucher numbers ("2026-00001").
  return domain::finance::format_voucher_number("B" + year, sequence);
}

// Counts over all travellers together: with two required types, a traveller lacking one and
// another lacking both give 3. Callers compare the result with 0 or derive the first status from
// it.
int missingDocuments(Writer& w, const std::string& serviceTypeId, const json& travelerIds) {
  const auto type = entities::find(w.conn, entities::serviceTypes(), w.who.tenantId, serviceTypeId);
  // An unknown service type, or one without required documents, asks for nothing.
  if (!type) return 0;
  const auto required = (*type)["requiredDocs"].get<std::vector<std::string>>();
  if (required.empty()) return 0;
  store::ListQuery query;
  query.where = {{Op::isNull, "deleted_at", {}}, {Op::oneOf, "traveler_id", {}}};
  // The ids fill the empty oneOf clause, which must stay last in the list because back() is used
  // to reach it.
  for (const auto& id : travelerIds) query.where.back().values.emplace_back(id.get<std::string>());
  query.limit = 100'000;
  std::map<std::string, std::vector<domain::documents::HeldDocument>> held;
  for (const auto& d : entities::list(w.conn, w.dialect, entities::documents(), w.who.tenantId, query).items)
    held[text(d, "travelerId")].push_back(
        {text(d, "typeKey"), false, text(d, "uploadStatus"),
         d["expiryDate"].is_string() ? std::optional{text(d, "expiryDate")} : std::nullopt});
  const std::string today = finance::today();
  int missing = 0;
  // A traveller without documents gets an empty list from held, so every required type counts as
  // missing.
  for (const auto& id : travelerIds)
    missing += static_cast<int>(
        domain::documents::missing_types(held[id.get<std::string>()], required, today).size());
  return missing;
}

// Returns the reason for refusing, or nullopt when the record may be stored. It changes the record
// on the way, so the caller must store the record passed in and drop it on refusal.
std::optional<std::string> checkPushed(Writer& w, const json* stored, json& record) {
  const json status = record.value("status", json{});
  // Checked first, because the later steps read the status as a string and would throw on anything
  // else.
  if (!status.is_string() || !rules::is_booking_status(status.get<std::string>()))
    return "حالة الحجز غير صحيحة";
  const std::string to = status;
  // cancel also writes the refund voucher, which a plain status push would skip. A booking already
  // cancelled on the server may be pushed again as cancelled.
  if (to == "cancelled" && (!stored || (*stored)["status"] != "cancelled"))
    return "إلغاء الحجز يتم عبر الخادم";
  // Must come before the comparison with the stored record, where an id differing only in case
  // would look like an edit.
  lowerIds(record);
  if (stored) {
    const std::string from = text(*stored, "status");
    if (from != to && !rules::can_transition(from, to)) return kBadMove;
    if (!rules::can_edit(from) && formChanged(*stored, record)) return kNotEditable;
  }
  // The office's own travellers and types are checked on the routes only: a device that was offline may name
  // a traveller merged away meanwhile, and refusing its booking would hold it back for good.
  costOfWriter(w.who, stored, record);
  if (entersProcessing(stored, record) &&
      missingDocuments(w, text(record, "serviceTypeId"), record["travelerIds"]) > 0) {
    // A booking made offline keeps its place in the workflow the server sees; a move forward waits for the
    // documents.
    if (stored) return kMissingDocs;
    record["status"] = "docs_pending";
  }
  if (!stored) record["createdBy"] = createdBy(w.who);
  // Last, so that a refused booking takes no number.
  if (!record.value("number", json{}).is_string()) record["number"] = nextNumber(w);
  return std::nullopt;
}

json create(Writer& w, const json& body) {
  lockVersions(w.conn, w.who.tenantId);
  json input = body.is_object() ? body : json::object();
  // Runs before validation, so that a writer who cannot see costs need not send them and cannot
  // have them taken over from the body.
  costOfWriter(w.who, nullptr, input);
  json record = validated(rules::validate_booking_input(input));
  lowerIds(record);
  const json givenId = input.value("id", json{});
  // An id from the client is optional: null or absent gives a new one, while a value that is not a
  // UUID is refused rather than replaced.
  if (!givenId.is_null() && !(givenId.is_string() && util::isUuid(givenId.get<std::string>())))
    throw invalid({{"id", "معرّف الحجز غير صحيح"}});
  const std::string id = givenId.is_string() ? util::lowerAscii(givenId.get<std::string>()) : util::newUuid();
  // No isLive test here: a deleted booking still holds its id.
  if (entities::find(w.conn, entities::bookings(), w.who.tenantId, id))
    throw conflict("ID_TAKEN", "المعرّف مستخدم لسجل آخر");
  // missingReference reads this member from a const record, where indexing an absent key is
  // undefined behaviour.
  if (!record.contains("supplierId")) record["supplierId"] = nullptr;
  if (auto missing = missingReference(w, nullptr, record)) throw invalid({*missing});
  const int missingDocs = missingDocuments(w, text(record, "serviceTypeId"), record["travelerIds"]);
  const std::string now = util::nowIso();
  // The number is drawn after all the checks above. The status comes from the document count,
  // never from the body, and the cancellation members start as null until cancel fills them.
  record.update({{"id", id},
                 {"number", nextNumber(w)},
                 {"status", std::string{rules::initial_status(missingDocs)}},
                 {"cancelReason", nullptr},
                 {"cancelledAt", nullptr},
                 {"refundToCustomer", nullptr},
                 {"supplierPenalty", nullptr},
                 {"createdBy", createdBy(w.who)},
                 {"createdAt", now},
                 {"updatedAt", now},
                 {"deletedAt", nullptr}});
  return shownTo(entities::save(w, entities::bookings(), std::move(record), json{}, entities::action::create),
                 w.who);
}

json update(Writer& w, const std::string& id, const json& body) {
  // The lock is taken before the booking is read, so no other writer of the office can change it
  // between the check and the save.
  lockVersions(w.conn, w.who.tenantId);
  const json fields = validated(rules::validate_update_booking_input(body));
  const json stored = liveBooking(w, id);
  if (!rules::can_edit(text(stored, "status"))) throw conflict("NOT_EDITABLE", kNotEditable);
  json next = stored;
  for (auto name : kFormMembers) {
    const std::string key{name};
    if (!body.contains(key)) continue;
    // A cost sent without the permission is skipped silently, not refused; the stored cost stays.
    if (!seesCost(w.who) && (key == "costAmount" || key == "costCurrency")) continue;
    // Null clears the supplier only; the other members always hold a value.
    if (fields.contains(key))
      next[key] = fields[key];
    else if (key == "supplierId")
      next[key] = nullptr;
  }
  lowerIds(next);
  // The form was validated in part only; the merged record must hold as a whole as well. The
  // result is not needed, as a failure throws.
  validated(entities::checkRecord(entities::bookings(), next));
  if (auto missing = missingReference(w, &stored, next)) throw invalid({*missing});
  // An edit that changes nothing ends here, without a save or a new updatedAt.
  if (next == stored) return shownTo(stored, w.who);
  next["updatedAt"] = util::nowIso();
  return shownTo(entities::save(w, entities::bookings(), std::move(next), stored, entities::action::update),
                 w.who);
}

// The move is judged first and the documents second, so a move the workflow forbids is reported as
// such even when documents are missing too.
json changeStatus(Writer& w, const std::string& id, const std::string& to) {
  lockVersions(w.conn, w.who.tenantId);
  const json stored = liveBooking(w, id);
  if (!rules::can_transition(text(stored, "status"), to)) throw conflict("STATUS_NOT_ALLOWED", kBadMove);
  json next = stored;
  next["status"] = to;
  if (entersProcessing(&stored, next) &&
      missingDocuments(w, text(stored, "serviceTypeId"), stored["travelerIds"]) > 0)
    throw conflict("DOCUMENTS_MISSING", kMissingDocs);
  next["updatedAt"] = util::nowIso();
  json saved = entities::save(w, entities::bookings(), std::move(next), stored, entities::action::status);
  announce(rules::kStatusChangedEvent, w.who, saved);
  return shownTo(std::move(saved), w.who);
}

json cancel(Writer& w, const std::string& id, const json& input) {
  lockVersions(w.conn, w.who.tenantId);
  const json stored = liveBooking(w, id);
  if (!rules::can_cancel(text(stored, "status"))) throw conflict("STATUS_NOT_ALLOWED", kBadMove);
  const double refund = input.at("refundToCustomer");
  // The penalty is a cost: only those who see costs set it.
  const json penalty = seesCost(w.who) ? input.at("supplierPenalty") : json(0);
  if (refund > 0) recordRefund(w, stored, refund);
  // The form members and the number stay as they were; only the members of the cancellation
  // change. The refund is stored even when it is 0, unlike the null of a booking never cancelled.
  json next = stored;
  const std::string now = util::nowIso();
  next.update({{"status", "cancelled"},
               {"cancelReason", input.at("reason")},
               {"cancelledAt", now},
               {"refundToCustomer", refund},
               {"supplierPenalty", penalty},
               {"updatedAt", now}});
  json saved = entities::save(w, entities::bookings(), std::move(next), stored, entities::action::status);
  announce(rules::kCancelledEvent, w.who, saved);
  return shownTo(std::move(saved), w.who);
}

}  // namespace tarvo::app::bookings
