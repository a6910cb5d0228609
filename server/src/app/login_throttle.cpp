/*
 * Limits sign-in attempts with counters kept in the login_attempts table, one row per hashed key.
 * An attempt is turned into two or three keys, a pure function decides for one counter at a time,
 * and the functions that take a database or connection load and store the results. The expected
 * order is an early refusal of locked keys, then counting, and forgiving once the sign-in has
 * succeeded. Times are stored as milliseconds since the epoch.
 */
#include "app/login_throttle.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/api_error.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

using std::chrono::minutes;

constexpr ThrottleRule kPerAddress{20, minutes{15}, minutes{15}};
constexpr ThrottleRule kPerPhoneFromAddress{5, minutes{15}, minutes{15}};
constexpr ThrottleRule kPerPhone{20, minutes{15}, minutes{15}};

struct Key {
  std::string stored;  // hashed: the table keeps neither phone numbers nor addresses
  ThrottleRule rule;
  // A success clears the owner's earlier mistakes from this address; elsewhere it takes back its own attempt.
  bool clearedBySuccess;
};

// Counting and forgiving both build their keys here, so the attempt must carry the same phone,
// address and `knownDevice` in both calls. If `knownDevice` changed in between, the per-phone row
// would be taken back without having been counted, or the reverse.
std::vector<Key> keysOf(const LoginAttempt& attempt) {
  const std::string address = addressKey(attempt.address);
  // The words inside the hashed text give each kind of key its own row, so a phone's overall count
  // does not mix with its count from one address.
  std::vector<Key> keys{
      {util::sha256Hex("address " + address), kPerAddress, false},
      {util::sha256Hex("phone " + attempt.phone + " from " + address), kPerPhoneFromAddress, true}};
  if (!attempt.knownDevice) keys.push_back({util::sha256Hex("phone " + attempt.phone), kPerPhone, false});
  // One order everywhere, so that two attempts never wait for each other's rows.
  std::ranges::sort(keys, {}, &Key::stored);
  return keys;
}

std::int64_t millis(ThrottleClock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

ThrottleClock::time_point fromMillis(std::int64_t ms) {
  return ThrottleClock::time_point{std::chrono::milliseconds{ms}};
}

AttemptCounter counterOf(const store::Row& row) {
  AttemptCounter c{row.integer(0), fromMillis(row.integer(1)), std::nullopt};
  if (!row.isNull(2)) c.lockedUntil = fromMillis(row.integer(2));
  return c;
}

// States the full lockout, not the time left. One number serves every key because the three rules
// share the same 15 minutes.
ApiError tooManyAttempts() {
  return {429, "TOO_MANY_ATTEMPTS",
          "محاولات دخول خاطئة كثيرة. انتظر " + std::to_string(kPerPhoneFromAddress.lockout.count()) +
              " دقيقة ثم حاول من جديد"};
}

// Rows whose window and lock are over are of no further use. The statement runs alone and, on PostgreSQL,
// passes over rows that a sign-in holds, so it never waits in a cycle with one.
void pruneExpired(store::Database& db, ThrottleClock::time_point now) {
  const bool postgres = db.dialect() == store::Dialect::postgres;
  store::read(db, [&](store::Connection& c) {
    c.query(postgres ? "DELETE FROM login_attempts WHERE throttle_key IN (SELECT throttle_key FROM "
                       "login_attempts WHERE expires_at <= ?1 FOR UPDATE SKIP LOCKED)"
                     : "DELETE FROM login_attempts WHERE expires_at <= ?1",
            {millis(now)});
  });
}

void save(store::Connection& c, const Key& key, const AttemptCounter& counter) {
  // The row has to outlive both window and lock, or pruning would lift a lock early: a window from
  // 10:00 and a lock until 10:25 expire at 10:25, not 10:15.
  auto expires = counter.windowStart + key.rule.window;
  if (counter.lockedUntil) expires = std::max(expires, *counter.lockedUntil);
  store::Value lockedUntil = nullptr;
  if (counter.lockedUntil) lockedUntil = millis(*counter.lockedUntil);
  c.query(
      "UPDATE login_attempts SET attempts = ?2, window_start = ?3, locked_until = ?4, expires_at = ?5 "
      "WHERE throttle_key = ?1",
      {key.stored, counter.attempts, millis(counter.windowStart), lockedUntil, millis(expires)});
}

}  // namespace

// With a limit of 5, the first five attempts raise the count to 5; the sixth finds 5 and sets the
// lock without raising it. A missing counter starts at zero with its window at `now`.
Admission admitAttempt(const std::optional<AttemptCounter>& current, const ThrottleRule& rule,
                       ThrottleClock::time_point now) {
  AttemptCounter c = current.value_or(AttemptCounter{0, now, std::nullopt});
  if (c.lockedUntil && *c.lockedUntil > now) return {c, false};
  // An ended lock also starts a fresh count; otherwise a rule whose window outlasts its lockout
  // would still be at its limit and lock again at once.
  if (c.lockedUntil || c.windowStart + rule.window <= now) c = {0, now, std::nullopt};
  if (c.attempts >= rule.limit) {
    c.lockedUntil = now + rule.lockout;
    return {c, false};
  }
  ++c.attempts;
  return {c, true};
}

std::string addressKey(const std::string& address) {
  std::array<unsigned char, 16> v6{};
  if (address.find(':') == std::string::npos || ::inet_pton(AF_INET6, address.c_str(), v6.data()) != 1)
    return address;
  constexpr std::array<unsigned char, 12> kMappedV4{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::equal(kMappedV4.begin(), kMappedV4.end(), v6.begin()))
    return std::to_string(v6[12]) + "." + std::to_string(v6[13]) + "." + std::to_string(v6[14]) + "." +
           std::to_string(v6[15]);
  std::string prefix;
  for (std::size_t i = 0; i < 8; i += 2) {
    // Four hex digits, the colon and the terminator fill the six bytes exactly.
    char group[6];
    std::snprintf(group, sizeof group, "%x:", (v6[i] << 8) | v6[i + 1]);
    prefix += group;
  }
  return prefix + ":/64";
}

void refuseLockedAttempt(store::Database& db, const LoginAttempt& attempt, ThrottleClock::time_point now) {
  const bool locked = store::read(db, [&](store::Connection& c) {
    return std::ranges::any_of(keysOf(attempt), [&](const Key& key) {
      auto row = c.query("SELECT locked_until FROM login_attempts WHERE throttle_key = ?1", {key.stored});
      return !row.empty() && !row.one().isNull(0) && row.one().integer(0) > millis(now);
    });
  });
  if (locked) throw tooManyAttempts();
}

void countLoginAttempt(store::Database& db, const LoginAttempt& attempt, ThrottleClock::time_point now) {
  const auto keys = keysOf(attempt);
  pruneExpired(db, now);
  const bool admitted = store::transaction(db, [&](store::Connection& c) {
    std::vector<Admission> steps;
    for (const auto& key : keys) {
      // Creates the row or takes the existing one; either way it stays locked until the transaction ends.
      auto row = c.query(
                      "INSERT INTO login_attempts (throttle_key, attempts, window_start, expires_at) "
                      "VALUES (?1, 0, ?2, ?2) ON CONFLICT (throttle_key) DO UPDATE SET attempts = "
                      "login_attempts.attempts RETURNING attempts, window_start, locked_until",
                      {key.stored, millis(now)})
                     .one();
      steps.push_back(admitAttempt(counterOf(row), key.rule, now));
    }
    // One refusing key refuses the whole attempt. Then only the refusing keys are saved, with
    // their locks, and the others keep their old counts. A row just created for such a key already
    // counts as expired, so a later prune can remove it.
    const bool all = std::ranges::all_of(steps, &Admission::admitted);
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (all || !steps[i].admitted) save(c, keys[i], steps[i].next);
    return all;
  });
  // Thrown after the transaction has returned, so the locks written in it are kept.
  if (!admitted) throw tooManyAttempts();
}

// The guard on `attempts` keeps a count from going below zero, and a row pruned in the meantime is
// simply not matched.
void forgiveLoginAttempt(store::Connection& conn, const LoginAttempt& attempt) {
  for (const auto& key : keysOf(attempt))
    conn.query(
        key.clearedBySuccess
            ? "DELETE FROM login_attempts WHERE throttle_key = ?1"
            : "UPDATE login_attempts SET attempts = attempts - 1 WHERE throttle_key = ?1 AND attempts > 0",
        {key.stored});
}

}  // namespace tarvo::app
