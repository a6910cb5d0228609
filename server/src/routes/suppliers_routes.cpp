// The supplier routes: paged search, one record, create, edit, deactivate and reactivate.
#include "app/rules.hpp"
#include "app/services.hpp"
#include "domain/suppliers/suppliers.hpp"
#include "domain/travelers/names.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

using entities::suppliers;
namespace rules = domain::suppliers;

constexpr const char* kView = "suppliers.view";
constexpr const char* kManage = "suppliers.manage";
// The list has two uses: a new record gets null for each of these it lacks, and an edit may clear
// only these. A key of an edit that is neither here nor in the validator's result is skipped, so
// the stored value stays.
constexpr std::string_view kOptional[] = {"contactName", "phone", "email", "country", "notes"};

ApiError supplierNotFound() { return {404, "NOT_FOUND", "المورد غير موجود"}; }
ApiError nameTaken() {
  ApiError error = conflict("SUPPLIER_NAME_TAKEN", "يوجد مورد بنفس الاسم");
  error.details = {{"name", error.what()}};
  return error;
}

// Absent and soft-deleted suppliers get the same 404. An inactive supplier has to pass, since the
// activate route loads its record through here.
json liveSupplier(store::Connection& conn, const std::string& tenantId, const std::string& id) {
  auto record = entities::find(conn, suppliers(), tenantId, id);
  if (!record || !entities::isLive(*record)) throw supplierNotFound();
  return *record;
}

// Writes the record, answering a name another writer took first like the check before it.
json saveSupplier(entities::Writer& w, json record, const json& before, std::string_view action) {
  if (entities::supplierNameTaken(w, record)) throw nameTaken();
  try {
    return entities::save(w, suppliers(), std::move(record), before, action);
  } catch (const store::UniqueViolation&) {
    // Any unique violation of this save is answered as a name clash; other exceptions pass through
    // unchanged.
    throw nameTaken();
  }
}

// Expects the validator's result, not the raw query: page and pageSize are read with at(), which
// throws when one is missing.
store::ListQuery listQuery(const json& parsed) {
  store::ListQuery query;
  query.where.push_back({store::Clause::Op::isNull, "deleted_at", {}});
  // Query values arrive as text, and value() with a bool default throws on a string, so
  // includeInactive must already be a boolean here. When it is absent, only active suppliers are
  // listed.
  if (!parsed.value("includeInactive", false))
    query.where.push_back({store::Clause::Op::equals, "is_active", {std::int64_t{1}}});
  if (parsed.contains("type"))
    query.where.push_back({store::Clause::Op::equals, "type", {parsed["type"].get<std::string>()}});
  const std::string q = domain::travelers::normalize_arabic_name(
      parsed.contains("q") && parsed["q"].is_string() ? parsed["q"].get<std::string>() : std::string{});
  for (auto& word : util::searchWords(q)) {
    // The copy is taken before the word is moved into the clause. For the word 093-123 the clause
    // gets "093-123" and "093123", so a number typed with hyphens can still match phone_key; a
    // word without hyphens is passed twice unchanged.
    std::string digits = word;
    std::erase(digits, '-');
    query.where.push_back({store::Clause::Op::containsEither,
                           "search_text",
                           {std::move(word), std::move(digits)},
                           "phone_key"});
  }
  // The id settles the order of equal sort keys; without it a supplier could show up on two pages
  // or on none.
  query.orderBy = {"sort_key", "id"};
  query.setPage(parsed.at("page").get<std::int64_t>(), parsed.at("pageSize").get<std::int64_t>());
  return query;
}

// Deactivation and reactivation: a change of status, or nothing when the supplier is already so.
RouteFn setActive(Services& s, bool active) {
  // The handler runs after setActive has returned, so the flag is captured by value, while the
  // services are held by reference and must outlive the router.
  return [&s, active](Context& ctx) {
    const std::string id = idParam(ctx, supplierNotFound());
    return jsonResponse(200, store::transaction(s.db, [&](store::Connection& c) {
                          entities::Writer w{c, s.db.dialect(), ctx.principal()};
                          json stored = liveSupplier(c, w.who.tenantId, id);
                          // Repeating the request is harmless: the stored record is answered with
                          // 200, and updatedAt does not move.
                          if (stored["isActive"] == active) return stored;
                          json next = stored;
                          next["isActive"] = active;
                          next["updatedAt"] = util::nowIso();
                          // The name does not change here, so the save skips the name check of
                          // saveSupplier.
                          return entities::save(w, suppliers(), std::move(next), stored,
                                                entities::action::status);
                        }));
  };
}

}  // namespace

namespace routes {

void suppliers(Router& router, Services& s) {
  router.add("GET", "/suppliers", Access::need(kView), [&s](Context& ctx) {
    // Only parameters that were sent are copied, which lets the validator tell an absent one from
    // an empty one.
    json query = json::object();
    for (const char* name : {"type", "q", "includeInactive", "page", "pageSize"})
      if (auto value = ctx.query(name)) query[name] = *value;
    const json parsed = validated(rules::validate_supplier_query(query));
    auto found = store::read(s.db, [&](store::Connection& c) {
      return entities::list(c, s.db.dialect(), entities::suppliers(), ctx.principal().tenantId,
                            listQuery(parsed));
    });
    return jsonResponse(
        200, {{"items", std::move(found.items)}, {"total", found.total}, {"page", parsed["page"]}});
  });

  router.add("GET", "/suppliers/:id", Access::need(kView), [&s](Context& ctx) {
    const std::string id = idParam(ctx, supplierNotFound());
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return liveSupplier(c, ctx.principal().tenantId, id);
                        }));
  });

  router.add("POST", "/suppliers", Access::need(kManage), [&s](Context& ctx) {
    const json fields = validated(rules::validate_supplier_input(ctx.body()));
    json saved = store::transaction(s.db, [&](store::Connection& c) {
      entities::Writer w{c, s.db.dialect(), ctx.principal()};
      json record = fields;
      for (std::string_view optional : kOptional)
        if (!record.contains(optional)) record[std::string{optional}] = nullptr;
      // Set after the input's members, so these values win over any of the same name in the
      // request.
      record.update({{"id", util::newUuid()},
                     {"isActive", true},
                     {"updatedAt", util::nowIso()},
                     {"deletedAt", nullptr}});
      return saveSupplier(w, std::move(record), json{}, entities::action::create);
    });
    return jsonResponse(201, saved);
  });

  router.add("PATCH", "/suppliers/:id", Access::need(kManage), [&s](Context& ctx) {
    const std::string id = idParam(ctx, supplierNotFound());
    const json body = ctx.body();
    const json fields = validated(rules::validate_update_supplier_input(body));
    json saved = store::transaction(s.db, [&](store::Connection& c) {
      entities::Writer w{c, s.db.dialect(), ctx.principal()};
      json stored = liveSupplier(c, w.who.tenantId, id);
      json next = stored;
      // The body tells which members were sent, the validated fields what they became. With
      // {"phone": null, "notes": "x"}, notes takes the validated text, phone becomes null, and
      // country, which was not sent, keeps its stored value.
      for (const auto& [key, value] : body.items()) {
        if (fields.contains(key))
          next[key] = fields[key];
        else if (std::ranges::find(kOptional, key) != std::end(kOptional))
          next[key] = nullptr;  // null or blank clears an optional member
      }
      // The record as stored still passes the rules of a new one (a phone or an e-mail stays).
      validated(entities::checkRecord(entities::suppliers(), next));
      // Compared before updatedAt is set; afterwards the two would differ and an edit that changes
      // nothing would still be written.
      if (next == stored) return stored;
      next["updatedAt"] = util::nowIso();
      return saveSupplier(w, std::move(next), stored, entities::action::update);
    });
    return jsonResponse(200, saved);
  });

  router.add("POST", "/suppliers/:id/deactivate", Access::need(kManage), setActive(s, false));
  router.add("POST", "/suppliers/:id/activate", Access::need(kManage), setActive(s, true));
}

}  // namespace routes
}  // namespace tarvo::app
