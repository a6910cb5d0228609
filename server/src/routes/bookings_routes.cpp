// The booking routes: paged search, one booking, create, edit, change of stage, cancellation with the
// customer's refund; and the office's service types.
#include "app/bookings.hpp"
#include "app/offices.hpp"
#include "app/rules.hpp"
#include "app/services.hpp"
#include "domain/bookings/bookings.hpp"
#include "domain/bookings/workflow.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

namespace rules = domain::bookings;
using entities::serviceTypes;
using Op = store::Clause::Op;

// Serves an office's bookings and the service types they refer to. Reads run in store::read;
// changes run through asCaller, which opens one transaction and hands over a Writer carrying the
// caller. For bookings the code checks the path and some inputs, then leaves the change itself to
// the functions in the bookings namespace, while service types are merged, ordered and saved right
// here. Both treat a record with a deletion time as not found, and each lookup is limited to the
// caller's tenant.
constexpr const char* kView = "bookings.view";
constexpr const char* kCreate = "bookings.create";
constexpr const char* kUpdate = "bookings.update";
constexpr const char* kChangeStatus = "bookings.change_status";
constexpr const char* kCancel = "bookings.cancel";
constexpr const char* kManageTypes = "bookings.service_types.manage";

ApiError serviceTypeNotFound() { return {404, "NOT_FOUND", "الخدمة غير موجودة"}; }

// Runs fn in one transaction and returns its answer, so all that fn writes through the Writer
// commits together. The Writer lives just for that call; fn must not keep a reference to it.
template <typename Fn>
auto asCaller(Services& s, Context& ctx, Fn&& fn) {
  return store::transaction(s.db, [&](store::Connection& c) {
    entities::Writer w{c, s.db.dialect(), ctx.principal()};
    return fn(w);
  });
}

// A missing member, a non-text value and empty text all come back as nullopt, so callers add no
// condition for them. The argument must be a JSON object, since value() throws on other kinds.
std::optional<std::string> textMember(const json& parsed, const char* name) {
  const json value = parsed.value(name, json{});
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
  return value.get<std::string>();
}

// Turns the validated query into conditions, one for each filter given and one for each search
// word. It expects page and pageSize to be present as integers: at() throws if the validator did
// not supply them.
store::ListQuery listQuery(const json& parsed) {
  store::ListQuery query;
  query.where.push_back({Op::isNull, "deleted_at", {}});
  if (auto status = textMember(parsed, "status")) {
    // The word open stands for a group: it becomes a match against each status in kOpenStatuses,
    // while other values are compared with the column directly.
    if (*status == "open") {
      query.where.push_back({Op::oneOf, "status", {}});
      for (auto open : rules::kOpenStatuses) query.where.back().values.emplace_back(std::string{open});
    } else {
      query.where.push_back({Op::equals, "status", {*status}});
    }
  }
  // Ids are lowercased before comparing, so an id typed in capitals asks for the same record.
  if (auto traveler = textMember(parsed, "travelerId"))
    query.where.push_back({Op::listHas, "traveler_ids", {util::lowerAscii(*traveler)}});
  if (auto supplier = textMember(parsed, "supplierId"))
    query.where.push_back({Op::equals, "supplier_id", {util::lowerAscii(*supplier)}});
  if (auto type = textMember(parsed, "serviceTypeId"))
    query.where.push_back({Op::equals, "service_type_id", {util::lowerAscii(*type)}});
  // Both bounds include their own day: the same date in from and to selects the bookings of that
  // day.
  if (auto from = textMember(parsed, "from")) query.where.push_back({Op::atLeast, "travel_date", {*from}});
  if (auto to = textMember(parsed, "to")) query.where.push_back({Op::atMost, "travel_date", {*to}});
  const std::string q = util::lowerAscii(textMember(parsed, "q").value_or(""));
  for (auto& word : util::searchWords(q))
    query.where.push_back({Op::contains, "search_text", {std::move(word)}});
  // The id settles the order of bookings created at the same moment; without it a booking could
  // show on two pages or on none.
  query.orderBy = {"created_at DESC", "id"};
  query.setPage(parsed.at("page").get<std::int64_t>(), parsed.at("pageSize").get<std::int64_t>());
  return query;
}

void bookingRoutes(Router& router, Services& s) {
  router.add("GET", "/bookings", Access::need(kView), [&s](Context& ctx) {
    json query = json::object();
    // Just these names reach the validator, and empty values are dropped, so an empty status
    // parameter means the same as leaving it out.
    for (const char* name :
         {"status", "travelerId", "supplierId", "serviceTypeId", "from", "to", "q", "page", "pageSize"})
      if (auto value = ctx.query(name); value && !value->empty()) query[name] = *value;
    const json parsed = validated(rules::validate_booking_query(query));
    auto found = store::read(s.db, [&](store::Connection& c) {
      return entities::list(c, s.db.dialect(), entities::bookings(), ctx.principal().tenantId,
                            listQuery(parsed));
    });
    json items = json::array();
    // Each record passes through shownTo for this caller, as on the single booking's route, so
    // neither answers with the bare record.
    for (auto& booking : found.items) items.push_back(bookings::shownTo(std::move(booking), ctx.principal()));
    return jsonResponse(200, {{"items", std::move(items)}, {"total", found.total}, {"page", parsed["page"]}});
  });

  router.add("GET", "/bookings/:id", Access::need(kView), [&s](Context& ctx) {
    const std::string id = idParam(ctx, bookings::notFound());
    auto booking = store::read(s.db, [&](store::Connection& c) {
      return entities::find(c, entities::bookings(), ctx.principal().tenantId, id);
    });
    // A deleted booking gets the same 404 as one that does not exist.
    if (!booking || !entities::isLive(*booking)) throw bookings::notFound();
    return jsonResponse(200, bookings::shownTo(std::move(*booking), ctx.principal()));
  });

  router.add("POST", "/bookings", Access::need(kCreate), [&s](Context& ctx) {
    // The body goes to bookings::create as it was sent, and the edit route does likewise with
    // bookings::update; the status and cancel routes validate before they call.
    const json body = ctx.body();
    return jsonResponse(201,
                        asCaller(s, ctx, [&](entities::Writer& w) { return bookings::create(w, body); }));
  });

  router.add("PATCH", "/bookings/:id", Access::need(kUpdate), [&s](Context& ctx) {
    const std::string id = idParam(ctx, bookings::notFound());
    const json body = ctx.body();
    return jsonResponse(200,
                        asCaller(s, ctx, [&](entities::Writer& w) { return bookings::update(w, id, body); }));
  });

  router.add("POST", "/bookings/:id/status", Access::need(kChangeStatus), [&s](Context& ctx) {
    const std::string id = idParam(ctx, bookings::notFound());
    // Validated before asCaller, so bad input is refused without opening a transaction.
    const json input = validated(rules::validate_change_status_input(ctx.body()));
    return jsonResponse(200, asCaller(s, ctx, [&](entities::Writer& w) {
                          return bookings::changeStatus(w, id, input["to"].get<std::string>());
                        }));
  });

  router.add("POST", "/bookings/:id/cancel", Access::need(kCancel), [&s](Context& ctx) {
    const std::string id = idParam(ctx, bookings::notFound());
    const json input = validated(rules::validate_cancel_booking_input(ctx.body()));
    return jsonResponse(
        200, asCaller(s, ctx, [&](entities::Writer& w) { return bookings::cancel(w, id, input); }));
  });
}

json liveServiceType(store::Connection& c, const std::string& tenantId, const std::string& id) {
  auto record = entities::find(c, serviceTypes(), tenantId, id);
  if (!record || !entities::isLive(*record)) throw serviceTypeNotFound();
  return *record;
}

// The list is not paged, so it stops at 1000 types. Equal sort values fall back to the name, then
// the id, which keeps the order steady between calls.
store::ListQuery typesInOrder() {
  store::ListQuery query;
  query.where = {{Op::isNull, "deleted_at", {}}};
  query.orderBy = {"sort", "name", "id"};
  query.limit = 1000;
  return query;
}

void serviceTypeRoutes(Router& router, Services& s) {
  router.add("GET", "/service-types", Access::need(kView), [&s](Context& ctx) {
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return json(entities::list(c, s.db.dialect(), serviceTypes(),
                                                     ctx.principal().tenantId, typesInOrder())
                                          .items);
                        }));
  });

  router.add("POST", "/service-types", Access::need(kManageTypes), [&s](Context& ctx) {
    const json fields = validated(rules::validate_service_type_input(ctx.body()));
    return jsonResponse(
        201, asCaller(s, ctx, [&](entities::Writer& w) {
          // Locked before MAX(sort) is read; otherwise two creations at once in one office could
          // read the same maximum and take the same place.
          lockVersions(w.conn, w.who.tenantId);
          // A new type goes after the office's others.
          const auto last =
              w.conn.query("SELECT MAX(sort) FROM service_types WHERE tenant_id = ?1", {w.who.tenantId});
          json record = fields;
          // MAX over no rows gives one row holding null, so an office's first type gets 0. Deleted
          // types count too: with sorts 0, 1 and a deleted 2, the new type gets 3.
          record.update({{"id", util::newUuid()},
                         {"key", nullptr},
                         {"isActive", true},
                         {"sort", last.one().isNull(0) ? 0 : last.one().integer(0) + 1},
                         {"updatedAt", util::nowIso()},
                         {"deletedAt", nullptr}});
          return entities::save(w, serviceTypes(), std::move(record), json{}, entities::action::create);
        }));
  });

  router.add("PATCH", "/service-types/:id", Access::need(kManageTypes), [&s](Context& ctx) {
    const std::string id = idParam(ctx, serviceTypeNotFound());
    const json fields = validated(rules::validate_update_service_type_input(ctx.body()));
    return jsonResponse(200, asCaller(s, ctx, [&](entities::Writer& w) {
                          // The lock comes before the read, so the record compared and merged
                          // below is the one being replaced.
                          lockVersions(w.conn, w.who.tenantId);
                          const json stored = liveServiceType(w.conn, w.who.tenantId, id);
                          json next = stored;
                          // A null member means unchanged and is skipped, so this route cannot
                          // clear a field with null.
                          for (const auto& [key, value] : fields.items())
                            if (!value.is_null()) next[key] = value;
                          // Nothing is saved when the merge changes nothing, and updatedAt keeps
                          // its value.
                          if (next == stored) return stored;
                          // The stored record with just isActive taken from the new one: if that
                          // equals the new record, nothing else changed. Sending isActive alone is
                          // saved as status; sending isActive with a new name is saved as update.
                          // The comparison must come before updatedAt is set, or the two would
                          // differ.
                          json statusOnly = stored;
                          statusOnly["isActive"] = next["isActive"];
                          const auto action =
                              statusOnly == next ? entities::action::status : entities::action::update;
                          next["updatedAt"] = util::nowIso();
                          return entities::save(w, serviceTypes(), std::move(next), stored, action);
                        }));
  });
}

}  // namespace

namespace routes {

// The handlers keep a reference to s, so it must outlive the router.
void bookings(Router& router, Services& s) {
  bookingRoutes(router, s);
  serviceTypeRoutes(router, s);
}

}  // namespace routes
}  // namespace tarvo::app
