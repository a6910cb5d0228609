// Office administration: staff, roles, the permission catalogue, devices, office settings and the audit log.
#include "app/rules.hpp"
#include "app/services.hpp"
#include "app/sessions.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

namespace auth = domain::auth;

ApiError phoneTaken() { return conflict("PHONE_TAKEN", "رقم الموبايل مستخدم لحساب آخر"); }
ApiError unknownRole() { return invalid({{"roleId", "اختر الدور"}}); }
ApiError notHeld() { return {403, "PERMISSION_NOT_HELD", "لا يمكنك منح صلاحيات لا تملكها"}; }
// For acting on a person or a role that already holds more than the caller, where notHeld() is for
// handing out more; `message` says which of the two it was.
ApiError beyondCaller(const char* message) { return {403, "BEYOND_YOUR_PERMISSIONS", message}; }

// Ids in paths that are not UUIDs name nothing.
const std::string& idParam(const Context& ctx) {
  if (!util::isUuid(ctx.params.at(0))) throw notFound();
  return ctx.params.at(0);
}

json parseJson(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  // The `false` turns parse exceptions off: stored text that is not JSON comes out as null, so one
  // damaged row cannot fail a whole list.
  auto parsed = json::parse(*text, nullptr, false);
  return parsed.is_discarded() ? json(nullptr) : parsed;
}

// Members of `after` whose value differs from `before`, with the old values beside them.
std::pair<json, json> changes(const json& before, const json& after) {
  json oldValues = json::object(), newValues = json::object();
  // Only members of `after` are visited, so what a request leaves out is not reported as a change.
  // Before {name: A, phone: 1} and after {name: B, phone: 1} give {name: A} and {name: B}.
  for (const auto& [key, value] : after.items()) {
    if (before.contains(key) && before[key] == value) continue;
    oldValues[key] = before.value(key, json(nullptr));
    newValues[key] = value;
  }
  return {oldValues, newValues};
}

// ---- staff

constexpr const char* kUserColumns =
    "SELECT u.id, u.name, u.phone, u.role_id, r.name, u.is_active, u.created_at FROM users u "
    "JOIN roles r ON r.id = u.role_id ";

// Reads by position, so the order must match kUserColumns. The member names match those of the
// update input, which changes() relies on to compare the two.
json userJson(const store::Row& row) {
  return {{"id", row.text(0)},       {"name", row.text(1)},     {"phone", row.text(2)},
          {"roleId", row.text(3)},   {"roleName", row.text(4)}, {"isActive", row.flag(5)},
          {"createdAt", row.text(6)}};
}

std::optional<json> findUser(store::Connection& c, const std::string& tenantId, const std::string& id) {
  // Asking for the office as well makes an id from another office look like one that does not
  // exist. Callers inside a transaction pass its connection and so see their own writes.
  auto rows = c.query(std::string{kUserColumns} + "WHERE u.id = ?1 AND u.tenant_id = ?2", {id, tenantId});
  if (rows.empty()) return std::nullopt;
  return userJson(rows.one());
}

// ---- reach: nobody hands out, or takes from others, more than they hold themselves

struct Caller {
  std::string roleId;
  std::vector<std::string> permissions;  // effective
};

// Read in the write's own transaction, so a role changed meanwhile counts.
Caller loadCaller(store::Connection& c, const AccessClaims& who) {
  const auto row =
      c.query("SELECT u.role_id, r.permissions FROM users u JOIN roles r ON r.id = u.role_id WHERE u.id = ?1",
              {who.userId})
          .one();
  return {row.text(0), effectivePermissions(row.text(1))};
}

bool holdsAll(const Caller& caller, const std::vector<std::string>& granted) {
  // A single key the caller lacks is enough to fail. An empty list passes, so a role without
  // permissions can be given by whoever may reach the route.
  return std::ranges::all_of(
      granted, [&](const std::string& key) { return auth::has_permission(caller.permissions, key); });
}

// effectivePermissions() takes the stored JSON text, so a list still in memory is dumped first and
// then judged by the same rule as a saved role.
std::vector<std::string> effectiveOf(const json& keys) { return effectivePermissions(keys.dump()); }

// The effective permissions of a role of the office; an unknown role is a field error.
std::vector<std::string> rolePermissions(store::Connection& c, const std::string& tenantId,
                                         const std::string& roleId) {
  // Looking the role up within the office also keeps users from being tied to another office's
  // role, since both callers run this before they write role_id.
  auto rows = c.query("SELECT permissions FROM roles WHERE id = ?1 AND tenant_id = ?2", {roleId, tenantId});
  if (rows.empty()) throw unknownRole();
  return effectivePermissions(rows.one().text(0));
}

// Editing, suspending, resetting the password of or revoking a device of someone who holds more than the
// caller would hand the caller their reach.
void requireWithinReach(store::Connection& c, const Caller& caller, const std::string& userId) {
  // No office is checked here: callers must first have found the user, or a device of theirs,
  // within their own office. A user id without a row passes silently.
  auto rows =
      c.query("SELECT r.permissions FROM users u JOIN roles r ON r.id = u.role_id WHERE u.id = ?1", {userId});
  if (!rows.empty() && !holdsAll(caller, effectivePermissions(rows.one().text(0))))
    throw beyondCaller("صلاحيات هذا الموظف أوسع من صلاحياتك");
}

// The rows of the caller's office that `sql` selects (the office id bound as ?1), each through `toJson`.
http::Response officeList(Services& s, Context& ctx, const std::string& sql,
                          json (*toJson)(const store::Row&)) {
  // `sql` may use no placeholder but ?1, and its columns must come in the order `toJson` reads
  // them.
  auto rows =
      store::read(s.db, [&](store::Connection& c) { return c.query(sql, {ctx.principal().tenantId}); });
  json items = json::array();
  for (const auto& row : rows.rows) items.push_back(toJson(row));
  return jsonResponse(200, items);
}

http::Response listUsers(Services& s, Context& ctx) {
  return officeList(
      s, ctx, std::string{kUserColumns} + "WHERE u.tenant_id = ?1 ORDER BY u.created_at, u.name", userJson);
}

http::Response createUser(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const json input = validated(auth::validate_create_user_input(ctx.body()));
  // Hashed before the transaction opens, so that this slow work does not lengthen it.
  const std::string hash = s.passwords.hash(str(input, "password"));
  json user = store::transaction(s.db, [&](store::Connection& c) {
    // Besides testing the reach, this throws for a role outside the office, so the insert below
    // only sees a role that exists and that the caller may give.
    if (!holdsAll(loadCaller(c, who), rolePermissions(c, who.tenantId, str(input, "roleId"))))
      throw notHeld();
    const std::string id = util::newUuid();
    try {
      // Set by a manager, so the staff member chooses their own at first sign-in.
      c.query(
          "INSERT INTO users (id, tenant_id, role_id, name, phone, password_hash, is_active, "
          "must_change_password, "
          "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, 1, ?7)",
          {id, who.tenantId, str(input, "roleId"), str(input, "name"), str(input, "phone"), hash,
           util::nowIso()});
    } catch (const store::UniqueViolation&) {
      // The database decides whether a phone is free; looking first would let two requests at once
      // both find it unused.
      throw phoneTaken();
    }
    // Read back for the role's name, which comes from the join. The row was inserted on this same
    // connection, so the result is not empty.
    json created = *findUser(c, who.tenantId, id);
    audit(c, who, "users", id, "create", nullptr,
          {{"name", created["name"]},
           {"phone", created["phone"]},
           {"roleId", created["roleId"]},
           {"isActive", true}});
    return created;
  });
  return jsonResponse(201, user);
}

http::Response updateUser(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const std::string& id = idParam(ctx);
  const json input = validated(auth::validate_update_user_input(ctx.body()));
  if (id == who.userId && input.contains("isActive") && !input["isActive"].get<bool>())
    throw ApiError(400, "CANNOT_SUSPEND_SELF", "لا يمكنك إيقاف حسابك");
  json user = store::transaction(s.db, [&](store::Connection& c) {
    auto before = findUser(c, who.tenantId, id);
    if (!before) throw notFound();
    const Caller caller = loadCaller(c, who);
    // On one's own account the reach test is skipped; the role guard below covers that case.
    if (id != who.userId) requireWithinReach(c, caller, id);
    if (input.contains("roleId")) {
      // Sending one's current role back unchanged is accepted, so a form that submits all its
      // fields still works.
      if (id == who.userId && input["roleId"] != (*before)["roleId"])
        throw ApiError(403, "CANNOT_CHANGE_OWN_ROLE", "لا يمكنك تغيير دورك");
      if (!holdsAll(caller, rolePermissions(c, who.tenantId, str(input, "roleId")))) throw notHeld();
    }
    try {
      if (input.contains("name"))
        c.query("UPDATE users SET name = ?2 WHERE id = ?1", {id, str(input, "name")});
      if (input.contains("phone"))
        c.query("UPDATE users SET phone = ?2 WHERE id = ?1", {id, str(input, "phone")});
    } catch (const store::UniqueViolation&) {
      throw phoneTaken();
    }
    if (input.contains("roleId"))
      c.query("UPDATE users SET role_id = ?2 WHERE id = ?1", {id, str(input, "roleId")});
    if (input.contains("isActive")) {
      const bool active = input["isActive"].get<bool>();
      c.query("UPDATE users SET is_active = ?2 WHERE id = ?1", {id, std::int64_t{active}});
      // A suspended account keeps no session.
      if (!active) endUserSessions(c, id);
    }
    json after = *findUser(c, who.tenantId, id);
    // Compared against the input, so only sent members count. If the name is the same and isActive
    // goes from true to false, newValues holds isActive alone and the action is "status"; with a
    // new name beside it the action is "update"; with nothing changed there is no entry.
    auto [oldValues, newValues] = changes(*before, input);
    if (!newValues.empty()) {
      const bool statusOnly = newValues.size() == 1 && newValues.contains("isActive");
      audit(c, who, "users", id, statusOnly ? "status" : "update", oldValues, newValues);
    }
    return after;
  });
  return jsonResponse(200, user);
}

http::Response resetPassword(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const std::string& id = idParam(ctx);
  const json input = validated(auth::validate_reset_password_input(ctx.body()));
  const std::string hash = s.passwords.hash(str(input, "password"));
  store::transaction(s.db, [&](store::Connection& c) {
    // Must come before requireWithinReach(), which does not look at the office.
    if (!findUser(c, who.tenantId, id)) throw notFound();
    requireWithinReach(c, loadCaller(c, who), id);
    // The manager knows this password, so the flag is set again as in createUser(), and the
    // sessions opened so far are ended below.
    c.query("UPDATE users SET password_hash = ?2, must_change_password = 1 WHERE id = ?1", {id, hash});
    endUserSessions(c, id);
    audit(c, who, "users", id, "update", nullptr, {{"passwordReset", true}});
  });
  return noContent();
}

// ---- roles

json roleJson(const store::Row& row) {
  // Missing, unreadable or non-array permissions come out as an empty list, so grantsAll() and the
  // clients can iterate without a check. These are the keys as stored, not the effective ones.
  json permissions = parseJson(row.optText(3));
  return {{"id", row.text(0)},
          {"name", row.text(1)},
          {"isSystem", row.flag(2)},
          {"permissions", permissions.is_array() ? permissions : json::array()},
          {"usersCount", row.integer(4)}};
}

// The count takes in suspended staff too, and deleteRole() depends on that: their rows still point
// at the role. roleJson() reads these columns by position.
constexpr const char* kRoleColumns =
    "SELECT r.id, r.name, r.is_system, r.permissions, (SELECT COUNT(*) FROM users u WHERE u.role_id = r.id) "
    "FROM roles r ";

std::optional<json> findRole(store::Connection& c, const std::string& tenantId, const std::string& id) {
  auto rows = c.query(std::string{kRoleColumns} + "WHERE r.id = ?1 AND r.tenant_id = ?2", {id, tenantId});
  if (rows.empty()) return std::nullopt;
  return roleJson(rows.one());
}

bool grantsAll(const json& role) {
  // Looks for the kAll key itself in the stored list; a role that names many single permissions
  // does not count.
  return std::ranges::any_of(role["permissions"], [](const json& k) { return k == auth::kAll; });
}

// The list as given, without repeats, in its order.
json distinctKeys(const json& keys) {
  // [a, b, a] becomes [a, b]. Order is kept, and since JSON arrays compare in order, updateRole()
  // records the same keys in a new order as a change.
  json out = json::array();
  for (const auto& k : keys)
    if (std::ranges::find(out, k) == out.end()) out.push_back(k);
  return out;
}

http::Response listRoles(Services& s, Context& ctx) {
  return officeList(
      s, ctx,
      std::string{kRoleColumns} + "WHERE r.tenant_id = ?1 ORDER BY r.is_system DESC, r.created_at, r.name",
      roleJson);
}

http::Response createRole(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const json input = validated(auth::validate_role_input(ctx.body()));
  json role = store::transaction(s.db, [&](store::Connection& c) {
    const std::string id = util::newUuid();
    const json keys = distinctKeys(input["permissions"]);
    if (!holdsAll(loadCaller(c, who), effectiveOf(keys))) throw notHeld();
    c.query(
        "INSERT INTO roles (id, tenant_id, role_key, name, permissions, is_system, created_at) "
        "VALUES (?1, ?2, NULL, ?3, ?4, 0, ?5)",
        {id, who.tenantId, str(input, "name"), keys.dump(), util::nowIso()});
    audit(c, who, "roles", id, "create", nullptr, {{"name", input["name"]}, {"permissions", keys}});
    return *findRole(c, who.tenantId, id);
  });
  return jsonResponse(201, role);
}

http::Response updateRole(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const std::string& id = idParam(ctx);
  const json input = validated(auth::validate_role_input(ctx.body()));
  json role = store::transaction(s.db, [&](store::Connection& c) {
    auto before = findRole(c, who.tenantId, id);
    if (!before) throw notFound();
    // Tested before the caller's reach, so a role with kAll stays as it is even for a caller who
    // holds everything.
    if (grantsAll(*before)) throw ApiError(403, "ROLE_LOCKED", "دور مدير المكتب لا يُعدّل");
    const Caller caller = loadCaller(c, who);
    // Without this the caller could alter their own permissions through the role, much as
    // updateUser() keeps them from switching roles.
    if (caller.roleId == id) throw ApiError(403, "CANNOT_EDIT_OWN_ROLE", "لا يمكنك تعديل الدور الذي تحمله");
    // Both lists are tested: the old one because rewriting it takes permissions from others, the
    // new one because saving it hands them out. System roles without kAll can be edited too; only
    // deletion bars them.
    if (!holdsAll(caller, effectiveOf((*before)["permissions"])))
      throw beyondCaller("صلاحيات هذا الدور أوسع من صلاحياتك");
    const json keys = distinctKeys(input["permissions"]);
    if (!holdsAll(caller, effectiveOf(keys))) throw notHeld();
    c.query("UPDATE roles SET name = ?2, permissions = ?3 WHERE id = ?1",
            {id, str(input, "name"), keys.dump()});
    auto [oldValues, newValues] = changes(*before, {{"name", input["name"]}, {"permissions", keys}});
    if (!newValues.empty()) audit(c, who, "roles", id, "update", oldValues, newValues);
    return *findRole(c, who.tenantId, id);
  });
  return jsonResponse(200, role);
}

http::Response deleteRole(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const std::string& id = idParam(ctx);
  store::transaction(s.db, [&](store::Connection& c) {
    auto role = findRole(c, who.tenantId, id);
    if (!role) throw notFound();
    if ((*role)["isSystem"].get<bool>()) throw ApiError(403, "ROLE_SYSTEM", "الأدوار الافتراضية لا تُحذف");
    // The count was read in the same transaction as the DELETE. Removing a role in use would leave
    // users without their role, and the inner joins above would drop them from the staff list.
    if ((*role)["usersCount"].get<std::int64_t>() > 0)
      throw conflict("ROLE_IN_USE", "انقل موظفي هذا الدور أولاً");
    c.query("DELETE FROM roles WHERE id = ?1", {id});
    audit(c, who, "roles", id, "delete", {{"name", (*role)["name"]}, {"permissions", (*role)["permissions"]}},
          nullptr);
  });
  return noContent();
}

http::Response listPermissions() {
  json groups = json::array();
  for (const auto& g : auth::permission_groups())
    groups.push_back({{"module", g.module}, {"permissions", g.permissions}});
  return jsonResponse(200, groups);
}

// ---- devices

http::Response listDevices(Services& s, Context& ctx) {
  // Revoked devices stay in the list, told apart by revokedAt. A device never seen is placed by
  // its activation time, and the id settles ties so the order is stable.
  auto rows = store::read(s.db, [&](store::Connection& c) {
    return c.query(
        "SELECT d.id, d.name, d.user_id, u.name, d.activated_at, d.last_seen_at, d.revoked_at FROM devices d "
        "JOIN users u ON u.id = d.user_id WHERE d.tenant_id = ?1 "
        "ORDER BY COALESCE(d.last_seen_at, d.activated_at) DESC, d.id",
        {ctx.principal().tenantId});
  });
  json items = json::array();
  for (const auto& r : rows.rows)
    items.push_back({{"id", r.text(0)},
                     {"name", r.text(1)},
                     {"userId", r.text(2)},
                     {"userName", r.text(3)},
                     {"activatedAt", r.text(4)},
                     {"lastSeenAt", r.isNull(5) ? json(nullptr) : json(r.text(5))},
                     {"revokedAt", r.isNull(6) ? json(nullptr) : json(r.text(6))}});
  return jsonResponse(200, items);
}

http::Response revokeDevice(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const std::string& id = idParam(ctx);
  store::transaction(s.db, [&](store::Connection& c) {
    auto found = c.query("SELECT revoked_at, user_id FROM devices WHERE id = ?1 AND tenant_id = ?2",
                         {id, who.tenantId});
    if (found.empty()) throw notFound();
    // Returning from the lambda still ends in noContent(): repeating the call succeeds, keeps the
    // first revocation time and adds no audit entry.
    if (!found.one().isNull(0)) return;  // already revoked
    // The reach is judged by the device's owner, whose id came with the office-checked row.
    requireWithinReach(c, loadCaller(c, who), found.one().text(1));
    c.query("UPDATE devices SET revoked_at = ?2 WHERE id = ?1", {id, util::nowIso()});
    endDeviceSession(c, id);
    audit(c, who, "devices", id, "update", {{"revoked", false}}, {{"revoked", true}});
  });
  return noContent();
}

// ---- office settings

json officeSettings(store::Connection& c, const std::string& tenantId) {
  const auto& r =
      c.query("SELECT name, phone, address, receipt_footer FROM tenants WHERE id = ?1", {tenantId}).one();
  auto nullable = [&](std::size_t col) { return r.isNull(col) ? json(nullptr) : json(r.text(col)); };
  return {{"officeName", r.text(0)},
          {"phone", nullable(1)},
          {"address", nullable(2)},
          {"receiptFooter", nullable(3)}};
}

http::Response getSettings(Services& s, Context& ctx) {
  return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                        return officeSettings(c, ctx.principal().tenantId);
                      }));
}

http::Response updateSettings(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const json raw = ctx.body();
  const json input = validated(auth::validate_update_office_settings_input(raw));
  // The patch knows three cases: absent leaves the column alone, null clears it, a value replaces
  // it. If validation leaves an emptied phone out of `input`, it is still in `raw` and so becomes
  // null; officeName is exempt and cannot be cleared this way.
  json patch = json::object();
  const std::pair<const char*, const char*> columns[] = {{"officeName", "name"},
                                                         {"phone", "phone"},
                                                         {"address", "address"},
                                                         {"receiptFooter", "receipt_footer"}};
  for (const auto& [field, column] : columns) {
    // An optional member sent empty or null clears the stored value.
    if (input.contains(field))
      patch[field] = input[field];
    else if (raw.contains(field) && std::string_view{field} != "officeName")
      patch[field] = nullptr;
  }
  json saved = store::transaction(s.db, [&](store::Connection& c) {
    const json before = officeSettings(c, who.tenantId);
    for (const auto& [field, column] : columns) {
      if (!patch.contains(field)) continue;
      store::Value value =
          patch[field].is_null() ? store::Value{nullptr} : store::Value{patch[field].get<std::string>()};
      // Column names come from the fixed table above, never from the request.
      c.query(std::string{"UPDATE tenants SET "} + column + " = ?2 WHERE id = ?1", {who.tenantId, value});
    }
    // A field sent with its stored value is written again but not audited.
    auto [oldValues, newValues] = changes(before, patch);
    if (!newValues.empty()) audit(c, who, "office_settings", who.tenantId, "update", oldValues, newValues);
    return officeSettings(c, who.tenantId);
  });
  return jsonResponse(200, saved);
}

// ---- audit log

http::Response listAudit(Services& s, Context& ctx) {
  json raw = json::object();
  // Only these names are passed on, still as text. `page` and `pageSize` are read below without a
  // test, so validation has to supply both when the request omits them.
  for (const char* name : {"entity", "entityId", "userId", "from", "to", "page", "pageSize"})
    if (auto value = ctx.query(name)) raw[name] = *value;
  const json q = validated(domain::audit::validate_audit_query(raw));

  std::string where = " WHERE a.tenant_id = ?1";
  store::Params params{ctx.principal().tenantId};
  auto filter = [&](const std::string& condition, store::Value value) {
    // Pushed first, so that the new size is the placeholder's number: the office is ?1, and entity
    // plus userId give "a.entity = ?2" and "a.user_id = ?3". Conditions are fixed text; request
    // values are bound, never joined into the SQL.
    params.push_back(std::move(value));
    where += " AND " + condition + " ?" + std::to_string(params.size());
  };
  if (q.contains("entity")) filter("a.entity =", str(q, "entity"));
  if (q.contains("entityId")) filter("a.entity_id =", str(q, "entityId"));
  if (q.contains("userId")) filter("a.user_id =", str(q, "userId"));
  if (q.contains("from")) filter("a.created_at >=", str(q, "from"));
  // A bare day sorts before the times within it, which suits `from`, but as `to` it would leave
  // that day out; the suffix moves the bound to the day's last millisecond.
  if (q.contains("to")) filter("a.created_at <=", str(q, "to") + "T23:59:59.999Z");
  const std::int64_t page = q["page"].get<std::int64_t>(), pageSize = q["pageSize"].get<std::int64_t>();

  auto [total, rows] = store::read(s.db, [&](store::Connection& c) {
    // Uses `params` without the paging values, so `total` counts the matches on all pages.
    auto count = c.query("SELECT COUNT(*) FROM audit_log a" + where, params).one().integer(0);
    store::Params pageParams = params;
    // The paging values go on a copy, after the filters. With the office and one filter bound,
    // page 3 of 20 adds 20 and 40, giving LIMIT ?3 OFFSET ?4. Pages count from 1.
    pageParams.push_back(pageSize);
    pageParams.push_back((page - 1) * pageSize);
    const std::string limit =
        " LIMIT ?" + std::to_string(pageParams.size() - 1) + " OFFSET ?" + std::to_string(pageParams.size());
    // The LEFT JOIN keeps entries that match no user, with a null userName. Entries of the same
    // instant are ordered by id, so they do not swap between pages.
    auto result = c.query(
        "SELECT a.id, a.user_id, u.name, a.entity, a.entity_id, a.action, a.before_json, a.after_json, "
        "a.created_at "
        "FROM audit_log a LEFT JOIN users u ON u.id = a.user_id" +
            where + " ORDER BY a.created_at DESC, a.id DESC" + limit,
        pageParams);
    return std::pair{count, std::move(result)};
  });
  json items = json::array();
  for (const auto& r : rows.rows)
    items.push_back({{"id", r.text(0)},
                     {"userId", r.isNull(1) ? json(nullptr) : json(r.text(1))},
                     {"userName", r.isNull(2) ? json(nullptr) : json(r.text(2))},
                     {"entity", r.text(3)},
                     {"entityId", r.text(4)},
                     {"action", r.text(5)},
                     {"before", parseJson(r.optText(6))},
                     {"after", parseJson(r.optText(7))},
                     {"createdAt", r.text(8)}});
  return jsonResponse(200, {{"items", items}, {"total", total}, {"page", page}});
}

}  // namespace

namespace routes {

// The handlers keep a reference to `s`, so it must outlive the router. A permission here only
// opens the route; reach and office are checked in the handlers. Reading the office settings and
// the permission catalogue takes no more than being signed in.
void admin(Router& router, Services& s) {
  const auto users = Access::need("auth.users.manage");
  const auto roles = Access::need("auth.roles.manage");
  router.add("GET", "/users", users, [&s](Context& c) { return listUsers(s, c); });
  router.add("POST", "/users", users, [&s](Context& c) { return createUser(s, c); });
  router.add("PATCH", "/users/:id", users, [&s](Context& c) { return updateUser(s, c); });
  router.add("POST", "/users/:id/reset-password", users, [&s](Context& c) { return resetPassword(s, c); });
  // The staff screens show role names, so managing staff also reads the roles.
  router.add("GET", "/roles", users, [&s](Context& c) { return listRoles(s, c); });
  router.add("POST", "/roles", roles, [&s](Context& c) { return createRole(s, c); });
  router.add("PATCH", "/roles/:id", roles, [&s](Context& c) { return updateRole(s, c); });
  router.add("DELETE", "/roles/:id", roles, [&s](Context& c) { return deleteRole(s, c); });
  router.add("GET", "/permissions", Access::signedIn(), [](Context&) { return listPermissions(); });
  router.add("GET", "/devices", users, [&s](Context& c) { return listDevices(s, c); });
  router.add("POST", "/devices/:id/revoke", users, [&s](Context& c) { return revokeDevice(s, c); });
  router.add("GET", "/settings/office", Access::signedIn(), [&s](Context& c) { return getSettings(s, c); });
  router.add("PATCH", "/settings/office", Access::need("auth.settings.manage"),
             [&s](Context& c) { return updateSettings(s, c); });
  router.add("GET", "/audit", Access::need("audit.view"), [&s](Context& c) { return listAudit(s, c); });
}

}  // namespace routes
}  // namespace tarvo::app
