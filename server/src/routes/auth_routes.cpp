// Sign-in, token refresh with rotation, sign-out, the user record and the user's own password change.
#include <chrono>

#include "app/login_throttle.hpp"
#include "app/rules.hpp"
#include "app/services.hpp"
#include "app/sessions.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

using util::Clock;

// Signs users in and keeps them signed in with pairs of a short access token and a refresh token
// that is answered once. Login checks the lockout and the password first, then one transaction
// ties the device row to a new session and issues the pair; refresh finds the token by its hash,
// marks it used and issues the next pair for the same session. The session id joins these steps:
// it stands in the refresh rows and on the device row, and a refresh is refused once the device
// row holds another one.
constexpr auto kRefreshLifetime = std::chrono::hours(24 * 30);

// Login answers this without telling whether the phone or the password was wrong.
ApiError invalidCredentials() { return {401, "INVALID_CREDENTIALS", "رقم الموبايل أو كلمة السر غير صحيحة"}; }
ApiError invalidRefresh() { return {401, "INVALID_REFRESH_TOKEN", "انتهت الجلسة. سجّل الدخول من جديد"}; }
ApiError suspended() { return {403, "USER_SUSPENDED", "حسابك موقوف. راجع مدير المكتب"}; }
ApiError deviceRevoked() { return {403, "DEVICE_REVOKED", "تم إلغاء هذا الجهاز. راجع مدير المكتب"}; }

// A new refresh token of the session; only its hash is stored.
std::string issueRefresh(store::Connection& c, const AccessClaims& session) {
  // The plain token leaves in the reply alone. Later requests are matched by hashing what the
  // client sends, so a lost token cannot be read back from the table.
  std::string token = util::randomToken(32);
  // One clock reading serves both times, so expires_at is exactly 24 * 30 = 720 hours after
  // created_at.
  const auto now = Clock::now();
  c.query(
      "INSERT INTO refresh_tokens (token_hash, tenant_id, user_id, device_id, session_id, expires_at, "
      "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      {util::sha256Hex(token), session.tenantId, session.userId, session.deviceId, session.sessionId,
       util::isoTime(now + kRefreshLifetime), util::isoTime(now)});
  return token;
}

// Permissions are read again from the user's record for each pair, so a refresh picks up changes
// made since sign-in. The session must come with its user, tenant, device and session ids filled
// in, and the user must exist because loadMe's answer is dereferenced at once.
json tokenPair(Services& s, store::Connection& c, AccessClaims session) {
  json me = *loadMe(c, session.userId);
  session.permissions = me["permissions"].get<std::vector<std::string>>();
  json pair{{"accessToken", s.tokens.issue(session)},
            {"refreshToken", issueRefresh(c, session)},
            {"expiresIn", AccessTokens::kLifetime.count()}};
  pair["user"] = std::move(me);
  return pair;
}

// The device row of this installation for the user, made on its first sign-in, with a new session that ends
// any earlier one on it. An installation revoked in the office signs in for nobody of that office.
std::string startSession(store::Connection& c, const std::string& tenantId, const std::string& userId,
                         const json& body, const std::string& sessionId) {
  const std::string deviceKey = str(body, "deviceId"), deviceName = str(body, "deviceName");
  // This runs inside login's transaction, so the refusal also undoes the forgiving of the attempt
  // made just before it.
  if (!c.query("SELECT 1 FROM devices WHERE tenant_id = ?1 AND device_key = ?2 AND revoked_at IS NOT NULL",
               {tenantId, deviceKey})
           .empty())
    throw deviceRevoked();
  const std::string now = util::nowIso();
  // The lookup is by user as well as device key: two users of one installation have a row each,
  // and signing in as one leaves the other's session alone.
  auto device = c.query("SELECT id FROM devices WHERE user_id = ?1 AND device_key = ?2", {userId, deviceKey});
  if (!device.empty()) {
    const std::string deviceId = device.one().text(0);
    // The earlier session ends while the row still carries its id; the update below overwrites it.
    endDeviceSession(c, deviceId);
    c.query("UPDATE devices SET name = ?2, last_seen_at = ?3, session_id = ?4 WHERE id = ?1",
            {deviceId, deviceName, now, sessionId});
    return deviceId;
  }
  const std::string deviceId = util::newUuid();
  c.query(
      "INSERT INTO devices (id, tenant_id, user_id, device_key, name, activated_at, last_seen_at, "
      "session_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7)",
      {deviceId, tenantId, userId, deviceKey, deviceName, now, sessionId});
  // Audited for a new row only; signing in again on a known device takes the branch above and
  // records nothing here.
  audit(c, {userId, tenantId, deviceId, {}}, "devices", deviceId, "create", nullptr,
        {{"name", deviceName}, {"userId", userId}});
  return deviceId;
}

http::Response login(Services& s, Context& ctx) {
  // Cheap refusals first, none of which writes: a full hashing pool (before even reading the body), then a
  // locked-out client.
  s.passwords.refuseWhenFull();
  const json body = validated(domain::auth::validate_login_input(ctx.body()));
  const std::string phone = str(body, "phone");
  // The left join keeps a user who has no live row for this device: column 4 is then null, which
  // tells a known phone on a new device from one already used there.
  auto found = store::read(s.db, [&](store::Connection& c) {
    return c.query(
        "SELECT u.id, u.tenant_id, u.password_hash, u.is_active, d.id FROM users u LEFT JOIN devices d ON "
        "d.user_id = u.id AND d.device_key = ?2 AND d.revoked_at IS NULL WHERE u.phone = ?1",
        {phone, str(body, "deviceId")});
  });
  const bool known = !found.empty();
  const LoginAttempt attempt{phone, ctx.request.peer, known && !found.one().isNull(4)};
  refuseLockedAttempt(s.db, attempt);
  // The hashing place is taken before the attempt is counted, so an attempt counts only once its
  // password can be checked.
  auto hashing = s.passwords.reserve();
  // Counted before the check, so guesses sent in parallel all count. A right password is forgiven
  // in the transaction below.
  countLoginAttempt(s.db, attempt);
  // An unknown phone goes through verify too, with no hash. Reading the row afterwards relies on
  // verify answering false in that case.
  if (!hashing.verify(known ? found.one().optText(2) : std::nullopt, str(body, "password")))
    throw invalidCredentials();
  const auto& user = found.one();
  // Asked after the password, so a suspended account shows itself only to someone who knows it.
  if (!user.flag(3)) throw suspended();

  json reply = store::transaction(s.db, [&](store::Connection& c) {
    forgiveLoginAttempt(c, attempt);
    // The device id and permissions start empty; startSession gives the first and tokenPair the
    // second.
    AccessClaims session{user.text(0), user.text(1), {}, {}, util::newUuid()};
    session.deviceId = startSession(c, session.tenantId, session.userId, body, session.sessionId);
    return tokenPair(s, c, session);
  });
  return jsonResponse(200, reply);
}

http::Response refresh(Services& s, Context& ctx) {
  const json body = validated(domain::auth::validate_refresh_input(ctx.body()));
  const std::string hash = util::sha256Hex(str(body, "refreshToken"));
  // A refusal that ends a session must still commit, so the transaction answers nothing instead of throwing.
  auto reply = store::transaction(s.db, [&](store::Connection& c) -> std::optional<json> {
    // Inner joins: a token whose user or device row is gone finds nothing and is refused like an
    // unknown one.
    auto found = c.query(
        "SELECT rt.user_id, rt.tenant_id, rt.device_id, rt.session_id, rt.expires_at, rt.used_at, "
        "u.is_active, d.revoked_at, d.session_id "
        "FROM refresh_tokens rt JOIN users u ON u.id = rt.user_id JOIN devices d ON d.id = rt.device_id "
        "WHERE rt.token_hash = ?1",
        {hash});
    if (found.empty()) return std::nullopt;
    const auto& row = found.one();
    const AccessClaims session{row.text(0), row.text(1), row.text(2), {}, row.optText(3).value_or("")};
    const std::string now = util::nowIso();
    // Rotation: a token answers once. Used again, it was copied, so the whole chain of the device ends;
    // of two concurrent uses only one marks it.
    if (!row.isNull(5) ||
        c.query("UPDATE refresh_tokens SET used_at = ?2 WHERE token_hash = ?1 AND used_at IS NULL",
                {hash, now})
                .affected != 1) {
      endSession(c, session.sessionId);
      return std::nullopt;
    }
    // These checks follow the marking, so a refusal here has already spent the token. Times are
    // compared as text, which needs isoTime and nowIso to write the same format; a token expiring
    // exactly now is refused. A device without a session gives an empty optional, which differs
    // from any session id.
    if (row.text(4) <= now || !row.flag(6) || !row.isNull(7) || row.optText(8) != session.sessionId)
      return std::nullopt;
    c.query("UPDATE devices SET last_seen_at = ?2 WHERE id = ?1", {session.deviceId, now});
    // Used tokens that have not expired stay, because a second use is recognised by their used_at.
    c.query("DELETE FROM refresh_tokens WHERE device_id = ?1 AND expires_at <= ?2", {session.deviceId, now});
    // The session id carries over, while the new refresh token gets a full lifetime from now.
    return tokenPair(s, c, session);
  });
  if (!reply) throw invalidRefresh();
  return jsonResponse(200, *reply);
}

// The refresh token alone is enough, even if used or expired. An unknown one gets the same empty
// reply, so signing out twice does no harm.
http::Response logout(Services& s, Context& ctx) {
  const json body = validated(domain::auth::validate_refresh_input(ctx.body()));
  store::transaction(s.db, [&](store::Connection& c) {
    auto found = c.query("SELECT session_id FROM refresh_tokens WHERE token_hash = ?1",
                         {util::sha256Hex(str(body, "refreshToken"))});
    if (!found.empty() && !found.one().isNull(0)) endSession(c, found.one().text(0));
  });
  return noContent();
}

http::Response me(Services& s, Context& ctx) {
  auto reply = store::read(s.db, [&](store::Connection& c) { return loadMe(c, ctx.principal().userId); });
  // An access token can outlive its user's record; that caller is told to sign in.
  if (!reply) throw unauthorized();
  return jsonResponse(200, *reply);
}

http::Response changePassword(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const json body = validated(domain::auth::validate_change_password_input(ctx.body()));
  auto hashing = s.passwords.reserve();
  auto found = store::read(s.db, [&](store::Connection& c) {
    return c.query("SELECT password_hash FROM users WHERE id = ?1 AND tenant_id = ?2",
                   {who.userId, who.tenantId});
  });
  if (found.empty()) throw unauthorized();
  if (!hashing.verify(found.one().text(0), str(body, "currentPassword")))
    throw ApiError(400, std::string{domain::auth::kWrongPassword}, "كلمة السر الحالية غير صحيحة",
                   {{"currentPassword", "كلمة السر الحالية غير صحيحة"}});
  // Hashed before the transaction opens, so the slow work does not hold the write lock.
  const std::string hash = hashing.hash(str(body, "newPassword"));
  store::transaction(s.db, [&](store::Connection& c) {
    c.query("UPDATE users SET password_hash = ?2, must_change_password = 0 WHERE id = ?1",
            {who.userId, hash});
    // Every other device signs in again with the new password.
    endUserSessions(c, who.userId, who.deviceId);
    // The audit entry notes that the password changed and carries neither hash.
    audit(c, who, "users", who.userId, "update", nullptr, {{"passwordChanged", true}});
  });
  return noContent();
}

}  // namespace

namespace routes {

// The first three routes are open to anyone because their body holds the proof: a password or a
// refresh token.
void auth(Router& router, Services& s) {
  router.add("POST", "/auth/login", Access::anyone(), [&s](Context& c) { return login(s, c); });
  router.add("POST", "/auth/refresh", Access::anyone(), [&s](Context& c) { return refresh(s, c); });
  router.add("POST", "/auth/logout", Access::anyone(), [&s](Context& c) { return logout(s, c); });
  router.add("GET", "/auth/me", Access::signedIn(), [&s](Context& c) { return me(s, c); });
  router.add("POST", "/auth/password", Access::signedIn(), [&s](Context& c) { return changePassword(s, c); });
}

}  // namespace routes
}  // namespace tarvo::app
