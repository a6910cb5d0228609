/*
 * Traveller records are kept as JSON text in the shared sync_rows table, and the code here reads
 * them, saves them under a new feed version and checks pushed changes. Each read rebuilds its
 * records through the same helper, which lays the row's own columns over the stored data. The push
 * check normalises the fields, looks for another holder of the passport number and hands its
 * result back through the merged record, leaving the row itself to the caller. Nothing here opens
 * a transaction, so the caller must supply one if a check, its audit entry and the write are to
 * stand or fall together.
 */
#include "routes/travelers.hpp"

#include <algorithm>

#include "app/offices.hpp"
#include "app/services.hpp"
#include "domain/travelers/dates.hpp"
#include "domain/travelers/schemas.hpp"

namespace tarvo::app::travelers {
namespace {

namespace rules = domain::travelers;

constexpr const char* kExpired = "الجواز منتهي";
// withHeader reads these by position, 0 to 3, so the order here and the indexes there must change
// together.
constexpr std::string_view kColumns = "data, id, tenant_id, version";

// The passport number has no column in this query; it is taken out of the JSON text, in the syntax
// of each database.
std::string passportExpression(store::Dialect dialect) {
  return dialect == store::Dialect::postgres ? "(data::jsonb ->> 'passportNo')"
                                             : "json_extract(data, '$.passportNo')";
}

bool isLive(const json& record) { return !record.contains("deletedAt") || record["deletedAt"].is_null(); }

// The stored data with the header members the feed keeps in its own columns.
json withHeader(const store::Row& row) {
  json record = json::parse(row.text(0));
  // The columns win over any copy of these members inside the JSON text.
  record["id"] = row.text(1);
  record["tenantId"] = row.text(2);
  record["version"] = row.integer(3);
  for (const char* member : {"deletedAt", "duplicateOf"})
    if (!record.contains(member)) record[member] = nullptr;
  return record;
}

}  // namespace

// The query sets no order, so callers must not rely on one.
std::vector<json> live(store::Connection& conn, const std::string& tenantId) {
  auto rows =
      conn.query("SELECT " + std::string{kColumns} +
                     " FROM sync_rows WHERE tenant_id = ?1 AND entity = 'travelers' AND deleted_at IS NULL",
                 {tenantId});
  std::vector<json> out;
  out.reserve(rows.rows.size());
  for (const auto& row : rows.rows) out.push_back(withHeader(row));
  return out;
}

bool isRequired(std::string_view member) {
  return std::find(kRequiredFields.begin(), kRequiredFields.end(), member) != kRequiredFields.end();
}
bool isField(std::string_view member) {
  return isRequired(member) ||
         std::find(kOptionalFields.begin(), kOptionalFields.end(), member) != kOptionalFields.end();
}

// Deleted rows are found too; a caller that wants a live traveller has to test deletedAt itself.
std::optional<json> find(store::Connection& conn, const std::string& tenantId, const std::string& id) {
  auto rows = conn.query("SELECT " + std::string{kColumns} +
                             " FROM sync_rows WHERE entity = 'travelers' AND id = ?1 AND tenant_id = ?2",
                         {id, tenantId});
  if (rows.empty()) return std::nullopt;
  return withHeader(rows.one());
}

std::optional<json> passportHolder(store::Connection& conn, store::Dialect dialect,
                                   const std::string& tenantId, const std::string& passportNo,
                                   const std::string& exceptId) {
  auto rows = conn.query("SELECT " + std::string{kColumns} +
                             " FROM sync_rows WHERE tenant_id = ?1 AND entity = 'travelers' AND deleted_at "
                             "IS NULL AND id <> ?2 AND " +
                             passportExpression(dialect) + " = ?3 ORDER BY version",
                         {tenantId, exceptId, passportNo});
  // Rows come lowest version first. If A is marked a duplicate and B is not, A is remembered but B
  // is returned; if both are marked, A is the answer.
  std::optional<json> first;
  for (const auto& row : rows.rows) {
    json record = withHeader(row);
    // The master record, not another copy of it.
    if (record.value("duplicateOf", json{}).is_null()) return record;
    if (!first) first = std::move(record);
  }
  return first;
}

json save(store::Connection& conn, json record) {
  const std::string tenantId = record.at("tenantId").get<std::string>();
  const std::int64_t version = reserveVersions(conn, tenantId, 1);
  // Set before the write, so the JSON text and the version column carry the same number.
  record["version"] = version;
  putSyncRow(conn, tenantId, kEntity, record.at("id").get<std::string>(), version, record,
             record.at("updatedAt").get<std::string>());
  return record;
}

std::optional<std::string> checkPush(store::Connection& conn, store::Dialect dialect, const AccessClaims& who,
                                     const std::string& id, const std::string& op, const json* stored,
                                     const json& changed, json& merged) {
  // A new record must be whole; an edit is checked on the members it changes. A passport that expired after
  // the device checked it is no reason to refuse the record.
  const std::string today = rules::today_iso();
  auto checked = stored ? rules::validate_update_traveler_input(changed, today)
                        : rules::validate_traveler_input(changed, today);
  // Matched by its exact text, so kExpired must stay equal to the validator's message. Other
  // errors on the expiry date still refuse the change.
  if (auto expired = checked.errors.find("passportExpiry");
      expired != checked.errors.end() && expired->second == kExpired)
    checked.errors.erase(expired);
  if (op != "delete" && !checked.ok()) return checked.errors.begin()->second;

  for (const auto& [key, value] : changed.items()) {
    if (!isField(key)) continue;
    // A required member without a validated value keeps what merged already holds.
    if (checked.value.contains(key))
      merged[key] = checked.value[key];
    else if (!isRequired(key))
      merged[key] = nullptr;  // an optional member given as null or blank
  }

  // The passport number is looked up only when it is new to the live records: a new traveller, one
  // back from deletion, or a changed number. An edit of the notes alone does not mark anyone.
  const bool arrives =
      !stored || !isLive(*stored) || stored->value("passportNo", json{}) != merged["passportNo"];
  if (!isLive(merged) || !arrives || !merged.value("duplicateOf", json{}).is_null() ||
      !merged.value("passportNo", json{}).is_string())
    return std::nullopt;
  if (auto holder =
          passportHolder(conn, dialect, who.tenantId, merged["passportNo"].get<std::string>(), id)) {
    // A clash does not refuse the push; the record is marked with the holder's id and the finding
    // is audited.
    merged["duplicateOf"] = holder->at("id");
    audit(conn, who, kEntity, id, kDuplicateDetected, json{}, {{"duplicateOf", holder->at("id")}});
  }
  return std::nullopt;
}

}  // namespace tarvo::app::travelers
