#include "routes/travelers.hpp"

#include <algorithm>

#include "app/services.hpp"
#include "domain/travelers/travelers.hpp"
#include "util/util.hpp"

namespace tarvo::app::travelers {
namespace {

namespace rules = domain::travelers;

constexpr const char* kExpired = "الجواز منتهي";

std::string passportExpression(store::Dialect dialect) {
  return dialect == store::Dialect::postgres ? "(data::jsonb ->> 'passportNo')" : "json_extract(data, '$.passportNo')";
}

// The next version of the tenant's feed; the counter row stays locked until the transaction ends.
std::int64_t nextVersion(store::Connection& conn, const std::string& tenantId) {
  conn.query("UPDATE tenants SET sync_version = sync_version + 1 WHERE id = ?1", {tenantId});
  return conn.query("SELECT sync_version FROM tenants WHERE id = ?1", {tenantId}).one().integer(0);
}

bool isLive(const json& record) { return !record.contains("deletedAt") || record["deletedAt"].is_null(); }

// Pushed values replace stored ones member by member; server-owned members are never taken from a device.
json mergePushed(json stored, const json& normalized, const json& data) {
  for (const auto& [key, value] : data.items()) {
    if (key == "version" || key == "tenantId" || key == "duplicateOf" || key == "id") continue;
    if (key == "updatedAt" || key == "deletedAt") {
      stored[key] = value;
    } else if (normalized.contains(key)) {
      stored[key] = normalized[key];
    } else if (isField(key)) {
      stored[key] = nullptr;  // an optional member given as null or blank
    }
  }
  return stored;
}

std::string firstMessage(const domain::validation::Result& result) { return result.errors.begin()->second; }

}  // namespace

bool isRequired(std::string_view member) {
  return std::find(kRequiredFields.begin(), kRequiredFields.end(), member) != kRequiredFields.end();
}
bool isField(std::string_view member) {
  return isRequired(member) || std::find(kOptionalFields.begin(), kOptionalFields.end(), member) != kOptionalFields.end();
}

std::optional<json> find(store::Connection& conn, const std::string& tenantId, const std::string& id) {
  auto rows = conn.query("SELECT data FROM sync_rows WHERE entity = 'travelers' AND id = ?1 AND tenant_id = ?2",
                         {id, tenantId});
  if (rows.empty()) return std::nullopt;
  return json::parse(rows.one().text(0));
}

std::optional<json> passportHolder(store::Connection& conn, store::Dialect dialect, const std::string& tenantId,
                                   const std::string& passportNo, const std::string& exceptId) {
  auto rows = conn.query("SELECT data FROM sync_rows WHERE tenant_id = ?1 AND entity = 'travelers' AND "
                         "deleted_at IS NULL AND id <> ?2 AND " +
                             passportExpression(dialect) + " = ?3 ORDER BY version",
                         {tenantId, exceptId, passportNo});
  std::optional<json> first;
  for (const auto& row : rows.rows) {
    json record = json::parse(row.text(0));
    // The master record, not another copy of it.
    if (record.value("duplicateOf", json{}).is_null()) return record;
    if (!first) first = std::move(record);
  }
  return first;
}

json save(store::Connection& conn, json record, const std::string& clientTs) {
  const std::string tenantId = record.at("tenantId").get<std::string>();
  record["version"] = nextVersion(conn, tenantId);
  const json& deleted = record["deletedAt"];
  conn.query(
      "INSERT INTO sync_rows (tenant_id, entity, id, version, data, client_ts, deleted_at) "
      "VALUES (?1, 'travelers', ?2, ?3, ?4, ?5, ?6) ON CONFLICT (entity, id) DO UPDATE SET "
      "version = excluded.version, data = excluded.data, client_ts = excluded.client_ts, "
      "deleted_at = excluded.deleted_at",
      {tenantId, record.at("id").get<std::string>(), record["version"].get<std::int64_t>(),
       record.dump(-1, ' ', false, json::error_handler_t::replace), clientTs,
       deleted.is_string() ? store::Value{deleted.get<std::string>()} : store::Value{nullptr}});
  return record;
}

PushOutcome preparePush(store::Connection& conn, store::Dialect dialect, const std::string& tenantId,
                        const std::string& id, const std::string& op, const json& data, const std::string& clientTs) {
  if (!data.is_object()) return {std::nullopt, "البيانات المرسلة غير صحيحة"};
  auto owner = conn.query("SELECT tenant_id FROM sync_rows WHERE entity = 'travelers' AND id = ?1", {id});
  if (!owner.empty() && owner.one().text(0) != tenantId) return {std::nullopt, "المسافر غير موجود"};
  std::optional<json> stored = find(conn, tenantId, id);

  // A new record must be whole; an edit is checked on the members it changes. An expiry that passed after the
  // device checked it is no reason to lose the record.
  auto checked = stored ? rules::validate_update_traveler_input(data) : rules::validate_traveler_input(data);
  if (op != "delete") {
    auto& errors = checked.errors;
    if (auto expired = errors.find("passportExpiry"); expired != errors.end() && expired->second == kExpired)
      errors.erase(expired);
    if (!checked.ok()) return {std::nullopt, firstMessage(checked)};
  }

  json base = stored.value_or(json{{"id", id}, {"tenantId", tenantId}, {"duplicateOf", nullptr}, {"deletedAt", nullptr}});
  json record = mergePushed(std::move(base), checked.value, data);
  if (!record.contains("updatedAt") || !record["updatedAt"].is_string()) record["updatedAt"] = clientTs;
  if (op == "delete" && !record["deletedAt"].is_string()) record["deletedAt"] = clientTs;

  PushOutcome outcome;
  const bool passportArrives = !stored || (*stored).value("passportNo", "") != record.value("passportNo", "") ||
                               (!isLive(*stored) && isLive(record));
  if (isLive(record) && passportArrives && record["duplicateOf"].is_null() && record.contains("passportNo")) {
    if (auto holder = passportHolder(conn, dialect, tenantId, record["passportNo"].get<std::string>(), id)) {
      record["duplicateOf"] = holder->at("id");
      outcome.duplicate = true;
    }
  }
  outcome.record = std::move(record);
  return outcome;
}

std::string applyPush(store::Connection& conn, store::Dialect dialect, const AccessClaims& who,
                      const std::string& id, const std::string& op, const json& data, const std::string& clientTs) {
  std::optional<json> before = find(conn, who.tenantId, id);
  PushOutcome outcome = preparePush(conn, dialect, who.tenantId, id, op, data, clientTs);
  if (!outcome.record) return outcome.reason;
  json saved = save(conn, std::move(*outcome.record), clientTs);
  const char* action = !before ? kCreated : op == "delete" ? kDeleted : kUpdated;
  audit(conn, who, kEntity, id, action, before.value_or(json{}), saved);
  if (outcome.duplicate) audit(conn, who, kEntity, id, kDuplicateDetected, json{}, saved);
  return {};
}

}  // namespace tarvo::app::travelers
