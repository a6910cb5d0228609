// Reading rows one at a time gives what a whole read gives, and a reader that stops early leaves the
// connection usable; a whole-office read keeps to one moment.
#include <stdexcept>
#include <string>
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

// A whole-office read sees the records as they stood at its first statement, refuses to write, and leaves its
// connection usable for the next read even when it fails.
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
