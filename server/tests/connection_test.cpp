// Reading rows one at a time gives what a whole read gives, and a reader that stops early leaves the
// connection usable; rows inserted in bulk read back as they were sent; a whole-office read keeps to one
// moment.
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support.hpp"

namespace tarvo::test {
namespace {

TEST(Connection, EachMatchesQueryAndSurvivesAVisitorThatThrows) {
  auto db = store::openDatabase(freshDatabaseUrl(), 2);
  store::transaction(*db, [](store::Connection& c) {
    c.script("CREATE TABLE numbers (n INTEGER NOT NULL, label TEXT)");
    for (int n = 1; n <= 5; ++n)
      c.query(
          "INSERT INTO numbers (n, label) VALUES (?1, ?2)",
          {std::int64_t{n}, n % 2 ? store::Value{"odd number " + std::to_string(n)} : store::Value{nullptr}});
  });
  const std::string sql = "SELECT n, label FROM numbers WHERE n >= ?1 ORDER BY n";
  store::read(*db, [&](store::Connection& c) {
    std::vector<std::string> whole, stepped;
    for (const auto& row : c.query(sql, {std::int64_t{2}}).rows)
      whole.push_back(std::to_string(row.integer(0)) + ":" + row.optText(1).value_or("-"));
    c.each(sql, {std::int64_t{2}}, [&](const store::Row& row) {
      stepped.push_back(std::to_string(row.integer(0)) + ":" + row.optText(1).value_or("-"));
    });
    EXPECT_EQ(stepped, whole);
    EXPECT_EQ(whole, (std::vector<std::string>{"2:-", "3:odd number 3", "4:-", "5:odd number 5"}));

    EXPECT_THROW(c.each(sql, {std::int64_t{1}}, [](const store::Row&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // The same statement runs again from its start.
    EXPECT_EQ(c.query(sql, {std::int64_t{4}}).rows.size(), 2u);
    return 0;
  });
}

TEST(Connection, RowsInsertedInBulkReadBackAsSent) {
  auto db = store::openDatabase(freshDatabaseUrl(), 2);
  // Texts that a list's own syntax could swallow, and more rows than one statement takes.
  const std::vector<store::Value> texts{
      "NULL", "", "a,b", "{x}", "say \"hi\"", "back\\slash", "مورد رقم 1", store::Value{nullptr}, " padded "};
  constexpr std::int64_t kRows = 300;
  store::Params cells;
  for (std::int64_t n = 0; n < kRows; ++n) {
    cells.push_back(n);
    cells.push_back(texts[static_cast<std::size_t>(n) % texts.size()]);
    cells.push_back(n % 7 ? store::Value{0.1 * static_cast<double>(n)} : store::Value{nullptr});
  }
  const store::SqlType types[] = {store::SqlType::integer, store::SqlType::text, store::SqlType::real};
  store::transaction(*db, [&](store::Connection& c) {
    c.script("CREATE TABLE mixed (n BIGINT PRIMARY KEY, label TEXT, amount DOUBLE PRECISION)");
    c.insertRows("mixed (n, label, amount)", types, cells);
    // Sent again, every row meets itself: the tail decides.
    c.insertRows("mixed (n, label, amount)", types, cells,
                 "ON CONFLICT (n) DO UPDATE SET label = excluded.label");
  });
  store::read(*db, [&](store::Connection& c) {
    const auto rows = c.query("SELECT n, label, amount FROM mixed ORDER BY n").rows;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    for (std::int64_t n = 0; n < kRows; ++n) {
      const auto& row = rows[static_cast<std::size_t>(n)];
      EXPECT_EQ(row.integer(0), n);
      const auto& text = texts[static_cast<std::size_t>(n) % texts.size()];
      if (std::holds_alternative<std::nullptr_t>(text))
        EXPECT_TRUE(row.isNull(1)) << n;
      else
        EXPECT_EQ(row.text(1), std::get<std::string>(text)) << n;
      if (n % 7)
        EXPECT_EQ(row.real(2), 0.1 * static_cast<double>(n)) << n;
      else
        EXPECT_TRUE(row.isNull(2)) << n;
    }
  });
}

TEST(Connection, PostgresCountsATableAgainAfterABulkWrite) {
  if (!onPostgres()) GTEST_SKIP() << "PostgreSQL's planner statistics";
  auto db = store::openDatabase(freshDatabaseUrl(), 2);
  store::Params cells;
  for (std::int64_t n = 0; n < 2000; ++n) cells.push_back(n);
  const store::SqlType types[] = {store::SqlType::integer};
  store::transaction(*db, [&](store::Connection& c) {
    c.script("CREATE TABLE counted (n BIGINT PRIMARY KEY)");
    c.insertRows("counted (n)", types, cells);
  });
  // Counted in the background: wait for it, within a bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  double known = 0;
  while (known < 2000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    known = store::read(*db, [](store::Connection& c) {
      return c.query("SELECT reltuples FROM pg_class WHERE oid = to_regclass('counted')").one().real(0);
    });
  }
  EXPECT_EQ(known, 2000);
}

// A whole-office read sees the records as they stood at its first statement, refuses to write, and leaves
// its connection usable for the next read even when it fails.
TEST(Connection, BulkReadSeesOneMomentAndWritesNothing) {
  auto db = store::openDatabase(freshDatabaseUrl(), 2);
  store::transaction(*db, [](store::Connection& c) {
    c.script("CREATE TABLE numbers (n INTEGER NOT NULL)");
    c.query("INSERT INTO numbers (n) VALUES (1)");
  });
  const auto count = [](store::Connection& c) {
    return c.query("SELECT count(*) FROM numbers").one().integer(0);
  };
  const auto seen = store::bulkRead(*db, [&](store::Connection& c) {
    const auto before = count(c);
    store::transaction(*db, [](store::Connection& w) { w.query("INSERT INTO numbers (n) VALUES (2)"); });
    return std::pair{before, count(c)};
  });
  EXPECT_EQ(seen, std::pair(std::int64_t{1}, std::int64_t{1}));
  EXPECT_THROW(store::bulkRead(
                   *db, [](store::Connection& c) { return c.query("INSERT INTO numbers (n) VALUES (3)"); }),
               store::DbError);
  EXPECT_THROW(store::bulkRead(*db, [](store::Connection&) -> int { throw std::runtime_error("stop"); }),
               std::runtime_error);
  EXPECT_EQ(store::bulkRead(*db, count), 2);
}

}  // namespace
}  // namespace tarvo::test
