#pragma once
// The synced-entity layer. Each synchronised kind of record is declared once (its table, which changes a
// device may push and with which permission, the shared rules its records must pass, the members only the
// server sets, an optional hook); push validation, find, list, save with a new version, soft delete and the
// audit entry all come from that declaration.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/security.hpp"
#include "domain/validation/rules.hpp"
#include "store/records.hpp"

namespace tarvo::app::entities {

using nlohmann::json;

// Actions of the audit log.
namespace action {
inline constexpr std::string_view create = "create";
inline constexpr std::string_view update = "update";
inline constexpr std::string_view remove = "delete";
inline constexpr std::string_view status = "status";
inline constexpr std::string_view merge = "merge";
inline constexpr std::string_view reverse = "reverse";
}  // namespace action

// What a writer works with, in its transaction.
struct Writer {
  store::Connection& conn;
  store::Dialect dialect;
  const AccessClaims& who;
};

struct PushPermissions {
  std::string_view create, update, remove;
};

struct Entity;

// A member naming a record of another kind that a device's table requires to exist first.
struct Parent {
  std::string_view member;
  const Entity& (*entity)();
};

struct Entity {
  store::Table table;
  // Absent: only the server writes records of this kind; devices just pull them.
  std::optional<PushPermissions> push = std::nullopt;
  // Members a push never sets, besides the header (id, tenantId, version) and deletedAt.
  std::vector<std::string_view> serverOwned = {};
  // Members a new record starts with.
  json defaults = json::object();
  // Members the shared rules look at.
  std::vector<std::string_view> ruled = {};
  // The shared rules on the record as it will be stored, given its ruled members that are not null: the
  // normalised members, or the first message of each failing field.
  domain::validation::Result (*check)(const json& record) = nullptr;
  // A derived column that only one live record of the office may hold, and the reason a push is refused for
  // it. A push checks all its records against it at once.
  struct UniqueKey {
    std::string_view column, taken;
  };
  std::optional<UniqueKey> uniqueLive = std::nullopt;
  // Last step before a pushed record is written: may adjust the record or answer why it is refused. It sees
  // the records the push wrote before it.
  std::optional<std::string> (*beforePush)(Writer&, const json* stored, json& record) = nullptr;
  std::vector<Parent> parents = {};
  // Applied after the other kinds of the same push, so its checks see the records pushed with it (a
  // booking's travellers and their documents).
  bool pushedLast = false;

  std::string_view name() const { return table.name(); }
};

// Every synchronised kind, in the order the feed lists them.
std::span<const Entity* const> all();
const Entity* byName(std::string_view name);
std::span<const store::Table* const> feedTables();

bool isLive(const json& record);

// The entity's shared rules on the record: on success its ruled members are replaced by their normalised
// form (blank optional text becomes null); on failure the record is left as it was.
domain::validation::Result checkRecord(const Entity& entity, json& record);

std::optional<json> find(store::Connection& conn, const Entity& entity, const std::string& tenantId,
                         const std::string& id);
store::ListPage list(store::Connection& conn, store::Dialect dialect, const Entity& entity,
                     const std::string& tenantId, const store::ListQuery& query);

// Writes the record under a new version of the office's feed and the audit entry `action` with the record
// before (null for a new one) and after. Answers the record as stored.
json save(Writer& w, const Entity& entity, json record, const json& before, std::string_view action);

// Records an office starts with (built-in types, the demo's data): written under new versions of the
// office's feed, without audit entries, after the same checks a push makes. Throws std::invalid_argument
// naming the first record that fails them.
void seed(store::Connection& conn, const Entity& entity, const std::string& tenantId, const json& records);

// The audit entry of one change: a new record whole, an edit as the members that changed.
void audit(store::Connection& conn, const AccessClaims& who, std::string_view entity, std::string_view id,
           std::string_view action, const json& before, const json& after);

// The parents that records of a feed page name and that the office changed after `since`, in version order:
// sent ahead of the page, so that a device never stores a record before the one it refers to.
std::vector<store::FeedEntry> parentsAhead(store::Connection& conn, const std::string& tenantId,
                                           std::span<const store::FeedEntry> page, std::int64_t since);

// The result of a push: the ids applied and those refused with their reasons.
struct PushResult {
  json accepted = json::array();
  json rejected = json::array();
};
PushResult applyPush(Writer& w, const json& changes);

}  // namespace tarvo::app::entities
