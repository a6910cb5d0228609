// The sync feed: push of device changes (field-by-field upserts and soft deletes), paged pull by version,
// status.
#include <charconv>
#include <map>
#include <regex>

#include "app/offices.hpp"
#include "app/rules.hpp"
#include "app/services.hpp"
#include "routes/travelers.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

constexpr std::size_t kPushMaxChanges = 1000;
constexpr std::int64_t kPullPageSize = 500;

// Tables a device may push, and the permission each kind of change needs.
struct PushRule {
  const char* entity;
  const char* create;
  const char* update;
  const char* remove;
};
constexpr PushRule kPushable[] = {
    {"travelers", "travelers.create", "travelers.update", "travelers.delete"},
    {"documents", "documents.upload", "documents.upload", "documents.delete"},
    {"bookings", "bookings.create", "bookings.update", "bookings.update"},
    {"suppliers", "suppliers.manage", "suppliers.manage", "suppliers.manage"},
};
// Kept on devices but written only by the server.
constexpr const char* kServerOwned[] = {"booking_travelers", "vouchers",      "cashboxes",
                                        "exchange_rates",    "cash_closings", "service_types",
                                        "document_types",    "currencies"};
// Columns the server decides; a push never sets them.
constexpr const char* kServerColumns[] = {"version", "tenantId", "number", "duplicateOf"};

const std::regex kFieldName{"^[a-z][A-Za-z0-9]{0,63}$"};
const std::regex kTimestamp{R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,6})?Z$)"};

struct Rejection {
  std::string reason;
};

const PushRule* pushRule(const std::string& entity) {
  for (const auto& rule : kPushable)
    if (entity == rule.entity) return &rule;
  return nullptr;
}

// The change's data without server-owned columns, or a rejection reason.
std::variant<json, Rejection> checkChange(const json& change, const std::vector<std::string>& permissions,
                                          bool exists) {
  const json entity = change.value("entity", json{}), op = change.value("op", json{});
  if (!entity.is_string()) return Rejection{"نوع السجل غير معروف"};
  const PushRule* rule = pushRule(entity.get<std::string>());
  if (!rule) {
    for (const char* owned : kServerOwned)
      if (entity == owned) return Rejection{"هذا النوع من السجلات يُعدَّل من الخادم فقط"};
    return Rejection{"نوع السجل غير معروف"};
  }
  if (op != "upsert" && op != "delete") return Rejection{"العملية غير معروفة"};
  const json clientTs = change.value("clientTs", json{});
  if (!clientTs.is_string() || !std::regex_match(clientTs.get_ref<const std::string&>(), kTimestamp))
    return Rejection{"وقت التغيير غير صحيح"};
  const json data = change.value("data", json{});
  if (!data.is_object()) return Rejection{"بيانات التغيير غير صحيحة"};
  const char* needed = op == "delete" ? rule->remove : exists ? rule->update : rule->create;
  if (!domain::auth::has_permission(permissions, needed)) return Rejection{"لا تملك صلاحية لهذا التغيير"};

  json clean = json::object();
  for (const auto& [key, value] : data.items()) {
    if (!std::regex_match(key, kFieldName)) return Rejection{"اسم حقل غير صحيح: " + key.substr(0, 64)};
    if (!(value.is_string() || value.is_number() || value.is_null() || value.is_boolean()))
      return Rejection{"قيمة الحقل " + key + " غير صحيحة"};
    if (key == "id" && value != change["id"]) return Rejection{"معرّف السجل لا يطابق التغيير"};
    if (std::ranges::find(kServerColumns, key) != std::end(kServerColumns)) continue;
    // Flags are stored as 0/1, like the devices keep them.
    clean[key] = value.is_boolean() ? json(value.get<bool>() ? 1 : 0) : value;
  }
  clean["id"] = change["id"];
  if (op == "delete" && !clean.value("deletedAt", json{}).is_string()) clean["deletedAt"] = clientTs;
  return clean;
}

struct StoredRow {
  std::string tenantId;
  json data;
};

std::optional<StoredRow> loadRow(store::Connection& c, const std::string& entity, const std::string& id) {
  auto rows = c.query("SELECT tenant_id, data FROM sync_rows WHERE entity = ?1 AND id = ?2", {entity, id});
  if (rows.empty()) return std::nullopt;
  return StoredRow{rows.one().text(0), json::parse(rows.one().text(1), nullptr, false)};
}

// The status route reports these per device (the device of the caller's token).
void recordPush(store::Connection& c, const AccessClaims& who) {
  c.query(
      "INSERT INTO device_sync (tenant_id, device_key, last_push_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (tenant_id, device_key) DO UPDATE SET last_push_at = ?3",
      {who.tenantId, who.deviceId, util::nowIso()});
}

void recordPull(store::Connection& c, const AccessClaims& who, std::int64_t version) {
  c.query(
      "INSERT INTO device_sync (tenant_id, device_key, last_pulled_version, last_pull_at) VALUES (?1, ?2, "
      "?3, ?4) "
      "ON CONFLICT (tenant_id, device_key) DO UPDATE SET last_pulled_version = ?3, last_pull_at = ?4",
      {who.tenantId, who.deviceId, version, util::nowIso()});
}

http::Response push(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const json body = ctx.body();
  if (!body.is_object()) throw invalid({{"", std::string{domain::validation::kInvalidInput}}});
  if (!body.contains("deviceId") || !domain::validation::is_uuid(body["deviceId"]))
    throw invalid({{"deviceId", "معرّف الجهاز غير صحيح"}});
  const auto found = body.find("changes");
  if (found == body.end() || !found->is_array()) throw invalid({{"changes", "قائمة التغييرات غير صحيحة"}});
  const json& changes = *found;
  if (changes.size() > kPushMaxChanges) throw invalid({{"changes", "أكثر من 1000 تغيير في طلب واحد"}});
  for (std::size_t i = 0; i < changes.size(); ++i)
    if (!changes[i].is_object() || !changes[i].value("id", json{}).is_string())
      throw invalid({{"changes." + std::to_string(i) + ".id", "معرّف السجل غير صحيح"}});

  json reply = store::transaction(s.db, [&](store::Connection& c) {
    json accepted = json::array(), rejected = json::array();
    std::int64_t version = lockVersions(c, who.tenantId);
    const std::int64_t before = version;
    // Rows touched by this push, so two changes of one row in one request merge in order.
    std::map<std::pair<std::string, std::string>, std::optional<StoredRow>> rows;
    for (const auto& change : changes) {
      const std::string id = change["id"];
      auto reject = [&](std::string reason) {
        rejected.push_back({{"id", id}, {"reason", std::move(reason)}});
      };
      if (!util::isUuid(id)) {
        reject("معرّف السجل غير صحيح");
        continue;
      }
      const json entity = change.value("entity", json{});
      auto key = std::pair{entity.is_string() ? entity.get<std::string>() : std::string{}, id};
      if (pushRule(key.first) && !rows.contains(key)) rows[key] = loadRow(c, key.first, id);
      auto& stored = rows[key];
      if (stored && stored->tenantId != who.tenantId) {
        reject("السجل يتبع مكتباً آخر");
        continue;
      }
      auto checked = checkChange(change, who.permissions, stored.has_value());
      if (auto* r = std::get_if<Rejection>(&checked)) {
        reject(std::move(r->reason));
        continue;
      }
      json merged = stored ? stored->data : json::object();
      merged.update(std::get<json>(checked));
      // Travellers pass the same rules as their routes, and a passport number already held marks a duplicate.
      if (key.first == travelers::kEntity) {
        const json* before = stored ? &stored->data : nullptr;
        if (auto refusal = travelers::checkPush(c, s.db.dialect(), who, id, change["op"], before,
                                                std::get<json>(checked), merged)) {
          reject(std::move(*refusal));
          continue;
        }
      }
      if (!stored || merged != stored->data) {
        putSyncRow(c, who.tenantId, key.first, id, ++version, merged, change["clientTs"]);
        stored = StoredRow{who.tenantId, std::move(merged)};
      }
      accepted.push_back(id);
    }
    if (version != before) advanceVersions(c, who.tenantId, version);
    recordPush(c, who);
    return json{{"accepted", std::move(accepted)}, {"rejected", std::move(rejected)}};
  });
  return jsonResponse(200, reply);
}

// `since` as the query gives it: absent is 0; anything but digits (a sign, a fraction) is refused.
std::int64_t sinceParam(const Context& ctx) {
  const auto text = ctx.query("since");
  if (!text || text->empty()) return 0;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc{} || end != text->data() + text->size() || value < 0 || (*text)[0] == '+')
    throw ApiError(400, "INVALID_SINCE", "رقم الإصدار غير صحيح", {{"since", "رقم الإصدار غير صحيح"}});
  return value;
}

http::Response pull(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const std::int64_t since = sinceParam(ctx);
  auto result = store::read(s.db, [&](store::Connection& c) {
    return c.query(
        "SELECT entity, id, version, data, client_ts FROM sync_rows WHERE tenant_id = ?1 AND version > ?2 "
        "ORDER BY version LIMIT ?3",
        {who.tenantId, since, kPullPageSize + 1});
  });
  const bool hasMore = result.rows.size() > static_cast<std::size_t>(kPullPageSize);
  if (hasMore) result.rows.pop_back();
  json changes = json::array();
  std::int64_t version = since;
  for (const auto& row : result.rows) {
    json data = json::parse(row.text(3), nullptr, false);
    if (!data.is_object()) data = json::object();
    version = row.integer(2);
    data["id"] = row.text(1);
    data["tenantId"] = who.tenantId;
    data["version"] = version;
    const bool deleted = data.value("deletedAt", json{}).is_string();
    changes.push_back({{"entity", row.text(0)},
                       {"id", row.text(1)},
                       {"op", deleted ? "delete" : "upsert"},
                       {"data", std::move(data)},
                       {"clientTs", row.text(4)}});
  }
  store::transaction(s.db, [&](store::Connection& c) { recordPull(c, who, version); });
  return jsonResponse(200, {{"version", version}, {"changes", std::move(changes)}, {"hasMore", hasMore}});
}

http::Response status(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  json reply = store::read(s.db, [&](store::Connection& c) {
    const auto latest =
        c.query("SELECT sync_version FROM tenants WHERE id = ?1", {who.tenantId}).one().integer(0);
    auto device = c.query(
        "SELECT last_pulled_version, last_push_at, last_pull_at FROM device_sync WHERE tenant_id = ?1 AND "
        "device_key = ?2",
        {who.tenantId, who.deviceId});
    json out{{"latestVersion", latest},
             {"lastPulledVersion", 0},
             {"lastPushAt", nullptr},
             {"lastPullAt", nullptr}};
    if (!device.empty()) {
      const auto& d = device.one();
      out["lastPulledVersion"] = d.integer(0);
      if (!d.isNull(1)) out["lastPushAt"] = d.text(1);
      if (!d.isNull(2)) out["lastPullAt"] = d.text(2);
    }
    return out;
  });
  return jsonResponse(200, reply);
}

}  // namespace

void addSyncRoutes(Router& router, Services& s) {
  const auto use = Access::need("sync.use");
  router.add("POST", "/sync/push", use, [&s](Context& c) { return push(s, c); });
  router.add("GET", "/sync/pull", use, [&s](Context& c) { return pull(s, c); });
  router.add("GET", "/sync/status", use, [&s](Context& c) { return status(s, c); });
}

}  // namespace tarvo::app
