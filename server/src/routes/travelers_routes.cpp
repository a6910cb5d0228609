// The traveller routes: paged search, one record, create, edit, soft delete, duplicates and merge.
#include <algorithm>

#include "app/rules.hpp"
#include "app/services.hpp"
#include "domain/travelers/dates.hpp"
#include "domain/travelers/names.hpp"
#include "domain/travelers/schemas.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

namespace rules = domain::travelers;
using entities::travelers;

constexpr const char* kView = "travelers.view";
constexpr const char* kCreate = "travelers.create";
constexpr const char* kUpdate = "travelers.update";
constexpr const char* kDelete = "travelers.delete";
constexpr const char* kMerge = "travelers.merge";
// Counted in characters, not bytes: 1000 Arabic letters take 2000 bytes in UTF-8.
constexpr std::size_t kNotesLimit = 1000;

// Members a form may set, the optional ones of which a blank or null value clears.
constexpr std::string_view kRequired[] = {"fullName",   "fatherName",     "motherName",
                                          "mobile",     "address",        "birthDate",
                                          "passportNo", "passportExpiry", "nationality"};
constexpr std::string_view kOptional[] = {"passportIssueDate", "nationalId",      "visitRequestNo",
                                          "saudiResidenceNo",  "visaAppointment", "notes"};

bool isRequired(std::string_view m) { return std::ranges::find(kRequired, m) != std::end(kRequired); }
// Members outside both lists, such as id, version or duplicateOf, are ignored when an edit sends
// them.
bool isField(std::string_view m) {
  return isRequired(m) || std::ranges::find(kOptional, m) != std::end(kOptional);
}

ApiError travelerNotFound() { return {404, "NOT_FOUND", "المسافر غير موجود"}; }
ApiError passportTaken() { return conflict("PASSPORT_TAKEN", "رقم الجواز مسجّل لمسافر آخر بالمكتب"); }

// A soft-deleted traveller is answered like one that never existed. It works on the caller's
// connection, so an edit reads and writes the record in one transaction.
json liveTraveler(store::Connection& conn, const std::string& tenantId, const std::string& id) {
  auto record = entities::find(conn, travelers(), tenantId, id);
  if (!record || !entities::isLive(*record)) throw travelerNotFound();
  return *record;
}

// The words of a search in the matching form of names; each must appear in the name, mobile or passport.
std::vector<std::string> words(const std::string& q) {
  return util::searchWords(rules::normalize_arabic_name(q));
}

// The common start of the search and the duplicates list, which add their own clauses. The id
// keeps travellers with the same name key in a fixed order from page to page.
store::ListQuery liveByName() {
  store::ListQuery query;
  query.where.push_back({store::Clause::Op::isNull, "deleted_at", {}});
  query.orderBy = {"name_key", "id"};
  return query;
}

// The master's notes followed by the duplicate's, within the notes limit.
json mergedNotes(const json& master, const json& duplicate) {
  const std::string kept =
      master.value("notes", json{}).is_string() ? master["notes"].get<std::string>() : "";
  const std::string taken =
      duplicate.value("notes", json{}).is_string() ? duplicate["notes"].get<std::string>() : "";
  // Notes the master already contains are not added again, and the master's text is then returned
  // uncut. When neither record has notes the result is null, not an empty string.
  if (taken.empty() || kept.find(taken) != std::string::npos) return kept.empty() ? json{} : json(kept);
  std::string notes = kept.empty() ? taken : kept + "\n" + taken;
  // Cut on a character boundary.
  std::size_t chars = 0, at = 0;
  // With 998 characters kept and "abcde" taken, the joined text has 1004 with the line break; the
  // loop stops after 1000, leaving the master's notes, the break and "a".
  while (at < notes.size() && chars < kNotesLimit) {
    const auto lead = static_cast<unsigned char>(notes[at]);
    // The first byte of a UTF-8 character tells its length: 0xD9, which starts many Arabic
    // letters, gives 2, and 0xE2 gives 3.
    at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ++chars;
  }
  // Text that ends in the middle of a character can carry the position past the end, hence the
  // bound.
  return notes.substr(0, std::min(at, notes.size()));
}

// A save that a concurrent writer beat to the passport number answers like the check before it.
json savePassportHolder(entities::Writer& w, json record, const json& before, std::string_view action) {
  try {
    return entities::save(w, travelers(), std::move(record), before, action);
  } catch (const store::UniqueViolation&) {
    // Any unique violation of this save is reported as a taken passport number.
    throw passportTaken();
  }
}

}  // namespace

namespace routes {

void travelers(Router& router, Services& s) {
  router.add("GET", "/travelers", Access::need(kView), [&s](Context& ctx) {
    json query = json::object();
    for (const char* name : {"q", "page", "pageSize"})
      if (auto value = ctx.query(name)) query[name] = *value;
    const json parsed = validated(rules::validate_traveler_query(query));
    const auto page = parsed.at("page").get<std::int64_t>();
    const auto pageSize = parsed.at("pageSize").get<std::int64_t>();
    store::ListQuery list = liveByName();
    // An absent or non-string q becomes an empty text. Each word found gets a clause of its own.
    for (auto& word : words(parsed.contains("q") && parsed["q"].is_string() ? parsed["q"].get<std::string>()
                                                                            : std::string{}))
      list.where.push_back({store::Clause::Op::contains, "search_text", {std::move(word)}});
    list.setPage(page, pageSize);
    auto found = store::read(s.db, [&](store::Connection& c) {
      return entities::list(c, s.db.dialect(), entities::travelers(), ctx.principal().tenantId, list);
    });
    return jsonResponse(200, {{"items", std::move(found.items)}, {"total", found.total}, {"page", page}});
  });

  router.add("GET", "/travelers/duplicates", Access::need(kView), [&s](Context& ctx) {
    store::ListQuery list = liveByName();
    list.where.push_back({store::Clause::Op::notNull, "duplicate_of", {}});
    // This list is not paged: the answer is a bare array without a total, and it stops at 10,000
    // records.
    list.limit = 10'000;
    auto found = store::read(s.db, [&](store::Connection& c) {
      return entities::list(c, s.db.dialect(), entities::travelers(), ctx.principal().tenantId, list);
    });
    return jsonResponse(200, found.items);
  });

  router.add("GET", "/travelers/:id", Access::need(kView), [&s](Context& ctx) {
    const std::string id = idParam(ctx, travelerNotFound());
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return liveTraveler(c, ctx.principal().tenantId, id);
                        }));
  });

  router.add("POST", "/travelers", Access::need(kCreate), [&s](Context& ctx) {
    // The validator counts an expired passport as an error, and nothing drops it here, unlike in
    // travelers::checkPush.
    const json fields = validated(rules::validate_traveler_input(ctx.body(), rules::today_iso()));
    json saved = store::transaction(s.db, [&](store::Connection& c) {
      entities::Writer w{c, s.db.dialect(), ctx.principal()};
      // A new record has no id yet, so there is none to leave out of the lookup. A clash refuses
      // the form, whereas a pushed record is stored and marked as a duplicate.
      if (entities::passportHolder(w, fields.at("passportNo"), "")) throw passportTaken();
      json record = fields;
      for (std::string_view optional : kOptional)
        if (!record.contains(optional)) record[std::string{optional}] = nullptr;
      // Written over the input's members, so a form cannot choose its own id or mark itself as a
      // duplicate.
      record.update({{"id", util::newUuid()},
                     {"updatedAt", util::nowIso()},
                     {"deletedAt", nullptr},
                     {"duplicateOf", nullptr}});
      return savePassportHolder(w, std::move(record), json{}, entities::action::create);
    });
    return jsonResponse(201, saved);
  });

  router.add("PATCH", "/travelers/:id", Access::need(kUpdate), [&s](Context& ctx) {
    const std::string id = idParam(ctx, travelerNotFound());
    const json body = ctx.body();
    const json fields = validated(rules::validate_update_traveler_input(body, rules::today_iso()));
    json saved = store::transaction(s.db, [&](store::Connection& c) {
      entities::Writer w{c, s.db.dialect(), ctx.principal()};
      json stored = liveTraveler(c, w.who.tenantId, id);
      json next = stored;
      for (const auto& [key, value] : body.items()) {
        if (!isField(key)) continue;
        // A member sent as null is missing from the validated fields: nationalId is then cleared,
        // while a required member such as fullName keeps its stored value.
        if (fields.contains(key))
          next[key] = fields[key];
        else if (!isRequired(key))
          next[key] = nullptr;  // null or blank clears an optional member
      }
      // Has to come before updatedAt is set, or an edit without effect would be saved as a change.
      if (next == stored) return stored;
      // Checked only when the number changes, so a record that already shares its passport number
      // can still have its other members edited. Its own id is left out of the lookup.
      if (next["passportNo"] != stored["passportNo"] && entities::passportHolder(w, next["passportNo"], id))
        throw passportTaken();
      next["updatedAt"] = util::nowIso();
      return savePassportHolder(w, std::move(next), stored, entities::action::update);
    });
    return jsonResponse(200, saved);
  });

  router.add("DELETE", "/travelers/:id", Access::need(kDelete), [&s](Context& ctx) {
    const std::string id = idParam(ctx, travelerNotFound());
    store::transaction(s.db, [&](store::Connection& c) {
      entities::Writer w{c, s.db.dialect(), ctx.principal()};
      json stored = liveTraveler(c, w.who.tenantId, id);
      json next = stored;
      // The record stays in the store with one time in both members; the pull feed sends a record
      // whose deletedAt is text as a delete. A second request finds no live traveller and gets
      // 404.
      next["deletedAt"] = next["updatedAt"] = util::nowIso();
      entities::save(w, entities::travelers(), std::move(next), stored, entities::action::remove);
    });
    return noContent();
  });

  router.add("POST", "/travelers/:id/merge", Access::need(kMerge), [&s](Context& ctx) {
    const std::string id = idParam(ctx, travelerNotFound());
    const json input = validated(rules::validate_merge_traveler_input(ctx.body()));
    // Ids are compared as text, so an upper-case spelling must not hide that both are the same
    // record.
    const std::string intoId = util::lowerAscii(input.at("intoId").get<std::string>());
    // Without this stop the record would be merged into itself and then deleted.
    if (intoId == id) throw badRequest("لا يمكن دمج السجل بنفسه");
    // Both saves share one transaction; otherwise the master could take over the notes while the
    // duplicate stayed live.
    json kept = store::transaction(s.db, [&](store::Connection& c) {
      entities::Writer w{c, s.db.dialect(), ctx.principal()};
      json duplicate = liveTraveler(c, w.who.tenantId, id);
      json master = liveTraveler(c, w.who.tenantId, intoId);
      json next = master;
      // The master's own national id is never replaced. Apart from this and the notes, nothing is
      // carried over, so a differing mobile or address remains only in the deleted record.
      if (next.value("nationalId", json{}).is_null() && duplicate.value("nationalId", json{}).is_string())
        next["nationalId"] = duplicate["nationalId"];
      next["notes"] = mergedNotes(master, duplicate);
      const std::string now = util::nowIso();
      // The answer when the duplicate adds nothing: the master is then not written and keeps its
      // updatedAt.
      json keptRecord = master;
      if (next != master) {
        next["updatedAt"] = now;
        keptRecord =
            entities::save(w, entities::travelers(), std::move(next), master, entities::action::update);
      }
      json gone = duplicate;
      gone["deletedAt"] = gone["updatedAt"] = now;
      // The merge action is recorded on the record that goes away; the master's change counts as
      // an ordinary update.
      gone = entities::save(w, entities::travelers(), std::move(gone), duplicate, entities::action::merge);
      return keptRecord;
    });
    return jsonResponse(200, kept);
  });
}

}  // namespace routes
}  // namespace tarvo::app
