#pragma once
// Limits on sign-in attempts, counted per client address, per phone from one address (guessing), and per
// phone from every address (guessing spread over many addresses; a device the user already signed in with is
// exempt, so strangers cannot lock the owner out). An attempt is counted before its password check, so
// parallel guesses cannot overtake the count; a successful sign-in takes its attempt back.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace tarvo::app {

using ThrottleClock = std::chrono::system_clock;

struct ThrottleRule {
  std::int64_t limit;  // attempts admitted in one window
  std::chrono::minutes window;
  std::chrono::minutes lockout;  // refusal after the limit is passed
};

struct AttemptCounter {
  std::int64_t attempts = 0;
  ThrottleClock::time_point windowStart;
  std::optional<ThrottleClock::time_point> lockedUntil;
};

struct Admission {
  AttemptCounter next;
  bool admitted;
};

// The counter after one more attempt (admitted) or after a refusal (locked, not counted).
Admission admitAttempt(const std::optional<AttemptCounter>& current, const ThrottleRule& rule,
                       ThrottleClock::time_point now);

// The part of a client address that one client controls: an IPv4 address, or the /64 prefix of IPv6.
std::string addressKey(const std::string& address);

struct LoginAttempt {
  std::string phone;
  std::string address;
  bool knownDevice = false;  // the user has signed in from this installation and it is not revoked
};

// Throws the 429 envelope when a limit of the attempt is locked; a read only, so floods write nothing.
void refuseLockedAttempt(store::Database& db, const LoginAttempt& attempt,
                         ThrottleClock::time_point now = ThrottleClock::now());
// Counts the attempt in its own transaction, or throws the 429 envelope without counting it.
void countLoginAttempt(store::Database& db, const LoginAttempt& attempt,
                       ThrottleClock::time_point now = ThrottleClock::now());
// In the sign-in's transaction: the attempt succeeded.
void forgiveLoginAttempt(store::Connection& conn, const LoginAttempt& attempt);

}  // namespace tarvo::app
