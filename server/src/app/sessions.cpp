/*
 * Ends sessions and checks them on each signed-in request, with devices.session_id as the shared
 * state. The end functions delete refresh tokens and clear that column; sessionGuard compares it
 * with the session named in the access token, so clearing it cuts off tokens that have not yet
 * expired.
 */
#include "app/sessions.hpp"

#include "app/services.hpp"

namespace tarvo::app {
namespace {

ApiError passwordChangeRequired() {
  return {403, "PASSWORD_CHANGE_REQUIRED", "لازم تغيّر كلمة السر المؤقتة قبل المتابعة"};
}

// The routes a user who must change the password still reaches: the change itself and the user record.
bool openDuringPasswordChange(const Router::Route& route) {
  using Segments = std::vector<std::string>;
  // Segments are compared whole, so a longer path that starts with auth/me stays closed.
  return (route.method == "GET" && route.segments == Segments{"auth", "me"}) ||
         (route.method == "POST" && route.segments == Segments{"auth", "password"});
}

}  // namespace

void endSession(store::Connection& conn, const std::string& sessionId) {
  conn.query("DELETE FROM refresh_tokens WHERE session_id = ?1", {sessionId});
  // Matching on session_id leaves a device alone when a newer sign-in has already replaced this
  // session.
  conn.query("UPDATE devices SET session_id = NULL WHERE session_id = ?1", {sessionId});
}

void endDeviceSession(store::Connection& conn, const std::string& deviceId) {
  conn.query("DELETE FROM refresh_tokens WHERE device_id = ?1", {deviceId});
  conn.query("UPDATE devices SET session_id = NULL WHERE id = ?1", {deviceId});
}

// With the default empty keepDeviceId, the <> tests exclude no device that has a non-empty id.
void endUserSessions(store::Connection& conn, const std::string& userId, const std::string& keepDeviceId) {
  conn.query("DELETE FROM refresh_tokens WHERE user_id = ?1 AND device_id <> ?2", {userId, keepDeviceId});
  conn.query("UPDATE devices SET session_id = NULL WHERE user_id = ?1 AND id <> ?2", {userId, keepDeviceId});
}

Router::Guard sessionGuard(store::Database& db) {
  // The guard keeps a reference to db, which must outlive it, and needs ctx.caller to be set
  // already.
  return [&db](Context& ctx, const Router::Route& route) {
    AccessClaims& caller = *ctx.caller;
    auto found = store::read(db, [&](store::Connection& c) {
      return c.query(
          "SELECT u.is_active, u.must_change_password, d.revoked_at, d.session_id, r.permissions "
          "FROM devices d JOIN users u ON u.id = d.user_id JOIN roles r ON r.id = u.role_id "
          "WHERE d.id = ?1 AND u.id = ?2 AND u.tenant_id = ?3",
          {caller.deviceId, caller.userId, caller.tenantId});
    });
    if (found.empty()) throw unauthorized();
    const auto& row = found.one();
    // A cleared session_id equals no token's session, not even an empty one. This test comes
    // before the password one, so an ended session gets 401 and not 403.
    if (!row.flag(0) || !row.isNull(2) || row.optText(3) != caller.sessionId) throw unauthorized();
    if (row.flag(1) && !openDuringPasswordChange(route)) throw passwordChangeRequired();
    caller.permissions = effectivePermissions(row.text(4));
  };
}

}  // namespace tarvo::app
