// The traveller routes: paged search, one record, create, edit, soft delete, duplicates and merge.
#include <algorithm>

#include "app/services.hpp"
#include "domain/travelers/dates.hpp"
#include "domain/travelers/names.hpp"
#include "domain/travelers/schemas.hpp"
#include "routes/travelers.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

namespace rules = domain::travelers;
using travelers::kEntity;

constexpr std::size_t kNotesLimit = 1000;

ApiError travelerNotFound() { return {404, "NOT_FOUND", "المسافر غير موجود"}; }
ApiError passportTaken() { return conflict("PASSPORT_TAKEN", "رقم الجواز مسجّل لمسافر آخر بالمكتب"); }

json validated(const domain::validation::Result& result) {
  if (result.ok()) return result.value;
  std::vector<FieldError> details;
  for (const auto& [path, message] : result.errors) details.push_back({path, message});
  throw invalid(std::move(details));
}

// Route ids that are not UUIDs name nothing.
const std::string& idParam(const Context& ctx, std::size_t index = 0) {
  if (!util::isUuid(ctx.params.at(index))) throw travelerNotFound();
  return ctx.params.at(index);
}

json liveTraveler(store::Connection& conn, const std::string& tenantId, const std::string& id) {
  auto record = travelers::find(conn, tenantId, id);
  if (!record || !(*record)["deletedAt"].is_null()) throw travelerNotFound();
  return *record;
}

// Every word of the search must appear in the normalised name, the mobile or the lower-cased passport number.
bool matches(const json& t, const std::vector<std::string>& words) {
  const std::string name = rules::normalize_arabic_name(t.value("fullName", ""));
  const std::string mobile = t.value("mobile", "");
  std::string passport = t.value("passportNo", "");
  std::transform(passport.begin(), passport.end(), passport.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::all_of(words.begin(), words.end(), [&](const std::string& w) {
    return name.find(w) != std::string::npos || mobile.find(w) != std::string::npos ||
           passport.find(w) != std::string::npos;
  });
}

std::vector<std::string> words(const std::string& q) {
  std::vector<std::string> out;
  const std::string normal = rules::normalize_arabic_name(q);
  std::size_t start = 0;
  while (start < normal.size()) {
    auto end = normal.find_first_of(" \t\r\n", start);
    if (end == std::string::npos) end = normal.size();
    if (end > start) out.push_back(normal.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// In list order: the name's matching form, then the id.
void sortByName(std::vector<json>& travelers) {
  std::vector<std::pair<std::pair<std::string, std::string>, std::size_t>> keys;
  keys.reserve(travelers.size());
  for (std::size_t i = 0; i < travelers.size(); ++i)
    keys.push_back(
        {{rules::normalize_arabic_name(travelers[i].value("fullName", "")), travelers[i].value("id", "")},
         i});
  std::sort(keys.begin(), keys.end());
  std::vector<json> sorted;
  sorted.reserve(travelers.size());
  for (const auto& [key, i] : keys) sorted.push_back(std::move(travelers[i]));
  travelers = std::move(sorted);
}

// The master's notes followed by the duplicate's, within the notes limit.
json mergedNotes(const json& master, const json& duplicate) {
  const std::string kept =
      master.value("notes", json{}).is_string() ? master["notes"].get<std::string>() : "";
  const std::string taken =
      duplicate.value("notes", json{}).is_string() ? duplicate["notes"].get<std::string>() : "";
  if (taken.empty() || kept.find(taken) != std::string::npos) return kept.empty() ? json{} : json(kept);
  std::string notes = kept.empty() ? taken : kept + "\n" + taken;
  // Cut on a character boundary.
  std::size_t chars = 0, at = 0;
  while (at < notes.size() && chars < kNotesLimit) {
    const auto lead = static_cast<unsigned char>(notes[at]);
    at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ++chars;
  }
  return notes.substr(0, std::min(at, notes.size()));
}

}  // namespace

void addTravelerRoutes(Router& router, Services& s) {
  using namespace travelers;

  router.add("GET", "/travelers", Access::need(kView), [&s](Context& ctx) {
    json query = json::object();
    for (const char* name : {"q", "page", "pageSize"})
      if (auto value = ctx.query(name)) query[name] = *value;
    const json parsed = validated(rules::validate_traveler_query(query));
    const auto page = parsed.at("page").get<std::size_t>();
    const auto pageSize = parsed.at("pageSize").get<std::size_t>();
    auto all =
        store::read(s.db, [&](store::Connection& c) { return travelers::live(c, ctx.principal().tenantId); });
    const auto wanted = words(parsed.value("q", ""));
    std::erase_if(all, [&](const json& t) { return !matches(t, wanted); });
    sortByName(all);
    json items = json::array();
    for (std::size_t i = (page - 1) * pageSize; i < all.size() && i < page * pageSize; ++i)
      items.push_back(all[i]);
    return jsonResponse(200, {{"items", items}, {"total", all.size()}, {"page", page}});
  });

  router.add("GET", "/travelers/duplicates", Access::need(kView), [&s](Context& ctx) {
    auto all =
        store::read(s.db, [&](store::Connection& c) { return travelers::live(c, ctx.principal().tenantId); });
    std::erase_if(all, [](const json& t) { return t.value("duplicateOf", json{}).is_null(); });
    sortByName(all);
    return jsonResponse(200, all);
  });

  router.add("GET", "/travelers/:id", Access::need(kView), [&s](Context& ctx) {
    const std::string& id = idParam(ctx);
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return liveTraveler(c, ctx.principal().tenantId, id);
                        }));
  });

  router.add("POST", "/travelers", Access::need(kCreate), [&s](Context& ctx) {
    const json fields = validated(rules::validate_traveler_input(ctx.body(), rules::today_iso()));
    const AccessClaims& who = ctx.principal();
    json saved = store::transaction(s.db, [&](store::Connection& c) {
      if (travelers::passportHolder(c, s.db.dialect(), who.tenantId, fields.at("passportNo"), ""))
        throw passportTaken();
      json record = fields;
      for (std::string_view optional : kOptionalFields)
        if (!record.contains(optional)) record[std::string{optional}] = nullptr;
      const std::string now = util::nowIso();
      record.update({{"id", util::newUuid()},
                     {"tenantId", who.tenantId},
                     {"updatedAt", now},
                     {"deletedAt", nullptr},
                     {"duplicateOf", nullptr}});
      json stored = travelers::save(c, std::move(record));
      audit(c, who, kEntity, stored["id"].get<std::string>(), kCreated, json{}, stored);
      return stored;
    });
    return jsonResponse(201, saved);
  });

  router.add("PATCH", "/travelers/:id", Access::need(kUpdate), [&s](Context& ctx) {
    const std::string& id = idParam(ctx);
    const json body = ctx.body();
    const json fields = validated(rules::validate_update_traveler_input(body, rules::today_iso()));
    const AccessClaims& who = ctx.principal();
    json saved = store::transaction(s.db, [&](store::Connection& c) {
      json stored = liveTraveler(c, who.tenantId, id);
      json next = stored;
      for (const auto& [key, value] : body.items()) {
        if (!isField(key)) continue;
        if (fields.contains(key))
          next[key] = fields[key];
        else if (!isRequired(key))
          next[key] = nullptr;  // null or blank clears an optional member
      }
      if (next == stored) return stored;
      if (next["passportNo"] != stored["passportNo"] &&
          travelers::passportHolder(c, s.db.dialect(), who.tenantId, next["passportNo"], id))
        throw passportTaken();
      const std::string now = util::nowIso();
      next["updatedAt"] = now;
      json result = travelers::save(c, std::move(next));
      audit(c, who, kEntity, id, kUpdated, stored, result);
      return result;
    });
    return jsonResponse(200, saved);
  });

  router.add("DELETE", "/travelers/:id", Access::need(kDelete), [&s](Context& ctx) {
    const std::string& id = idParam(ctx);
    const AccessClaims& who = ctx.principal();
    store::transaction(s.db, [&](store::Connection& c) {
      json stored = liveTraveler(c, who.tenantId, id);
      json next = stored;
      const std::string now = util::nowIso();
      next["deletedAt"] = now;
      next["updatedAt"] = now;
      json result = travelers::save(c, std::move(next));
      audit(c, who, kEntity, id, kDeleted, stored, result);
    });
    return noContent();
  });

  router.add("POST", "/travelers/:id/merge", Access::need(kMerge), [&s](Context& ctx) {
    const std::string& id = idParam(ctx);
    const json input = validated(rules::validate_merge_traveler_input(ctx.body()));
    const std::string intoId = input.at("intoId");
    if (intoId == id) throw badRequest("لا يمكن دمج السجل بنفسه");
    const AccessClaims& who = ctx.principal();
    json kept = store::transaction(s.db, [&](store::Connection& c) {
      json duplicate = liveTraveler(c, who.tenantId, id);
      json master = liveTraveler(c, who.tenantId, intoId);
      json next = master;
      if (next.value("nationalId", json{}).is_null() && duplicate.value("nationalId", json{}).is_string())
        next["nationalId"] = duplicate["nationalId"];
      next["notes"] = mergedNotes(master, duplicate);
      const std::string now = util::nowIso();
      json keptRecord = master;
      if (next != master) {
        next["updatedAt"] = now;
        keptRecord = travelers::save(c, std::move(next));
      }
      json gone = duplicate;
      gone["deletedAt"] = now;
      gone["updatedAt"] = now;
      travelers::save(c, std::move(gone));
      audit(c, who, kEntity, id, kMerged, duplicate, {{"intoId", intoId}, {"kept", keptRecord}});
      return keptRecord;
    });
    return jsonResponse(200, kept);
  });
}

}  // namespace tarvo::app
