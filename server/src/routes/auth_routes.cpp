// Sign-in, token refresh with rotation, sign-out, the user record and the user's own password change.
#include <chrono>

#include "app/rules.hpp"
#include "app/services.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

using std::chrono::minutes;
using util::Clock;

constexpr int kMaxFailures = 5;
constexpr minutes kFailureWindow{15};
constexpr minutes kLockout{15};
constexpr auto kRefreshLifetime = std::chrono::hours(24 * 30);

ApiError invalidCredentials() { return {401, "INVALID_CREDENTIALS", "رقم الموبايل أو كلمة السر غير صحيحة"}; }
ApiError invalidRefresh() { return {401, "INVALID_REFRESH_TOKEN", "انتهت الجلسة. سجّل الدخول من جديد"}; }
ApiError suspended() { return {403, "USER_SUSPENDED", "حسابك موقوف. راجع مدير المكتب"}; }
ApiError deviceRevoked() { return {403, "DEVICE_REVOKED", "تم إلغاء هذا الجهاز. راجع مدير المكتب"}; }

// Refuses a phone that failed too often lately, telling how long to wait.
void checkThrottle(store::Database& db, const std::string& phone) {
  auto row = store::read(db, [&](store::Connection& c) {
    return c.query("SELECT locked_until FROM login_failures WHERE phone = ?1", {phone});
  });
  if (row.empty() || row.one().isNull(0)) return;
  const std::string until = row.one().text(0);
  const std::string now = util::nowIso();
  if (until <= now) return;
  throw ApiError(
      429, "TOO_MANY_ATTEMPTS",
      "محاولات دخول خاطئة كثيرة. انتظر " + std::to_string(kLockout.count()) + " دقيقة ثم حاول من جديد");
}

void recordFailure(store::Database& db, const std::string& phone) {
  store::transaction(db, [&](store::Connection& c) {
    const auto now = Clock::now();
    const std::string windowStart = util::isoTime(now - kFailureWindow);
    auto row = c.query("SELECT failures, first_failure_at FROM login_failures WHERE phone = ?1", {phone});
    std::int64_t failures = 1;
    std::string first = util::isoTime(now);
    if (!row.empty() && row.one().text(1) > windowStart) {
      failures = row.one().integer(0) + 1;
      first = row.one().text(1);
    }
    store::Value lockedUntil = nullptr;
    if (failures >= kMaxFailures) lockedUntil = util::isoTime(now + kLockout);
    c.query(
        "INSERT INTO login_failures (phone, failures, first_failure_at, locked_until) VALUES (?1, ?2, ?3, "
        "?4) "
        "ON CONFLICT (phone) DO UPDATE SET failures = ?2, first_failure_at = ?3, locked_until = ?4",
        {phone, failures, first, lockedUntil});
  });
}

// A new refresh token for the device; only its hash is stored.
std::string issueRefresh(store::Connection& c, const std::string& tenantId, const std::string& userId,
                         const std::string& deviceId) {
  std::string token = util::randomToken(32);
  const auto now = Clock::now();
  c.query(
      "INSERT INTO refresh_tokens (token_hash, tenant_id, user_id, device_id, expires_at, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      {util::sha256Hex(token), tenantId, userId, deviceId, util::isoTime(now + kRefreshLifetime),
       util::isoTime(now)});
  return token;
}

json tokenPair(Services& s, const json& me, const std::string& deviceId, std::string refresh) {
  AccessClaims claims{me["id"], me["tenantId"], deviceId, me["permissions"]};
  return {{"accessToken", s.tokens.issue(claims)},
          {"refreshToken", std::move(refresh)},
          {"expiresIn", AccessTokens::kLifetime.count()}};
}

// Verifying against a fixed hash when the phone is unknown keeps both answers equally slow.
const std::string& decoyHash(PasswordHasher& hasher) {
  static const std::string hash = hasher.hash(util::randomToken(16));
  return hash;
}

http::Response login(Services& s, Context& ctx) {
  const json body = validated(domain::auth::validate_login_input(ctx.body()));
  const std::string phone = str(body, "phone");
  const std::string password = str(body, "password");
  checkThrottle(s.db, phone);

  auto found = store::read(s.db, [&](store::Connection& c) {
    return c.query("SELECT id, tenant_id, password_hash, is_active FROM users WHERE phone = ?1", {phone});
  });
  const bool known = !found.empty();
  const bool match =
      s.passwords.verify(known ? found.one().text(2) : decoyHash(s.passwords), password) && known;
  if (!match) {
    recordFailure(s.db, phone);
    throw invalidCredentials();
  }
  const auto& user = found.one();
  if (!user.flag(3)) throw suspended();
  const std::string userId = user.text(0), tenantId = user.text(1);
  const std::string deviceKey = str(body, "deviceId"), deviceName = str(body, "deviceName");

  json reply = store::transaction(s.db, [&](store::Connection& c) {
    const std::string now = util::nowIso();
    c.query("DELETE FROM login_failures WHERE phone = ?1", {phone});
    auto device = c.query("SELECT id, revoked_at FROM devices WHERE user_id = ?1 AND device_key = ?2",
                          {userId, deviceKey});
    std::string deviceId;
    if (device.empty()) {
      deviceId = util::newUuid();
      c.query(
          "INSERT INTO devices (id, tenant_id, user_id, device_key, name, activated_at, last_seen_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
          {deviceId, tenantId, userId, deviceKey, deviceName, now});
      audit(c, {userId, tenantId, deviceId, {}}, "devices", deviceId, "create", nullptr,
            {{"name", deviceName}, {"userId", userId}});
    } else {
      if (!device.one().isNull(1)) throw deviceRevoked();
      deviceId = device.one().text(0);
      c.query("UPDATE devices SET name = ?2, last_seen_at = ?3 WHERE id = ?1", {deviceId, deviceName, now});
      // One session per device: an earlier sign-in on it ends here.
      c.query("DELETE FROM refresh_tokens WHERE device_id = ?1", {deviceId});
    }
    json me = *loadMe(c, userId);
    json pair = tokenPair(s, me, deviceId, issueRefresh(c, tenantId, userId, deviceId));
    pair["user"] = std::move(me);
    return pair;
  });
  return jsonResponse(200, reply);
}

http::Response refresh(Services& s, Context& ctx) {
  const json body = validated(domain::auth::validate_refresh_input(ctx.body()));
  const std::string hash = util::sha256Hex(str(body, "refreshToken"));
  json reply = store::transaction(s.db, [&](store::Connection& c) {
    auto found = c.query(
        "SELECT rt.user_id, rt.tenant_id, rt.device_id, rt.expires_at, u.is_active, d.revoked_at "
        "FROM refresh_tokens rt JOIN users u ON u.id = rt.user_id JOIN devices d ON d.id = rt.device_id "
        "WHERE rt.token_hash = ?1",
        {hash});
    if (found.empty()) throw invalidRefresh();
    const auto& row = found.one();
    const std::string now = util::nowIso();
    if (row.text(3) <= now || !row.flag(4) || !row.isNull(5)) throw invalidRefresh();
    // Rotation: the presented token dies here; of two concurrent uses only one deletes it.
    if (c.query("DELETE FROM refresh_tokens WHERE token_hash = ?1", {hash}).affected != 1)
      throw invalidRefresh();
    const std::string userId = row.text(0), tenantId = row.text(1), deviceId = row.text(2);
    c.query("UPDATE devices SET last_seen_at = ?2 WHERE id = ?1", {deviceId, now});
    c.query("DELETE FROM refresh_tokens WHERE device_id = ?1 AND expires_at <= ?2", {deviceId, now});
    return tokenPair(s, *loadMe(c, userId), deviceId, issueRefresh(c, tenantId, userId, deviceId));
  });
  return jsonResponse(200, reply);
}

http::Response logout(Services& s, Context& ctx) {
  const json body = validated(domain::auth::validate_refresh_input(ctx.body()));
  store::transaction(s.db, [&](store::Connection& c) {
    c.query("DELETE FROM refresh_tokens WHERE token_hash = ?1", {util::sha256Hex(str(body, "refreshToken"))});
  });
  return noContent();
}

http::Response me(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  auto reply = store::read(s.db, [&](store::Connection& c) -> std::optional<json> {
    auto state = c.query(
        "SELECT u.is_active, d.revoked_at FROM users u LEFT JOIN devices d ON d.id = ?2 WHERE u.id = ?1 AND "
        "u.tenant_id = ?3",
        {who.userId, who.deviceId, who.tenantId});
    if (state.empty() || !state.one().flag(0) || !state.one().isNull(1)) return std::nullopt;
    return loadMe(c, who.userId);
  });
  if (!reply) throw unauthorized();
  return jsonResponse(200, *reply);
}

http::Response changePassword(Services& s, Context& ctx) {
  const auto& who = ctx.principal();
  const json body = validated(domain::auth::validate_change_password_input(ctx.body()));
  auto found = store::read(s.db, [&](store::Connection& c) {
    return c.query("SELECT password_hash FROM users WHERE id = ?1 AND tenant_id = ?2",
                   {who.userId, who.tenantId});
  });
  if (found.empty()) throw unauthorized();
  if (!s.passwords.verify(found.one().text(0), str(body, "currentPassword")))
    throw ApiError(400, std::string{domain::auth::kWrongPassword}, "كلمة السر الحالية غير صحيحة",
                   {{"currentPassword", "كلمة السر الحالية غير صحيحة"}});
  const std::string hash = s.passwords.hash(str(body, "newPassword"));
  store::transaction(s.db, [&](store::Connection& c) {
    c.query("UPDATE users SET password_hash = ?2, must_change_password = 0 WHERE id = ?1",
            {who.userId, hash});
    // Every other device signs in again with the new password.
    c.query("DELETE FROM refresh_tokens WHERE user_id = ?1 AND device_id <> ?2", {who.userId, who.deviceId});
    audit(c, who, "users", who.userId, "update", nullptr, {{"passwordChanged", true}});
  });
  return noContent();
}

}  // namespace

namespace routes {

void auth(Router& router, Services& s) {
  router.add("POST", "/auth/login", Access::anyone(), [&s](Context& c) { return login(s, c); });
  router.add("POST", "/auth/refresh", Access::anyone(), [&s](Context& c) { return refresh(s, c); });
  router.add("POST", "/auth/logout", Access::anyone(), [&s](Context& c) { return logout(s, c); });
  router.add("GET", "/auth/me", Access::signedIn(), [&s](Context& c) { return me(s, c); });
  router.add("POST", "/auth/password", Access::signedIn(), [&s](Context& c) { return changePassword(s, c); });
}

}  // namespace routes
}  // namespace tarvo::app
