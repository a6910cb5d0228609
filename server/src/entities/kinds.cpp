/*
 * Builds one static Entity for each synchronised kind of record, tying wire names to SQL columns
 * and, for the kinds that devices push, adding permissions, defaults, a validity check and
 * sometimes a hook. The checks wrap the domain validators and drop errors that must not refuse a
 * stored record. Small functions derive the matching, sorting and search columns from the record
 * itself, and the duplicate lookups query those columns or the passport number within the writer's
 * tenant. The entities are reached directly, by name, or through a shared list, which also yields
 * the tables of the feed.
 */
#include "entities/kinds.hpp"

#include <array>

#include "app/bookings.hpp"
#include "domain/bookings/bookings.hpp"
#include "domain/documents/documents.hpp"
#include "domain/reports/text.hpp"
#include "domain/suppliers/suppliers.hpp"
#include "domain/travelers/dates.hpp"
#include "domain/travelers/names.hpp"
#include "domain/travelers/schemas.hpp"
#include "util/util.hpp"

namespace tarvo::app::entities {
namespace {

using store::Column;
using store::Kind;

// Shared by the entities so that both timestamps have the same wire name, SQL name and type
// wherever they appear. The last argument makes updatedAt required; deletedAt leaves it out,
// because a null there is what marks a live row in the lookups below.
constexpr Column updatedAt{"updatedAt", "updated_at", Kind::instant, true};
constexpr Column deletedAt{"deletedAt", "deleted_at", Kind::instant};

// Shorthand for a text column. It is optional unless the third argument is true, so a bare
// text("notes", "notes") declares a column that may be null.
Column text(std::string_view wire, std::string_view sql, bool required = false) {
  return {wire, sql, Kind::text, required};
}

// ---- travellers ----

constexpr std::string_view kPassportExpired = "الجواز منتهي";

// Runs the domain validator against today's date, then removes one error from its result. The
// message is compared as exact text, so kPassportExpired must stay identical to the validator's
// wording. Other errors on passportExpiry, such as one for a malformed date, have different text
// and are kept.
domain::validation::Result checkTraveler(const json& record) {
  auto result = domain::travelers::validate_traveler_input(record, domain::travelers::today_iso());
  // A passport that expired after the device checked it is no reason to refuse the record.
  if (auto it = result.errors.find("passportExpiry");
      it != result.errors.end() && it->second == kPassportExpired)
    result.errors.erase(it);
  return result;
}

// A traveller arriving with a passport number the office already holds is marked as its duplicate.
std::optional<std::string> markDuplicate(Writer& w, const json* stored, json& record) {
  // A record arrives with its number when it is new or when the number differs from the stored
  // one. Editing only the address of a stored traveller therefore starts no search and leaves
  // duplicateOf as it is. A stored record must hold passportNo, since indexing a const JSON object
  // by a missing key is undefined.
  const bool arrives = !stored || (*stored)["passportNo"] != record["passportNo"];
  // A link that is already set is kept, so a later change of passport number doesn't redirect it.
  // A missing duplicateOf counts as null here, because indexing the mutable record inserts a null.
  if (!arrives || !record["duplicateOf"].is_null()) return std::nullopt;
  // The record's own id is passed along so that it can't be found as the holder of its own number.
  // Both members must be strings, or the JSON conversion throws. The hook's only effect is on the
  // record: it returns nullopt on each path.
  if (auto holder = passportHolder(w, record["passportNo"], record["id"])) record["duplicateOf"] = *holder;
  return std::nullopt;
}

// Adapts nameKey to the one-argument form that a derived column takes; supplierNameKey does the
// same for suppliers.
store::Value travelerNameKey(const json& record) { return nameKey(record, "fullName"); }

// Every search word is looked for in the name's matching form, the mobile and the passport number; the
// line breaks keep a word from matching across two of them.
store::Value travelerSearchText(const json& record) {
  // A missing, null or non-string member becomes an empty text rather than an error, so a search
  // text can be built from an incomplete record. The mobile is read the same way.
  std::string passport =
      record.value("passportNo", json{}).is_string() ? record["passportNo"].get<std::string>() : "";
  // Lowers only A to Z, so "N0123" becomes "n0123", while digits and the bytes of non-Latin
  // characters stay unchanged.
  for (char& c : passport)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::string mobile =
      record.value("mobile", json{}).is_string() ? record["mobile"].get<std::string>() : "";
  // The order is fixed and the parts are always three: an absent mobile leaves an empty middle
  // line between the name and the passport number.
  return nameKey(record, "fullName") + "\n" + mobile + "\n" + passport;
}

// ---- suppliers ----

constexpr std::string_view kSupplierNameTaken = "يوجد مورد بنفس الاسم";

// Unlike the traveller and booking checks, this one passes the validator's result on unchanged, so
// each error it reports stands.
domain::validation::Result checkSupplier(const json& record) {
  return domain::suppliers::validate_supplier_input(record);
}

store::Value supplierNameKey(const json& record) { return nameKey(record, "name"); }

// Reads a member as text, giving an empty string when it is missing, null or of another type. The
// record itself must be a JSON object, because value() throws on anything else.
std::string textOf(const json& record, const char* member) {
  const json& value = record.value(member, json{});
  return value.is_string() ? value.get<std::string>() : std::string{};
}

// Names sort by Arabic collation, as the device's list does.
store::Value supplierSortKey(const json& record) { return domain::reports::sort_key(textOf(record, "name")); }

// A search word is looked for in the matching forms of the name, contact and country...
store::Value supplierSearchText(const json& record) {
  return nameKey(record, "name") + "\n" + nameKey(record, "contactName") + "\n" + nameKey(record, "country");
}

// ...or, without its dashes, in the phone number without spaces and dashes.
store::Value supplierPhoneKey(const json& record) {
  std::string phone = textOf(record, "phone");
  // Only spaces and dashes are removed: "+963 944-123" becomes "+963944123", keeping its plus
  // sign. An absent phone gives an empty key.
  std::erase_if(phone, [](char c) { return c == ' ' || c == '-'; });
  return phone;
}

// ---- documents ----

domain::validation::Result checkDocument(const json& record) {
  return domain::documents::validate_document_input(record);
}

// ---- bookings ----

domain::validation::Result checkBooking(const json& record) {
  // The validator judges the record as a filled-in form, so its result is corrected below for
  // bookings without a cost.
  auto result = domain::bookings::validate_booking_input(record);
  // The form always asks for a cost, but a stored booking may hold none; that alone is no fault.
  if (!record.contains("costAmount") && !record.contains("costCurrency")) {
    // Reached only when both members are absent. A cost with no currency, a currency with no cost,
    // or a member present with a null value keeps whatever errors the validator gave.
    result.errors.erase("costAmount");
    result.errors.erase("costCurrency");
  }
  return result;
}

// Every search word is looked for in the number, origin, destination and reference, in lower case.
store::Value bookingSearchText(const json& record) {
  // The route and the reference live inside the nested details object, while the number is a
  // member of the booking itself. Missing details are read as an empty object.
  const json details = record.value("details", json::object());
  std::string out = textOf(record, "number");
  // Each member adds its line even when it is empty or details isn't an object, so the result has
  // four parts. Number "B-7" with only the origin "DAM" gives "b-7", "dam" and two empty lines.
  for (const char* member : {"origin", "destination", "reference"})
    out += "\n" + (details.is_object() ? textOf(details, member) : std::string{});
  return util::lowerAscii(out);
}

}  // namespace

// Compares matching forms rather than spellings: the record's name goes through the same nameKey
// that fills the name_key column. Two names that normalize alike therefore count as the same. The
// record must hold a string id.
bool supplierNameTaken(Writer& w, const json& record) {
  store::ListQuery query;
  // Deleted suppliers don't block their name from being used again, and the record's own id is
  // excluded so that saving a supplier under its present name isn't a clash. There is no condition
  // on is_active.
  query.where = {{store::Clause::Op::equals, "name_key", {nameKey(record, "name")}},
                 {store::Clause::Op::isNull, "deleted_at", {}},
                 {store::Clause::Op::notEquals, "id", {record["id"].get<std::string>()}}};
  // One row is enough, since only the existence of a match matters.
  query.limit = 1;
  return !list(w.conn, w.dialect, suppliers(), w.who.tenantId, query).items.empty();
}

std::optional<std::string> passportHolder(Writer& w, const std::string& passportNo,
                                          const std::string& exceptId) {
  // Deleted travellers and the record named by exceptId are left out of the search. Ordering by
  // version makes the choice among several holders repeatable.
  store::ListQuery query;
  query.where = {{store::Clause::Op::equals, "passport_no", {passportNo}},
                 {store::Clause::Op::isNull, "deleted_at", {}},
                 {store::Clause::Op::notEquals, "id", {exceptId}}};
  query.orderBy = {"version"};
  query.limit = 20;
  auto page = list(w.conn, w.dialect, travelers(), w.who.tenantId, query);
  // Prefers a holder that isn't itself a copy, so that links point at the master instead of
  // forming a chain. If A holds the number and B is marked as a copy of A, a third traveller C
  // gets A, even when B comes first in the page.
  for (const auto& t : page.items)
    if (t["duplicateOf"].is_null()) return t["id"].get<std::string>();
  // With no match there is no holder. If the holders read are all copies, for instance because
  // their master was deleted, the first in version order stands in for it.
  if (page.items.empty()) return std::nullopt;
  return page.items.front()["id"].get<std::string>();
}

// A missing, null or non-string name gives an empty key. The result is both stored in derived
// columns and compared with them in supplierNameTaken, so a change to the normalization would stop
// new keys from matching those already stored.
std::string nameKey(const json& record, const char* member) {
  const json& name = record.value(member, json{});
  return name.is_string() ? domain::travelers::normalize_arabic_name(name.get<std::string>()) : std::string{};
}

// Built on the first call and kept for the life of the program, so references and pointers to it
// stay valid; the other entity functions work alike. The permissions stand in the order create,
// update, delete. The designated initializers must keep the order in which Entity declares its
// members. duplicateOf is listed as server-owned because markDuplicate decides it.
const Entity& travelers() {
  static const Entity entity{
      .table = {"travelers",
                {text("fullName", "full_name", true),
                 text("fatherName", "father_name", true),
                 text("motherName", "mother_name", true),
                 text("mobile", "mobile", true),
                 text("address", "address", true),
                 text("birthDate", "birth_date", true),
                 text("passportNo", "passport_no", true),
                 text("passportExpiry", "passport_expiry", true),
                 text("nationalId", "national_id"),
                 text("nationality", "nationality", true),
                 text("notes", "notes"),
                 text("duplicateOf", "duplicate_of"),
                 updatedAt,
                 deletedAt,
                 text("visitRequestNo", "visit_request_no"),
                 text("saudiResidenceNo", "saudi_residence_no"),
                 text("visaAppointment", "visa_appointment"),
                 text("passportIssueDate", "passport_issue_date"),
                 {"", "name_key", Kind::text, true, travelerNameKey},
                 {"", "search_text", Kind::text, true, travelerSearchText, true}}},
      .push = PushPermissions{"travelers.create", "travelers.update", "travelers.delete"},
      .serverOwned = {"duplicateOf"},
      .defaults = {{"nationality", "SYR"}},
      .ruled = {"fullName", "fatherName", "motherName", "mobile", "address", "birthDate", "passportNo",
                "passportExpiry", "nationality", "passportIssueDate", "nationalId", "visitRequestNo",
                "saudiResidenceNo", "visaAppointment", "notes"},
      .check = checkTraveler,
      .beforePush = markDuplicate};
  return entity;
}

// One permission covers creating, updating and deleting. Two derived columns come from the name
// for different purposes: name_key holds the normalized form for equality, and sort_key holds the
// collation key for ordering. uniqueLive names the same name_key column that supplierNameTaken
// searches, together with the message for a clash.
const Entity& suppliers() {
  static const Entity entity{
      .table = {"suppliers",
                {text("name", "name", true),
                 text("type", "type", true),
                 text("contactName", "contact_name"),
                 text("phone", "phone"),
                 text("email", "email"),
                 text("country", "country"),
                 text("currency", "currency", true),
                 text("notes", "notes"),
                 {"isActive", "is_active", Kind::flag, true},
                 updatedAt,
                 deletedAt,
                 {"", "name_key", Kind::text, true, supplierNameKey},
                 {"", "sort_key", Kind::text, true, supplierSortKey},
                 {"", "search_text", Kind::text, true, supplierSearchText},
                 {"", "phone_key", Kind::text, true, supplierPhoneKey}}},
      .push = PushPermissions{"suppliers.manage", "suppliers.manage", "suppliers.manage"},
      .defaults = {{"currency", "USD"}, {"isActive", true}},
      .ruled = {"name", "type", "contactName", "phone", "email", "country", "currency", "notes"},
      .check = checkSupplier,
      .uniqueLive = Entity::UniqueKey{"name_key", kSupplierNameTaken}};
  return entity;
}

// Uploading also covers updates, while deletion has its own permission. The two server-owned
// members are required columns, which is why both have defaults: a new document starts as
// "pending".
const Entity& documents() {
  static const Entity entity{
      .table = {"documents",
                {text("travelerId", "traveler_id", true),
                 text("typeKey", "type_key", true),
                 text("fileKey", "file_key", true),
                 text("mime", "mime", true),
                 {"size", "size", Kind::integer, true},
                 text("expiryDate", "expiry_date"),
                 text("uploadStatus", "upload_status", true),
                 updatedAt,
                 deletedAt}},
      .push = PushPermissions{"documents.upload", "documents.upload", "documents.delete"},
      .serverOwned = {"fileKey", "uploadStatus"},
      .defaults = {{"fileKey", ""}, {"uploadStatus", "pending"}},
      .ruled = {"id", "travelerId", "typeKey", "mime", "size", "expiryDate"},
      .check = checkDocument};
  return entity;
}

// Deleting needs the update permission, as there is no separate one. Cost amount and currency are
// optional columns, in line with checkBooking, while the sale amount and currency are required.
// The server-owned members are optional columns too, so a booking can be stored before it has a
// number or any cancellation data. The hook comes from the bookings module rather than this one.
const Entity& bookings() {
  static const Entity entity{.table = {"bookings",
                                       {text("number", "number"),
                                        text("serviceTypeId", "service_type_id", true),
                                        text("supplierId", "supplier_id"),
                                        {"travelerIds", "traveler_ids", Kind::json, true},
                                        text("travelDate", "travel_date", true),
                                        {"details", "details", Kind::json, true},
                                        {"saleAmount", "sale_amount", Kind::real, true},
                                        text("saleCurrency", "sale_currency", true),
                                        {"costAmount", "cost_amount", Kind::real},
                                        text("costCurrency", "cost_currency"),
                                        text("status", "status", true),
                                        text("cancelReason", "cancel_reason"),
                                        {"cancelledAt", "cancelled_at", Kind::instant},
                                        {"refundToCustomer", "refund_to_customer", Kind::real},
                                        {"supplierPenalty", "supplier_penalty", Kind::real},
                                        text("createdBy", "created_by"),
                                        {"createdAt", "created_at", Kind::instant, true},
                                        updatedAt,
                                        deletedAt,
                                        {"", "search_text", Kind::text, true, bookingSearchText, true}}},
                             .push = PushPermissions{"bookings.create", "bookings.update", "bookings.update"},
                             .serverOwned = {"number", "cancelReason", "cancelledAt", "refundToCustomer",
                                             "supplierPenalty", "createdBy"},
                             .defaults = {{"travelerIds", json::array()}, {"details", json::object()}},
                             .ruled = {"serviceTypeId", "supplierId", "travelerIds", "travelDate", "details",
                                       "saleAmount", "saleCurrency", "costAmount", "costCurrency"},
                             .check = checkBooking,
                             .beforePush = bookings::checkPushed,
                             .pushedLast = true};
  return entity;
}

// Declares its own updatedAt instead of using the shared column, because here the timestamp may be
// null. Like the kinds below, it has no push permissions and no check.
const Entity& documentTypes() {
  static const Entity entity{.table = {"document_types",
                                       {text("key", "key", true),
                                        text("name", "name", true),
                                        text("description", "description"),
                                        {"hasExpiry", "has_expiry", Kind::flag, true},
                                        {"isImage", "is_image", Kind::flag, true},
                                        {"sort", "sort", Kind::integer, true},
                                        {"updatedAt", "updated_at", Kind::instant}}}};
  return entity;
}

// The key is optional here, whereas a document type must have one. The required documents are held
// as JSON in a single column.
const Entity& serviceTypes() {
  static const Entity entity{.table = {"service_types",
                                       {text("key", "key"),
                                        text("name", "name", true),
                                        text("defaultCurrency", "default_currency", true),
                                        {"requiredDocs", "required_docs", Kind::json, true},
                                        {"isActive", "is_active", Kind::flag, true},
                                        {"sort", "sort", Kind::integer, true},
                                        updatedAt,
                                        deletedAt}}};
  return entity;
}

// Has no deletedAt column; isActive is the only state flag a currency carries.
const Entity& currencies() {
  static const Entity entity{.table = {"currencies",
                                       {text("code", "code", true),
                                        text("name", "name", true),
                                        text("symbol", "symbol", true),
                                        {"decimals", "decimals", Kind::integer, true},
                                        {"isActive", "is_active", Kind::flag, true},
                                        updatedAt}}};
  return entity;
}

// Each row gives one currency's rate to the base currency with its date, so a currency can have
// several rows over time.
const Entity& exchangeRates() {
  static const Entity entity{.table = {"exchange_rates",
                                       {text("currency", "currency", true),
                                        {"rateToBase", "rate_to_base", Kind::real, true},
                                        text("date", "date", true),
                                        updatedAt}}};
  return entity;
}

const Entity& cashboxes() {
  static const Entity entity{.table = {"cashboxes",
                                       {text("name", "name", true),
                                        text("currency", "currency", true),
                                        text("type", "type", true),
                                        {"isActive", "is_active", Kind::flag, true},
                                        updatedAt,
                                        deletedAt}}};
  return entity;
}

// Holds its own rateToBase beside the amount, so converting a voucher needs no lookup in the
// exchange rates. There is no deletedAt; reversedBy and reversesId link a voucher to its reversal
// instead. The parent is given as the function cashboxes, not as the result of calling it.
const Entity& vouchers() {
  static const Entity entity{.table = {"vouchers",
                                       {text("type", "type", true),
                                        text("direction", "direction", true),
                                        {"amount", "amount", Kind::real, true},
                                        text("currency", "currency", true),
                                        {"rateToBase", "rate_to_base", Kind::real, true},
                                        text("cashboxId", "cashbox_id", true),
                                        text("bookingId", "booking_id"),
                                        text("partyType", "party_type", true),
                                        text("partyId", "party_id"),
                                        text("partyName", "party_name"),
                                        text("note", "note"),
                                        text("date", "date", true),
                                        text("localNumber", "local_number"),
                                        text("number", "number"),
                                        text("reversedBy", "reversed_by"),
                                        text("reversesId", "reverses_id"),
                                        text("transferPairId", "transfer_pair_id"),
                                        text("createdBy", "created_by"),
                                        {"createdAt", "created_at", Kind::instant, true},
                                        updatedAt}},
                             .parents = {{"cashboxId", cashboxes}}};
  return entity;
}

// Stores the difference beside the expected and counted amounts; nothing here computes it. The
// cash box is its parent, as with vouchers.
const Entity& cashClosings() {
  static const Entity entity{.table = {"cash_closings",
                                       {text("cashboxId", "cashbox_id", true),
                                        text("date", "date", true),
                                        {"expected", "expected", Kind::real, true},
                                        {"counted", "counted", Kind::real, true},
                                        {"difference", "difference", Kind::real, true},
                                        text("note", "note"),
                                        text("closedBy", "closed_by"),
                                        {"createdAt", "created_at", Kind::instant, true},
                                        updatedAt}},
                             .parents = {{"cashboxId", cashboxes}}};
  return entity;
}

// A new kind must be added here to be found by byName and included in feedTables. The array size
// must match the list: too many entries don't compile, and too few leave null pointers at the end,
// which both functions would dereference.
std::span<const Entity* const> all() {
  static const std::array<const Entity*, 11> kinds = {
      &travelers(),    &documents(), &bookings(),     &vouchers(),      &cashboxes(), &exchangeRates(),
      &cashClosings(), &suppliers(), &serviceTypes(), &documentTypes(), &currencies()};
  return kinds;
}

// Searches the short list from its start and needs an exact match. An unknown name gives nullptr,
// which callers must test for.
const Entity* byName(std::string_view name) {
  for (const Entity* e : all())
    if (e->name() == name) return e;
  return nullptr;
}

// The list is built once, in the order of all(). The pointers lead into the static entities and
// the span into a static vector, so both stay valid after the call.
std::span<const store::Table* const> feedTables() {
  static const std::vector<const store::Table*> tables = [] {
    std::vector<const store::Table*> out;
    for (const Entity* e : all()) out.push_back(&e->table);
    return out;
  }();
  return tables;
}

}  // namespace tarvo::app::entities
