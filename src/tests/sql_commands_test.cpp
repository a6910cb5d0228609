/*
 * Runs SQL through db_select and db_execute against a real database file and compares the outcome
 * as text. The fixture opens a new keyed database in its own temporary directory for each test,
 * and its two helpers parse the parameters from JSON and fold success and failure into one string,
 * so that a table of cases can hold either. The tests cover how rows and parameters convert, how
 * changes are counted, and what must hold across commands on one connection: transactions, reused
 * statements, closing and the poisoned lock.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "main/sql_commands.hpp"
#include "tests/test_support.hpp"

namespace tarvo {
namespace {
using nlohmann::json;

class SqlCommandsTest : public ::testing::Test {
 protected:
  SqlCommandsTest() : db_(open_and_key(temp_.path() / "t.db", std::string(64, 'c'))) {}

  // The rows as compact JSON text (member order visible), or "error: " and the error text.
  std::string select(const std::string& sql, const std::string& params = "[]") {
    // The parameters must be valid JSON text, since json::parse throws on anything else and the
    // test would fail there instead of yielding an "error: " string.
    auto rows = db_select(db_, sql, json::parse(params));
    return rows.ok() ? rows.value() : "error: " + rows.error();
  }
  std::string execute(const std::string& sql, const std::string& params = "[]") {
    auto changed = db_execute(db_, sql, json::parse(params));
    return changed.ok() ? R"({"rowsAffected":)" + std::to_string(changed.value()) + "}"
                        : "error: " + changed.error();
  }

  // The directory is declared before the database so that it exists when the file is opened, and
  // so that the connection is closed before the directory is removed.
  testing::TempDir temp_;
  DbState db_;
};

// Each row becomes an object with its keys in byte order, so "B" and "_" come before "a", and "é"
// after "z". Of two columns with one name the later value stays. Infinities turn into null, and a
// blob into an array of byte values. Just the first statement runs: the text after it is not even
// checked for syntax. SQL without a statement gives an empty array.
TEST_F(SqlCommandsTest, RowsFollowTheRowTable) {
  struct Case {
    const char* sql;
    const char* rows;
  } cases[] = {
      {"SELECT 1 AS b, 2 AS a", R"([{"a":2,"b":1}])"},
      {"SELECT 1 AS x, 2 AS x", R"([{"x":2}])"},
      {"SELECT 1 AS a, 2 AS B, 3 AS _, 4 AS \"é\", 5 AS z", R"([{"B":2,"_":3,"a":1,"z":5,"é":4}])"},
      {"SELECT 9e999 AS inf, -9e999 AS ninf, 1.5 AS r", R"([{"inf":null,"ninf":null,"r":1.5}])"},
      {"SELECT x'00ff7f' AS b, x'' AS e", R"([{"b":[0,255,127],"e":[]}])"},
      {"SELECT 9223372036854775807 AS hi, -9223372036854775808 AS lo",
       R"([{"hi":9223372036854775807,"lo":-9223372036854775808}])"},
      {"SELECT NULL AS n, 'نص' AS t, 0.1 AS r", R"([{"n":null,"r":0.1,"t":"نص"}])"},
      {"SELECT 1 AS v UNION ALL SELECT 2 UNION ALL SELECT 3", R"([{"v":1},{"v":2},{"v":3}])"},
      {"SELECT 1 AS one; SELECT 2 AS two; this is not even sql", R"([{"one":1}])"},
      {"SELECT 1 AS v WHERE 0", "[]"},
      {"", "[]"},
      {"  -- only a comment", "[]"},
      {"SELEC 1", R"(error: near "SELEC": syntax error)"},
      {"SELECT * FROM missing", "error: no such table: missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(select(c.sql), c.rows);
  }
}

// JSON integers stay integers as far as 64 signed bits reach. One step beyond, 9223372036854775808
// is bound as a real, and -9223372036854775809 rounds to the nearest double, -2^63. A fraction or
// exponent makes a real even for a whole value, so 1e2 is stored as 100.0. Booleans become 1 and
// 0; objects and arrays become compact JSON text with sorted keys.
TEST_F(SqlCommandsTest, ParamsFollowTheBindingTable) {
  struct Case {
    const char* param;
    const char* stored;  // typeof and value as the engine sees them
  } cases[] = {
      {"null", R"([{"t":"null","v":null}])"},
      {"true", R"([{"t":"integer","v":1}])"},
      {"false", R"([{"t":"integer","v":0}])"},
      {"1", R"([{"t":"integer","v":1}])"},
      {"-0", R"([{"t":"integer","v":0}])"},
      {"9223372036854775807", R"([{"t":"integer","v":9223372036854775807}])"},
      {"-9223372036854775808", R"([{"t":"integer","v":-9223372036854775808}])"},
      {"9223372036854775808", R"([{"t":"real","v":9223372036854775808.0}])"},
      {"-9223372036854775809", R"([{"t":"real","v":-9223372036854775808.0}])"},
      {"1.0", R"([{"t":"real","v":1.0}])"},
      {"1e2", R"([{"t":"real","v":100.0}])"},
      {"2.5", R"([{"t":"real","v":2.5}])"},
      {R"("a")", R"([{"t":"text","v":"a"}])"},
      {R"("")", R"([{"t":"text","v":""}])"},
      {R"({"k": 1, "a": [true, null]})", R"([{"t":"text","v":"{\"a\":[true,null],\"k\":1}"}])"},
      {"[1, 2]", R"([{"t":"text","v":"[1,2]"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param);
    // Both columns name ?1, so one value serves for the type and for the value itself. The
    // parameter text is wrapped into a list: 1e2 is passed as [1e2].
    EXPECT_EQ(select("SELECT typeof(?1) AS t, ?1 AS v", std::string("[") + c.param + "]"), c.stored);
  }
}

TEST_F(SqlCommandsTest, ExecuteBindsEachKindOfParam) {
  ASSERT_EQ(execute("CREATE TABLE t (a, b, c, d, e)"), R"({"rowsAffected":0})");
  EXPECT_EQ(execute("INSERT INTO t VALUES (?, ?, ?, ?, ?)", R"([1, true, null, "a", {"k": 1}])"),
            R"({"rowsAffected":1})");
  // The typeof columns show how each value was stored, which the JSON alone would not: true and 1
  // both read back as the integer 1.
  EXPECT_EQ(
      select("SELECT typeof(a) ta, a, typeof(b) tb, b, c, typeof(d) td, d, typeof(e) te, e FROM t"),
      R"([{"a":1,"b":1,"c":null,"d":"a","e":"{\"k\":1}","ta":"integer","tb":"integer","td":"text","te":"text"}])");
}

// The number needed is the highest parameter index, not how many are named: ?1 and ?3 need 3. For
// empty SQL the expected text says "Got 1" although two values are passed, so a change to how the
// values are counted shows up here.
TEST_F(SqlCommandsTest, ParameterCountMustMatch) {
  struct Case {
    const char* sql;
    const char* params;
    const char* error;
  } cases[] = {
      {"SELECT ?1, ?3", "[1, 2]", "Got 2, needed 3"},
      {"SELECT ?", "[1, 2, 3, 4, 5]", "Got 2, needed 1"},
      {"SELECT 1", "[1]", "Got 1, needed 0"},
      {"SELECT ?, ?", "[]", "Got 0, needed 2"},
      {"", "[7, 8]", "Got 1, needed 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string expected = std::string("error: Wrong number of parameters passed to query. ") + c.error;
    EXPECT_EQ(select(c.sql, c.params), expected);
    // Execute with an empty list runs its text as a batch, as the tests below show, so the case
    // without parameters is checked through select alone.
    if (std::string(c.params) != "[]") {
      EXPECT_EQ(execute(c.sql, c.params), expected);
    }
  }
}

TEST_F(SqlCommandsTest, BatchCountsTriggerRowsWhileAStatementCountsOnlyItsOwn) {
  ASSERT_EQ(execute("CREATE TABLE t (a); CREATE TABLE log (a);"
                    "CREATE TRIGGER t_ai AFTER INSERT ON t BEGIN INSERT INTO log VALUES (new.a); END;"),
            R"({"rowsAffected":0})");
  // Two inserts, each firing the trigger once, make 2 + 2 = 4 changed rows in a batch.
  EXPECT_EQ(execute("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);"), R"({"rowsAffected":4})");
  // With a parameter just the first statement runs, and the trigger's row is not counted. The
  // value 99 never arrives, so the table holds three rows with 3 on top, while the log's three
  // rows prove that the trigger did fire.
  EXPECT_EQ(execute("INSERT INTO t VALUES (?); INSERT INTO t VALUES (99);", "[3]"), R"({"rowsAffected":1})");
  EXPECT_EQ(select("SELECT count(*) AS n, max(a) AS top FROM t"), R"([{"n":3,"top":3}])");
  EXPECT_EQ(select("SELECT count(*) AS n FROM log"), R"([{"n":3}])");
  EXPECT_EQ(execute("UPDATE t SET a = a WHERE a > ?", "[0]"), R"({"rowsAffected":3})");
  EXPECT_EQ(execute("CREATE TABLE copy AS SELECT ? AS a", "[1]"), R"({"rowsAffected":0})");
}

TEST_F(SqlCommandsTest, ExecuteEdgeCases) {
  ASSERT_EQ(execute("CREATE TABLE t (a UNIQUE)"), R"({"rowsAffected":0})");
  EXPECT_EQ(execute(""), R"({"rowsAffected":0})");
  // The error comes after the row has gone in: value 1 is still there in the final check. Without
  // parameters, the next call accepts RETURNING and drops its rows.
  EXPECT_EQ(execute("INSERT INTO t VALUES (?) RETURNING a", "[1]"),
            "error: Execute returned results - did you mean to call query?");
  EXPECT_EQ(execute("INSERT INTO t VALUES (2) RETURNING a"), R"({"rowsAffected":1})");
  EXPECT_EQ(select("INSERT INTO t VALUES (?) RETURNING a * 10 AS x", "[3]"), R"([{"x":30}])");
  EXPECT_EQ(execute("INSERT INTO t VALUES (?)", "[3]"), "error: UNIQUE constraint failed: t.a");
  // A failing batch keeps what ran before the failing statement.
  EXPECT_EQ(execute("INSERT INTO t VALUES (4); INSERT INTO nope VALUES (1); INSERT INTO t VALUES (5);"),
            "error: no such table: nope");
  // 1 came from the call that reported an error, 2 from the batch, 3 from the select, and 4 from
  // the batch that failed later. 5 stood behind the failing statement and never ran.
  EXPECT_EQ(select("SELECT group_concat(a) AS a FROM t"), R"([{"a":"1,2,3,4"}])");
}

// BEGIN, the inserts and COMMIT or ROLLBACK are separate commands, so this holds just as long as
// they all reach the same connection. The second transaction mixes a call with parameters and one
// without, and both rows must be committed together.
TEST_F(SqlCommandsTest, TransactionsSpanCommands) {
  ASSERT_EQ(execute("CREATE TABLE t (a)"), R"({"rowsAffected":0})");
  EXPECT_EQ(execute("BEGIN"), R"({"rowsAffected":0})");
  EXPECT_EQ(execute("INSERT INTO t VALUES (?)", "[1]"), R"({"rowsAffected":1})");
  EXPECT_EQ(execute("ROLLBACK"), R"({"rowsAffected":0})");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":0}])");
  EXPECT_EQ(execute("BEGIN"), R"({"rowsAffected":0})");
  EXPECT_EQ(execute("INSERT INTO t VALUES (?)", "[1]"), R"({"rowsAffected":1})");
  EXPECT_EQ(execute("INSERT INTO t VALUES (2)"), R"({"rowsAffected":1})");
  EXPECT_EQ(execute("COMMIT"), R"({"rowsAffected":0})");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t"), R"([{"n":2}])");
}

// Statements are kept between commands; none of that may show: not a stale column list, not a lock held
// by a statement that stopped half-way, not a connection left open.
TEST_F(SqlCommandsTest, KeptStatementsBehaveAsFreshOnes) {
  ASSERT_EQ(execute("CREATE TABLE t (a)"), R"({"rowsAffected":0})");
  ASSERT_EQ(execute("INSERT INTO t VALUES (?), (?)", "[1, 2]"), R"({"rowsAffected":2})");
  EXPECT_EQ(select("SELECT * FROM t WHERE a = ?", "[1]"), R"([{"a":1}])");
  ASSERT_EQ(execute("ALTER TABLE t ADD COLUMN b DEFAULT 'x'"), R"({"rowsAffected":0})");
  // The SQL text is the same as before the ALTER, so a statement kept from then is used again and
  // has to pick up the new column b.
  EXPECT_EQ(select("SELECT * FROM t WHERE a = ?", "[2]"), R"([{"a":2,"b":"x"}])");

  // Stopped at its first row: the table must not stay locked by it.
  EXPECT_EQ(execute("SELECT a FROM t WHERE a > ?", "[0]"),
            "error: Execute returned results - did you mean to call query?");
  // SQLite refuses to drop a table while a statement is still reading it, so this succeeds once
  // the stopped SELECT has been reset.
  EXPECT_EQ(execute("DROP TABLE t"), R"({"rowsAffected":0})");
  EXPECT_EQ(select("SELECT a FROM t WHERE a > ?", "[0]"), "error: no such table: t");
}

TEST(SqlCommandsClose, ClosingWithKeptStatementsClosesTheFile) {
  testing::TempDir temp;
  const auto path = temp.path() / "t.db";
  {
    DbState db(open_and_key(path, std::string(64, 'c')));
    ASSERT_TRUE(db_execute(db, "CREATE TABLE t (a)", json::array()).ok());
    ASSERT_TRUE(db_execute(db, "INSERT INTO t VALUES (?)", json::array({1})).ok());
    ASSERT_TRUE(db_select(db, "SELECT a FROM t WHERE a = ?", json::array({1})).ok());
    // The log must exist while the connection is open; otherwise its absence after the block would
    // prove nothing.
    ASSERT_TRUE(std::filesystem::exists(path.string() + "-wal"));
  }
  // The last connection to close a database in WAL mode checkpoints it and removes the log.
  EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
  // Reading the row back shows that the checkpoint moved it into the main file before the log went
  // away.
  DbState reopened(open_and_key(path, std::string(64, 'c')));
  EXPECT_EQ(db_select(reopened, "SELECT a FROM t WHERE a = ?", json::array({1})).value(), R"([{"a":1}])");
}

TEST_F(SqlCommandsTest, FailureWhileHoldingTheLockPoisonsIt) {
  // The exception still reaches the caller of use(), but the state stays marked: the commands that
  // follow are refused with a fixed text and do not run their SQL.
  EXPECT_THROW(db_.use<int>([](sqlite3*) -> Result<int> { throw std::runtime_error("boom"); }),
               std::runtime_error);
  EXPECT_EQ(select("SELECT 1"), "error: poisoned lock: another task failed inside");
  EXPECT_EQ(execute("SELECT 1"), "error: poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace tarvo
