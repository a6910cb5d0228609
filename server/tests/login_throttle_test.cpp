// The sign-in throttle's rules and store, and the hashing pool that keeps floods off the request workers.
#include <atomic>
#include <barrier>
#include <thread>

#include "app/api_error.hpp"
#include "app/login_throttle.hpp"
#include "support.hpp"

namespace tarvo::test {
namespace {

using app::AttemptCounter;
using app::ThrottleClock;
using std::chrono::minutes;

// Each row is one call of admitAttempt under a limit of 3 attempts, a 15-minute window and a
// 10-minute lock. The attempt refused at minute 1 is locked until minute 11, and the refusal
// leaves the count at 3. Both ends are exclusive: at exactly minute 11 the lock is over, and at
// exactly minute 15 the window is, so either way the count starts again at 1.
TEST(LoginThrottleRules, AdmitCountsLocksAndForgetsInTime) {
  const app::ThrottleRule rule{3, minutes{15}, minutes{10}};
  const auto t0 = ThrottleClock::time_point{} + std::chrono::hours(1000);
  struct Case {
    const char* name;
    std::optional<AttemptCounter> current;
    ThrottleClock::time_point now;
    bool admitted;
    std::int64_t attempts;
    std::optional<ThrottleClock::time_point> lockedUntil;
  };
  const Case cases[] = {
      {"first attempt", std::nullopt, t0, true, 1, std::nullopt},
      {"under the limit", AttemptCounter{2, t0, std::nullopt}, t0 + minutes{1}, true, 3, std::nullopt},
      {"over the limit locks", AttemptCounter{3, t0, std::nullopt}, t0 + minutes{1}, false, 3,
       t0 + minutes{11}},
      {"locked stays locked", AttemptCounter{3, t0, t0 + minutes{11}}, t0 + minutes{5}, false, 3,
       t0 + minutes{11}},
      {"lock over: a fresh window", AttemptCounter{3, t0, t0 + minutes{11}}, t0 + minutes{11}, true, 1,
       std::nullopt},
      {"window over: a fresh count", AttemptCounter{3, t0, std::nullopt}, t0 + minutes{15}, true, 1,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto step = app::admitAttempt(c.current, rule, c.now);
    EXPECT_EQ(step.admitted, c.admitted);
    EXPECT_EQ(step.next.attempts, c.attempts);
    EXPECT_EQ(step.next.lockedUntil, c.lockedUntil);
  }
}

TEST(LoginThrottleRules, OneClientIsOneAddressOrOneIpv6Network) {
  EXPECT_EQ(app::addressKey("192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(app::addressKey("::ffff:192.0.2.7"), "192.0.2.7");
  // Both share the first four groups, 2001:db8:1:2, so hosts within that network count as one
  // client; the next line differs in the fourth group and must give another key.
  EXPECT_EQ(app::addressKey("2001:db8:1:2:aaaa::1"), app::addressKey("2001:db8:1:2:bbbb::9"));
  EXPECT_NE(app::addressKey("2001:db8:1:2::1"), app::addressKey("2001:db8:1:3::1"));
  EXPECT_EQ(app::addressKey(""), "");
}

TEST_F(ServerTest, ParallelAttemptsOnOnePhoneAreCountedOneByOne) {
  constexpr int kThreads = 40;
  std::atomic<int> admitted{0}, refused{0};
  // Holds the threads until all 40 have started, so that their attempts really overlap; started
  // one after another, they could pass even if counting lost updates.
  std::barrier start{kThreads};
  std::vector<std::jthread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      try {
        app::countLoginAttempt(server.db(), {"0912345678", "198.51.100.4"});
        ++admitted;
      } catch (const app::ApiError& e) {
        EXPECT_EQ(e.code, "TOO_MANY_ATTEMPTS");
        ++refused;
      }
    });
  // Destroying a jthread joins it, so both counters are final before they are read.
  threads.clear();
  EXPECT_EQ(admitted, 5);
  EXPECT_EQ(refused, kThreads - 5);
}

TEST_F(ServerTest, ThrottleRowsHoldNoPhonesAndExpire) {
  const auto now = ThrottleClock::now();
  for (int i = 0; i < 8; ++i) {
    char phone[16];
    std::snprintf(phone, sizeof phone, "09777000%02d", i);
    app::countLoginAttempt(server.db(), {phone, "203.0.113." + std::to_string(i)}, now);
  }
  auto keys = store::read(
      server.db(), [](store::Connection& c) { return c.query("SELECT throttle_key FROM login_attempts"); });
  // Each attempt leaves three rows, and the eight phones and addresses all differ, so no row is
  // shared: 8 * 3 = 24.
  EXPECT_EQ(keys.rows.size(), 8u * 3);
  for (const auto& row : keys.rows) {
    EXPECT_EQ(row.text(0).find("0977700"), std::string::npos);
    EXPECT_EQ(row.text(0).find("203.0.113"), std::string::npos);
  }
  // Once their window is over, the next attempt clears them away.
  app::countLoginAttempt(server.db(), {"0977799999", "203.0.113.99"}, now + minutes{16});
  // Only the rows of the late attempt are left; without the clearing there would be 24 + 3 = 27.
  EXPECT_EQ(store::read(server.db(),
                        [](store::Connection& c) {
                          return c.query("SELECT COUNT(*) FROM login_attempts").one().integer(0);
                        }),
            3);
}

TEST(HashingPool, RefusesAtOnceWhenFullAndRunsOffTheCallersThread) {
  // The pool has room for two reservations at a time, so the third is refused with an error
  // instead of waiting.
  app::PasswordHasher hasher{app::PasswordHasher::Strength::minimal, {1, 2}};
  auto first = hasher.reserve();
  auto second = hasher.reserve();
  try {
    hasher.reserve();
    ADD_FAILURE() << "a third place was given";
  } catch (const app::ApiError& e) {
    EXPECT_EQ(e.status, 429);
    EXPECT_EQ(e.code, "SERVER_BUSY");
  }
  const std::string hash = first.hash("a-password");
  EXPECT_TRUE(second.verify(hash, "a-password"));
  EXPECT_FALSE(second.verify(hash, "another-one"));
  // With no stored hash to compare against, the answer is a plain false, not an exception.
  EXPECT_FALSE(second.verify(std::nullopt, "a-password"));
  { auto gone = std::move(first); }
  // The moved-to reservation ended with its block and gave its place back, while second still
  // holds the other.
  EXPECT_NO_THROW(hasher.reserve());

  std::thread::id worker;
  app::WorkPool pool{1, 1};
  auto ticket = pool.tryEnter();
  ASSERT_TRUE(ticket);
  ticket->run([&] { worker = std::this_thread::get_id(); });
  EXPECT_NE(worker, std::this_thread::get_id());
  // An exception thrown by the job on the worker comes back out of run on the caller's thread.
  EXPECT_THROW(ticket->run([] { throw std::runtime_error("job failed"); }), std::runtime_error);
}

}  // namespace
}  // namespace tarvo::test
