/*
 * Applies record changes to an office's store: single saves, seeded records and pushes from
 * devices, with a new version for each record written. applyPush loads the touched records once,
 * then takes each change through permission, member conversion, rules, unique key and hook. An
 * accepted change replaces the record in memory, so later changes in the push build on it.
 * Database writes wait in PendingWrites and are flushed before a unique-key query or a hook; audit
 * rows wait in AuditBatch until the end. A refused change is answered with its reason and does not
 * stop the others.
 */
#include "entities/entity.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "app/offices.hpp"
#include "domain/auth/permissions.hpp"
#include "util/util.hpp"

namespace tarvo::app::entities {
namespace {

// Skipped, not refused, when a device sends them: applyPush sets all three itself.
constexpr std::string_view kHeaderMembers[] = {"id", "tenantId", "version"};

// JSON null is stored as SQL null, not as the text "null". Invalid UTF-8 is replaced, since dump
// would otherwise throw in the middle of a push.
store::Value auditText(const json& value) {
  if (value.is_null()) return nullptr;
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Audit rows of one transaction, written together.
class AuditBatch {
 public:
  void add(const AccessClaims& who, std::string_view entity, std::string_view id, std::string_view action,
           const json& before, const json& after) {
    json shownBefore = before, shownAfter = after;
    // An edit is logged as the members that changed; the log shows each as "before ← after".
    if (before.is_object() && after.is_object() && action == action::update) {
      shownBefore = json::object();
      shownAfter = json::object();
      // Walks the new record only. {"name":"A","city":"X"} changed to {"name":"B","city":"X"} is
      // logged as {"name":"A"} and {"name":"B"}; a member the old record lacked shows null as its
      // old value.
      for (const auto& [key, value] : after.items()) {
        if (key == "version" || key == "updatedAt") continue;
        const auto old = before.find(key);
        if (old != before.end() && *old == value) continue;
        shownBefore[key] = old == before.end() ? json{} : *old;
        shownAfter[key] = value;
      }
    }
    const store::Value user = who.userId.empty() ? store::Value{nullptr} : store::Value{who.userId};
    // Nine cells a row in one flat list; their order must match the column list in write, and
    // their number the size of kTypes.
    cells_.insert(cells_.end(),
                  {util::newTimeOrderedUuid(), who.tenantId, user, std::string{entity}, std::string{id},
                   std::string{action}, auditText(shownBefore), auditText(shownAfter), util::nowIso()});
  }

  void write(store::Connection& conn) {
    static const std::vector<store::SqlType> kTypes(9, store::SqlType::text);
    conn.insertRows(
        "audit_log (id, tenant_id, user_id, entity, entity_id, action, before_json, after_json, created_at)",
        kTypes, cells_);
    cells_.clear();
  }

 private:
  store::Params cells_;
};

// A NOT NULL column left without a value would make a record that no device can store.
std::optional<std::string> firstError(const domain::validation::Result& result) {
  if (result.ok()) return std::nullopt;
  return result.errors.begin()->second;
}

// Absent and null both count as missing. It runs after checkRecord, which can turn blank text into
// null.
std::optional<std::string> missingMember(const Entity& entity, const json& record) {
  for (const auto& c : entity.table.columns())
    if (c.required && !c.wire.empty() && record.value(std::string{c.wire}, json{}).is_null())
      return "حقل مطلوب ناقص: " + std::string{c.wire};
  return std::nullopt;
}

struct Rejection {
  std::string reason;
};

// The members a pushed change sets, converted to their stored form.
std::variant<json, Rejection> pushedMembers(const Entity& entity, const json& data, bool deleting) {
  json out = json::object();
  for (const auto& [key, raw] : data.items()) {
    if (std::ranges::find(kHeaderMembers, key) != std::end(kHeaderMembers)) continue;
    if (std::ranges::find(entity.serverOwned, key) != entity.serverOwned.end()) continue;
    // Handled before the column lookup. A null is ignored, so an upsert may carry the empty
    // deletedAt of a live record; a real time is accepted only with a delete.
    if (key == "deletedAt") {
      if (raw.is_null()) continue;
      if (!deleting) return Rejection{"الحذف يتم بعملية حذف فقط"};
      if (!raw.is_string() || !util::isInstant(raw.get_ref<const std::string&>()))
        return Rejection{"وقت الحذف غير صحيح"};
      out[key] = raw;
      continue;
    }
    const store::Column* column = entity.table.column(key);
    if (!column) return Rejection{"حقل غير معروف: " + key.substr(0, 64)};
    json value = raw;
    // Devices send JSON members as their text.
    if (column->kind == store::Kind::json && value.is_string()) {
      // With exceptions off, bad text gives a discarded value instead of a throw. The text "[1,2]"
      // becomes an array.
      value = json::parse(value.get_ref<const std::string&>(), nullptr, false);
      if (value.is_discarded()) return Rejection{"قيمة الحقل " + key + " غير صحيحة"};
    }
    if (column->kind == store::Kind::instant && value.is_string() &&
        !util::isInstant(value.get_ref<const std::string&>()))
      return Rejection{"قيمة الحقل " + key + " غير صحيحة"};
    // Only tests that the value fits the column; the record keeps the JSON form.
    if (!store::Table::toValue(*column, value)) return Rejection{"قيمة الحقل " + key + " غير صحيحة"};
    // 1 and true both become true, and any other value that got this far becomes false, so a flag
    // has one form when records are compared.
    out[key] = column->kind == store::Kind::flag ? json(value == true || value == 1) : value;
  }
  return out;
}

// Time members a device must have set; a device that left them out is given the change's time.
void fillTimes(const Entity& entity, json& record, const std::string& clientTs) {
  // Both callers run this before checkRecord and missingMember, so a required time left out is not
  // reported as missing.
  for (const auto& c : entity.table.columns())
    if (c.kind == store::Kind::instant && c.required &&
        !record.value(std::string{c.wire}, json{}).is_string())
      record[std::string{c.wire}] = clientTs;
}

// Kinds compare by address and ids as plain text, so ids must already be in lower case or one
// record would get two keys.
struct ChangeKey {
  const Entity* entity;
  std::string id;
  auto operator<=>(const ChangeKey&) const = default;
};

// The stored records a push touches, read with one query per kind.
std::map<ChangeKey, std::optional<json>> loadTouched(Writer& w, const json& changes) {
  std::map<const Entity*, std::vector<std::string>> ids;
  for (const auto& change : changes) {
    const json entity = change.value("entity", json{}), id = change.value("id", json{});
    if (!entity.is_string() || !id.is_string()) continue;
    // Changes that name no pushable kind are passed over here; applyPush refuses them later with a
    // reason.
    if (const Entity* e = byName(entity.get<std::string>()); e && e->push)
      ids[e].push_back(util::lowerAscii(id.get<std::string>()));
  }
  std::map<ChangeKey, std::optional<json>> touched;
  for (auto& [entity, list] : ids) {
    std::ranges::sort(list);
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // An entry without a value means the store was asked and has no such record, which applyPush
    // treats as a creation.
    for (const auto& id : list) touched[{entity, id}] = std::nullopt;
    for (auto& record : store::findRecords(w.conn, entity->table, w.who.tenantId, list))
      touched[{entity, record["id"].get<std::string>()}] = std::move(record);
  }
  return touched;
}

// Records a push wrote, held back until a statement or a hook must see them and then written together: a
// round trip per change was most of a push's time on a networked database.
class PendingWrites {
 public:
  // `record` stays where it is until the flush; a record changed twice is written once, as it ends.
  void add(const Entity& entity, const json& record) {
    // Records are told apart by address, so each must stay in place until the flush. applyPush
    // passes pointers into touched, a std::map whose elements do not move. The content is read at
    // flush time, so a second add needs no new entry.
    if (held_.insert(&record).second) byEntity_[&entity].push_back(&record);
  }

  void flush(store::Connection& conn, const std::string& tenantId) {
    for (const auto& [entity, records] : byEntity_)
      store::writeRecords(conn, entity->table, tenantId, records);
    // Emptying both lets a record that changes again after this flush be queued once more.
    byEntity_.clear();
    held_.clear();
  }

 private:
  std::map<const Entity*, std::vector<const json*>> byEntity_;
  std::set<const json*> held_;
};

std::string derivedText(const Entity& entity, std::string_view column, const json& record) {
  for (const auto& c : entity.table.columns())
    if (c.sql == column) return std::get<std::string>(c.derive(record));
  throw std::logic_error("no derived column " + std::string{column});
}

// Which record holds each unique key that a push's records may take, as the push goes on: the stored holders
// are read at once for the keys the changes would give, and any other key on demand.
class UniqueKeys {
 public:
  UniqueKeys(const Entity& entity, PendingWrites& pending) : entity_{entity}, pending_{pending} {}

  void preload(Writer& w, std::span<const json> candidates) {
    std::vector<std::string> keys;
    for (const json& record : candidates) keys.push_back(key(record));
    std::ranges::sort(keys);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // Marks each key as free first, then fills in the holders found, so a key without a holder
    // needs no query later.
    for (const auto& k : keys) holders_[k] = std::nullopt;
    for (auto& [k, id] : liveHolders(w, keys)) holders_[k] = std::move(id);
  }

  // A key not seen before is looked up and remembered. A key without a holder is free, and so is
  // one held by this same record, which can therefore be saved again under its own key.
  bool takenByAnother(Writer& w, const json& record) {
    const std::string k = key(record);
    auto found = holders_.find(k);
    if (found == holders_.end()) {
      const auto stored = liveHolders(w, std::span{&k, 1});
      found =
          holders_.emplace(k, stored.empty() ? std::nullopt : std::optional{stored.begin()->second}).first;
    }
    return found->second && *found->second != record["id"].get<std::string>();
  }

  // Needs the record as it was, since the old key is derived from it, and releases that key only
  // if this record holds it. If record R moves from key a to key b, a becomes free and b belongs
  // to R, so a later change in the push may take a. A deletion releases the key and takes none.
  void written(const json* before, const json& after) {
    if (before && isLive(*before))
      if (auto it = holders_.find(key(*before));
          it != holders_.end() && it->second == after["id"].get<std::string>())
        it->second.reset();
    if (isLive(after)) holders_[key(after)] = after["id"].get<std::string>();
  }

 private:
  std::string key(const json& record) const {
    return derivedText(entity_, entity_.uniqueLive->column, record);
  }

  std::map<std::string, std::string> liveHolders(Writer& w, std::span<const std::string> keys) {
    // The query sees only rows already written, so records this push still holds back go first.
    pending_.flush(w.conn, w.who.tenantId);
    return store::liveHolders(w.conn, entity_.table, w.who.tenantId, entity_.uniqueLive->column, keys);
  }

  const Entity& entity_;
  PendingWrites& pending_;
  std::map<std::string, std::optional<std::string>> holders_;
};

}  // namespace

bool isLive(const json& record) { return record.value("deletedAt", json{}).is_null(); }

domain::validation::Result checkRecord(const Entity& entity, json& record) {
  if (!entity.check) return {};
  json given = json::object();
  // Nulls are left out, so the rules see a null member and an absent one alike.
  for (auto member : entity.ruled)
    if (auto it = record.find(std::string{member}); it != record.end() && !it->is_null())
      given[std::string{member}] = *it;
  auto result = entity.check(given);
  if (!result.ok()) return result;
  // Normalised members replace the given ones; optional text the rules dropped (blank) becomes null.
  for (auto member : entity.ruled) {
    // A dropped value that is not text stays as it was, and id is never blanked, since the record
    // is stored under it.
    const std::string key{member};
    if (result.value.contains(key))
      record[key] = result.value[key];
    else if (given.contains(key) && given[key].is_string() && key != "id")
      record[key] = nullptr;
  }
  return result;
}

std::optional<json> find(store::Connection& conn, const Entity& entity, const std::string& tenantId,
                         const std::string& id) {
  // Pushed ids are stored in lower case, so an id in capitals finds the same record.
  return store::findRecord(conn, entity.table, tenantId, util::lowerAscii(id));
}

store::ListPage list(store::Connection& conn, store::Dialect dialect, const Entity& entity,
                     const std::string& tenantId, const store::ListQuery& query) {
  return store::listRecords(conn, dialect, entity.table, tenantId, query);
}

void audit(store::Connection& conn, const AccessClaims& who, std::string_view entity, std::string_view id,
           std::string_view action, const json& before, const json& after) {
  AuditBatch batch;
  batch.add(who, entity, id, action, before, after);
  batch.write(conn);
}

// Runs no rules itself, so the record has to be checked before the call. The version and tenantId
// are set before the write, so the stored row and the returned copy agree.
json save(Writer& w, const Entity& entity, json record, const json& before, std::string_view action) {
  record["version"] = reserveVersions(w.conn, w.who.tenantId, 1);
  record["tenantId"] = w.who.tenantId;
  store::writeRecord(w.conn, entity.table, w.who.tenantId, record, record["version"]);
  audit(w.conn, w.who, entity.name(), record["id"].get<std::string>(), action, before, record);
  return record;
}

void seed(store::Connection& conn, const Entity& entity, const std::string& tenantId, const json& records) {
  if (records.empty()) return;
  // One block of versions serves all records in order: if it starts at 11, three records get 11,
  // 12 and 13.
  std::int64_t version = reserveVersions(conn, tenantId, static_cast<std::int64_t>(records.size()));
  const std::string now = util::nowIso();
  for (const json& given : records) {
    json record = entity.defaults;
    record.update(given);
    if (!record.contains("id")) record["id"] = util::newUuid();
    fillTimes(entity, record, now);
    auto refusal = firstError(checkRecord(entity, record));
    if (!refusal) refusal = missingMember(entity, record);
    // Records are written one at a time, so a throw on the third comes after two were written;
    // undoing those is up to the caller's transaction.
    if (refusal) throw std::invalid_argument(std::string{entity.name()} + " record refused: " + *refusal);
    store::writeRecord(conn, entity.table, tenantId, record, version++);
  }
}

std::vector<store::FeedEntry> parentsAhead(store::Connection& conn, const std::string& tenantId,
                                           std::span<const store::FeedEntry> page, std::int64_t since) {
  std::map<const Entity*, std::vector<std::string>> wanted;
  for (const auto& entry : page) {
    const Entity* entity = byName(entry.table->name());
    for (const auto& parent : entity ? entity->parents : std::vector<Parent>{})
      if (const auto id = entry.record.value(std::string{parent.member}, json{}); id.is_string())
        wanted[&parent.entity()].push_back(id.get<std::string>());
  }
  std::vector<store::FeedEntry> out;
  for (auto& [entity, ids] : wanted) {
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // A parent at or below since came with an earlier pull. With since at 40, a parent at version
    // 55 is sent and one at 38 is not.
    for (auto& record : store::findRecords(conn, entity->table, tenantId, ids))
      if (record["version"].get<std::int64_t>() > since) out.push_back({&entity->table, std::move(record)});
  }
  // The records were gathered kind by kind, so version order has to be restored.
  std::ranges::sort(out, {},
                    [](const store::FeedEntry& e) { return e.record["version"].get<std::int64_t>(); });
  return out;
}

PushResult applyPush(Writer& w, const json& changes) {
  PushResult result;
  AuditBatch audits;
  // Holds the last version used; each change that alters a record takes the next. Starting from
  // 40, two altered records and one unchanged use 41 and 42, and the counter is then advanced to
  // 42.
  std::int64_t version = lockVersions(w.conn, w.who.tenantId);
  const std::int64_t first = version;
  auto touched = loadTouched(w, changes);
  // Declared after touched, which it points into, and before uniqueKeys, whose objects keep a
  // reference to it.
  PendingWrites pending;
  std::map<const Entity*, UniqueKeys> uniqueKeys;
  {
    // The records the changes would give, as far as can be told before checking them.
    std::map<const Entity*, std::vector<json>> candidates;
    // Works on unchecked data, only to gather keys for one query per kind. The rules may still
    // change a record's key; takenByAnother then looks that key up, so a wrong guess costs a query
    // and not a wrong answer.
    for (const auto& change : changes) {
      const json entity = change.value("entity", json{}), id = change.value("id", json{});
      const Entity* kind = entity.is_string() ? byName(entity.get<std::string>()) : nullptr;
      if (!kind || !kind->uniqueLive || change.value("op", json{}) != "upsert" || !id.is_string()) continue;
      const auto stored = touched.find({kind, util::lowerAscii(id.get<std::string>())});
      json record = stored != touched.end() && stored->second ? *stored->second : kind->defaults;
      if (const json data = change.value("data", json{}); data.is_object()) record.update(data);
      candidates[kind].push_back(std::move(record));
    }
    for (const auto& [kind, records] : candidates)
      uniqueKeys.try_emplace(kind, *kind, pending).first->second.preload(w, records);
  }

  // Two passes move the pushedLast kinds to the end and keep the device's order within each group.
  // Unknown kinds fall into the first pass and are refused below.
  std::vector<const json*> ordered;
  for (bool last : {false, true})
    for (const auto& change : changes) {
      const json entity = change.value("entity", json{});
      const Entity* kind = entity.is_string() ? byName(entity.get<std::string>()) : nullptr;
      if ((kind && kind->pushedLast) == last) ordered.push_back(&change);
    }

  for (const json* next : ordered) {
    const json& change = *next;
    // Answers carry the id as the device wrote it, while lookups and storage use the lower-case
    // form.
    const std::string rawId = change["id"];
    auto reject = [&](std::string reason) {
      result.rejected.push_back({{"id", rawId}, {"reason", std::move(reason)}});
    };
    if (!util::isUuid(rawId)) {
      reject("معرّف السجل غير صحيح");
      continue;
    }
    const std::string id = util::lowerAscii(rawId);
    const json entityName = change.value("entity", json{}), op = change.value("op", json{});
    const Entity* entity = entityName.is_string() ? byName(entityName.get<std::string>()) : nullptr;
    if (!entity) {
      reject("نوع السجل غير معروف");
      continue;
    }
    if (!entity->push) {
      reject("هذا النوع من السجلات يُعدَّل من الخادم فقط");
      continue;
    }
    if (op != "upsert" && op != "delete") {
      reject("العملية غير معروفة");
      continue;
    }
    const bool deleting = op == "delete";
    const json clientTs = change.value("clientTs", json{});
    if (!clientTs.is_string() || !util::isInstant(clientTs.get_ref<const std::string&>())) {
      reject("وقت التغيير غير صحيح");
      continue;
    }
    const json data = change.value("data", json{});
    if (!data.is_object()) {
      reject("بيانات التغيير غير صحيحة");
      continue;
    }
    // pushedMembers drops id silently, so without this test the data of one record could be
    // written to another.
    if (data.contains("id") &&
        (!data["id"].is_string() || util::lowerAscii(data["id"].get<std::string>()) != id)) {
      reject("معرّف السجل لا يطابق التغيير");
      continue;
    }
    // A reference into the map: assigning to it below makes the next change to this record in the
    // same push start from the new state.
    auto& stored = touched[{entity, id}];
    // An upsert needs the update permission when the server has the record, even a deleted one,
    // and the create permission otherwise.
    const std::string_view needed = deleting ? entity->push->remove
                                    : stored ? entity->push->update
                                             : entity->push->create;
    if (!domain::auth::has_permission(w.who.permissions, needed)) {
      reject("لا تملك صلاحية لهذا التغيير");
      continue;
    }
    if (stored && !isLive(*stored)) {
      // Deleted and merged records come back only through the server.
      if (deleting) {
        // Accepting a repeated delete lets a device send the same push again without an error.
        result.accepted.push_back(rawId);
      } else {
        reject("السجل محذوف");
      }
      continue;
    }
    if (deleting && !stored) {
      // Made and deleted on the device before the server ever had it: nothing to keep.
      result.accepted.push_back(rawId);
      continue;
    }
    auto members = pushedMembers(*entity, data, deleting);
    if (auto* r = std::get_if<Rejection>(&members)) {
      reject(std::move(r->reason));
      continue;
    }
    // Members the change leaves out, and server-owned ones, keep their stored values; a new record
    // takes them from defaults.
    json record = stored ? *stored : entity->defaults;
    record["id"] = id;
    record.update(std::get<json>(members));
    fillTimes(*entity, record, clientTs);
    std::optional<std::string> refusal = firstError(checkRecord(*entity, record));
    // The rules do not stop a delete: if the edits sent with it fail, the record goes back to the
    // stored one and the refusal is cleared.
    if (deleting) {
      // Edits that travel with a delete are kept only when the record they make is sound.
      if (refusal || missingMember(*entity, record)) record = *stored;
      if (!record.value("deletedAt", json{}).is_string())
        record["deletedAt"] = data.value("deletedAt", clientTs);
      refusal = std::nullopt;
    } else {
      // Each check runs only while no refusal stands, so the device gets the first reason, and
      // only records that passed the rules reach the unique key and the hook.
      if (!refusal) refusal = missingMember(*entity, record);
      if (!refusal && entity->uniqueLive &&
          uniqueKeys.try_emplace(entity, *entity, pending).first->second.takenByAnother(w, record))
        refusal = std::string{entity->uniqueLive->taken};
      if (!refusal && entity->beforePush) {
        pending.flush(w.conn, w.who.tenantId);
        refusal = entity->beforePush(w, stored ? &*stored : nullptr, record);
      }
    }
    if (refusal) {
      reject(std::move(*refusal));
      continue;
    }
    record["tenantId"] = w.who.tenantId;
    // Takes over the stored version so that only real differences count. An identical record is
    // accepted without a new version, a write or an audit row.
    record["version"] = stored ? (*stored)["version"] : json(0);
    if (stored && record == *stored) {
      result.accepted.push_back(rawId);
      continue;
    }
    record["version"] = ++version;
    // This and the audit row need the old record, so both come before stored is overwritten.
    if (auto keys = uniqueKeys.find(entity); keys != uniqueKeys.end())
      keys->second.written(stored ? &*stored : nullptr, record);
    audits.add(w.who, entity->name(), id,
               deleting ? action::remove
               : stored ? action::update
                        : action::create,
               stored ? *stored : json{}, record);
    stored = std::move(record);
    pending.add(*entity, *stored);
    result.accepted.push_back(rawId);
  }
  // Writes what is still held back, then moves the counter only if a version was taken, then adds
  // the audit rows in one insert.
  pending.flush(w.conn, w.who.tenantId);
  if (version != first) advanceVersions(w.conn, w.who.tenantId, version);
  audits.write(w.conn);
  return result;
}

}  // namespace tarvo::app::entities
