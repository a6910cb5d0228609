// The sync feed: push of device changes (field-by-field upserts and soft deletes), paged pull by version,
// status.
#include <charconv>
#include <set>

#include "app/bookings.hpp"
#include "app/rules.hpp"
#include "app/services.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

constexpr std::size_t kPushMaxChanges = 1000;
constexpr std::int64_t kPullPageSize = 500;
constexpr const char* kEpoch = "1970-01-01T00:00:00.000Z";

std::string dumpText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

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
    entities::Writer writer{c, s.db.dialect(), who};
    auto result = entities::applyPush(writer, changes);
    recordPush(c, who);
    return json{{"accepted", std::move(result.accepted)}, {"rejected", std::move(result.rejected)}};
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
  std::vector<store::FeedEntry> ahead;
  auto page = store::read(s.db, [&](store::Connection& c) {
    auto feed = store::readFeed(c, entities::feedTables(), who.tenantId, since, kPullPageSize + 1);
    const auto served = std::min(feed.size(), static_cast<std::size_t>(kPullPageSize));
    ahead = entities::parentsAhead(c, who.tenantId, std::span{feed}.first(served), since);
    return feed;
  });
  const bool hasMore = page.size() > static_cast<std::size_t>(kPullPageSize);
  if (hasMore) page.pop_back();
  std::int64_t version = page.empty() ? since : page.back().record["version"].get<std::int64_t>();
  // A parent sent ahead is not sent again within the page; a later page may bring it once more, which a
  // device applies as the same change.
  std::set<std::pair<const store::Table*, std::string>> sent;
  for (const auto& [table, record] : ahead) sent.insert({table, record["id"].get<std::string>()});
  std::vector<store::FeedEntry> ordered = std::move(ahead);
  for (auto& entry : page)
    if (!sent.contains({entry.table, entry.record["id"].get<std::string>()}))
      ordered.push_back(std::move(entry));
  // Written as text change by change: a page of 500 records built as one JSON value first costs as much
  // again as the reads.
  std::string body = "{\"version\":" + std::to_string(version) +
                     ",\"hasMore\":" + (hasMore ? "true" : "false") + ",\"changes\":[";
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    auto& [table, record] = ordered[i];
    if (table == &entities::bookings().table) record = bookings::shownTo(std::move(record), who);
    const bool deleted = record.value("deletedAt", json{}).is_string();
    // Records keep no device clock; the time of their last change stands in for it.
    json clientTs = record.value("updatedAt", json{});
    if (!clientTs.is_string()) clientTs = record.value("createdAt", json{});
    if (!clientTs.is_string()) clientTs = kEpoch;
    body += i ? ",{\"entity\":\"" : "{\"entity\":\"";
    body += table->name();  // a table's own name: nothing to escape
    body += "\",\"id\":" + dumpText(record["id"]);
    body += deleted ? ",\"op\":\"delete\",\"data\":" : ",\"op\":\"upsert\",\"data\":";
    body += dumpText(record);
    body += ",\"clientTs\":" + dumpText(clientTs) + "}";
  }
  body += "]}";
  store::transaction(s.db, [&](store::Connection& c) { recordPull(c, who, version); });
  return jsonTextResponse(200, std::move(body));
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

namespace routes {

void sync(Router& router, Services& s) {
  const auto use = Access::need("sync.use");
  router.add("POST", "/sync/push", use, [&s](Context& c) { return push(s, c); });
  router.add("GET", "/sync/pull", use, [&s](Context& c) { return pull(s, c); });
  router.add("GET", "/sync/status", use, [&s](Context& c) { return status(s, c); });
}

}  // namespace routes
}  // namespace tarvo::app
