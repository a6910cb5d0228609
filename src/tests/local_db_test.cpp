/*
 * Checks how the local database is opened, keyed and recovered. The fixture supplies the folder,
 * credential store, random bytes, clock and diagnostics, so a test can make one of them fail and
 * then look at the answers, the stored key and the files on disk. Opening resolves and creates the
 * folder, gets or stores the key, and only then touches the database file; an unreadable file is
 * moved aside and a fresh one takes its place. Tests that open twice close the first connection by
 * ending its scope.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "db/local_db.hpp"
#include "main/sql_commands.hpp"
#include "tests/test_support.hpp"

namespace tarvo {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kStoreDown = "Cannot autolaunch D-Bus without X11 $DISPLAY";

class LocalDbTest : public ::testing::Test {
 protected:
  // A subfolder that does not exist at first, so opening has to create it.
  fs::path dir() const { return temp_.path() / "app.tarvo.desktop"; }
  fs::path db_path() const { return dir() / kDbFileName; }
  // A store failure and an absent key both come back as nullopt.
  std::optional<std::string> stored_key() {
    auto key = credentials_.store.get(kDbKeyAccount);
    return key.ok() ? key.value() : std::nullopt;
  }

  // The callbacks capture the fixture, so a change to clock_ or random_failure_ takes effect even
  // in an environment already made.
  LocalDbEnv env() {
    return LocalDbEnv{
        [this]() -> Result<fs::path> { return dir(); },
        &credentials_.store,
        [this](std::size_t n) -> Result<std::vector<unsigned char>> {
          if (random_failure_) return fail(*random_failure_);
          std::vector<unsigned char> bytes(n);
          // Repeatable bytes: the first is 37, and the eighth is 296, which wraps to 40. The
          // counter runs on between calls, so a second key differs from the first.
          for (auto& b : bytes) b = static_cast<unsigned char>(++counter_ * 37);
          return bytes;
        },
        [this] { return clock_; },
        &diagnostics_,
    };
  }

  DbState open() { return DbState(open_local_connection(env())); }

  void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Folds a failure into the returned text, so one comparison covers both rows and errors.
  static std::string select_text(DbState& db, const std::string& sql) {
    auto rows = db_select(db, sql, nlohmann::json::array());
    return rows.ok() ? rows.value() : "error: " + rows.error();
  }

  testing::TempDir temp_;
  testing::MemoryCredentials credentials_;
  std::optional<std::string> random_failure_;
  int counter_ = 0;
  // Fixed time; its seconds become the suffix of a file moved aside.
  std::chrono::system_clock::time_point clock_{1'700'000'000s};
  std::ostringstream diagnostics_;
};

TEST_F(LocalDbTest, FirstStartStoresANewKeyAndCreatesAnEmptyWalDatabase) {
  DbState db = open();
  ASSERT_TRUE(db.is_open());
  auto key = stored_key();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 64u);
  EXPECT_EQ(key->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(select_text(db, "PRAGMA journal_mode"), R"([{"journal_mode":"wal"}])");
  EXPECT_EQ(select_text(db, "PRAGMA foreign_keys"), R"([{"foreign_keys":1}])");
  EXPECT_EQ(select_text(db, "SELECT count(*) AS n FROM sqlite_master"), R"([{"n":0}])");
  EXPECT_EQ(diagnostics_.str(), "");
}

// The order matters because a database encrypted with a key that was never saved could not be
// opened again.
TEST_F(LocalDbTest, KeyIsStoredBeforeTheDatabaseIsTouched) {
  // A store that reads fine but refuses writes: the database file must not appear.
  struct ReadOnlySecrets : testing::MemorySecrets {
    Result<Done> write(const std::string&, const std::string&, const std::string&) override {
      return fail("write refused");
    }
  };
  CredentialStore store("app.tarvo.desktop", std::make_unique<ReadOnlySecrets>());
  auto e = env();
  e.credentials = &store;
  DbState db(open_local_connection(e));
  EXPECT_EQ(select_text(db, "SELECT 1"), "error: write refused");
  EXPECT_FALSE(fs::exists(db_path()));
}

TEST_F(LocalDbTest, DeletedFileIsRecreatedWithTheStoredKey) {
  { DbState first = open(); }
  const auto key = stored_key();
  fs::remove(db_path());
  DbState db = open();
  EXPECT_TRUE(db.is_open());
  EXPECT_EQ(stored_key(), key);
  EXPECT_EQ(diagnostics_.str(), "");
  // A missing file is not an unreadable one, so nothing may have been moved aside.
  for (const auto& entry : fs::directory_iterator(dir())) {
    EXPECT_EQ(entry.path().string().find("unreadable"), std::string::npos) << entry.path();
  }
}

TEST_F(LocalDbTest, LostKeyMovesTheOldFileAsideUnderANewKey) {
  {
    DbState first = open();
    ASSERT_TRUE(
        db_execute(first, "CREATE TABLE t (a); INSERT INTO t VALUES (1)", nlohmann::json::array()).ok());
  }
  const auto old_key = stored_key();
  // Read after the connection has closed, when SQLite has folded the write-ahead log into the main
  // file.
  const std::string old_bytes = read_file(db_path());
  // Simulates a lost key: the next start finds none, makes a new one and cannot read the old file
  // with it.
  credentials_.secrets->entries.clear();

  DbState db = open();
  ASSERT_TRUE(db.is_open());
  EXPECT_NE(stored_key(), old_key);
  const fs::path aside = dir() / "tarvo-local.db.unreadable-1700000000";
  EXPECT_EQ(read_file(aside), old_bytes);
  EXPECT_EQ(diagnostics_.str(),
            "local db unreadable (file is not a database), moved to " + aside.string() + "\n");
  EXPECT_EQ(select_text(db, "SELECT count(*) AS n FROM sqlite_master"), R"([{"n":0}])");
}

// Here the key is still present, so it is kept; only the file is replaced.
TEST_F(LocalDbTest, CorruptFileIsMovedAsideKeepingTheKeyAndDroppingCompanions) {
  { DbState first = open(); }
  const auto key = stored_key();
  fs::remove(db_path().string() + "-wal");
  write_file(db_path(), std::string(4096, 'x'));
  // Leftover companions belong to the old file and must not be applied to the fresh database.
  write_file(db_path().string() + "-wal", "wal");
  write_file(db_path().string() + "-shm", "shm");

  DbState db = open();
  ASSERT_TRUE(db.is_open());
  EXPECT_EQ(stored_key(), key);
  EXPECT_EQ(read_file(dir() / "tarvo-local.db.unreadable-1700000000"), std::string(4096, 'x'));
  // Holds whether the log is gone, which reads as an empty string, or has been rewritten by the
  // new database.
  EXPECT_NE(read_file(db_path().string() + "-wal"), "wal");
  EXPECT_NE(diagnostics_.str().find("local db unreadable ("), std::string::npos);
}

// The clock stands still, so both moves aim at the same name and the file of 2s replaces the file
// of 1s.
TEST_F(LocalDbTest, SecondRecoveryInTheSameSecondReplacesTheFirstMovedFile) {
  { DbState first = open(); }
  write_file(db_path(), std::string(1024, '1'));
  { DbState second = open(); }
  write_file(db_path(), std::string(1024, '2'));
  DbState third = open();
  EXPECT_TRUE(third.is_open());
  EXPECT_EQ(read_file(dir() / "tarvo-local.db.unreadable-1700000000"), std::string(1024, '2'));
}

// Seconds before the epoch are clamped to 0, so the name never carries a minus sign; -86400 and 0
// give the same name.
TEST_F(LocalDbTest, ClockBefore1970NamesTheMovedFileWithZero) {
  EXPECT_EQ(unreadable_file_name(std::chrono::system_clock::time_point(-86400s)),
            "tarvo-local.db.unreadable-0");
  EXPECT_EQ(unreadable_file_name(std::chrono::system_clock::time_point(0s)), "tarvo-local.db.unreadable-0");
  clock_ = std::chrono::system_clock::time_point(-5s);
  write_file(db_path(), "garbage that is not a database at all, long enough to have a header........");
  DbState db = open();
  EXPECT_TRUE(db.is_open());
  EXPECT_TRUE(fs::exists(dir() / "tarvo-local.db.unreadable-0"));
}

// Without a key the file cannot be judged unreadable, so it must not be moved. The failure is kept
// in DbState and returned by both SQL commands.
TEST_F(LocalDbTest, StoreFailuresLeaveTheFileUntouchedAndAnswerEverySqlCommand) {
  write_file(db_path(), "existing file");
  credentials_.secrets->failure = kStoreDown;
  DbState db = open();
  EXPECT_FALSE(db.is_open());
  EXPECT_EQ(select_text(db, "SELECT 1"), std::string("error: ") + kStoreDown);
  auto executed = db_execute(db, "CREATE TABLE t (a)", nlohmann::json::array());
  EXPECT_EQ(executed.error(), kStoreDown);
  EXPECT_EQ(read_file(db_path()), "existing file");
  // One entry means no moved copy, no -wal and no -shm file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir()), {}), 1);
}

// The cases have 3, 63, 65, 64, 64 and 0 characters. The two with 64 fail only on their last
// character, a quote and a g, so a check of the length alone would let them through.
TEST_F(LocalDbTest, MalformedStoredKeysNeverReachTheDatabase) {
  const std::string hex63(63, 'a');
  for (const std::string& stored :
       {std::string("abc"), hex63, hex63 + "aa", hex63 + "'", hex63 + "g", std::string()}) {
    SCOPED_TRACE(stored);
    write_file(db_path(), "existing file");
    credentials_.secrets->entries[{"app.tarvo.desktop", kDbKeyAccount}] = stored;
    DbState db = open();
    EXPECT_EQ(select_text(db, "SELECT 1"),
              "error: the stored database key is malformed: expected 64 hexadecimal digits");
    EXPECT_EQ(read_file(db_path()), "existing file");
  }
}

// Generated keys use lower-case digits, but a stored one may use either case.
TEST_F(LocalDbTest, UpperCaseHexKeyIsAccepted) {
  credentials_.secrets->entries[{"app.tarvo.desktop", kDbKeyAccount}] = std::string(64, 'F');
  EXPECT_TRUE(open().is_open());
}

TEST_F(LocalDbTest, RandomGeneratorFailureIsTheError) {
  random_failure_ = "generator unavailable";
  DbState db = open();
  EXPECT_EQ(select_text(db, "SELECT 1"), "error: generator unavailable");
  // No key means no database file either.
  EXPECT_FALSE(fs::exists(db_path()));
}

TEST_F(LocalDbTest, UncreatableDirectoryFailsWithoutTouchingTheStore) {
  // A plain file where a parent folder is needed makes creating the folder fail.
  write_file(temp_.path() / "file", "x");
  auto e = env();
  e.app_data_dir = [this]() -> Result<fs::path> { return temp_.path() / "file" / "app.tarvo.desktop"; };
  DbState db(open_local_connection(e));
  EXPECT_EQ(select_text(db, "SELECT 1"), "error: Not a directory");
  // The folder is created before the key, so a failure here leaves no key behind in the store.
  EXPECT_TRUE(credentials_.secrets->entries.empty());
}

TEST_F(LocalDbTest, UnresolvableDirectoryIsTheResolverMessage) {
  auto e = env();
  e.app_data_dir = []() -> Result<fs::path> { return fail("no data folder"); };
  DbState db(open_local_connection(e));
  EXPECT_EQ(select_text(db, "SELECT 1"), "error: no data folder");
}

TEST_F(LocalDbTest, FailedMoveLeavesTheFileAndCreatesNoFreshOne) {
  write_file(db_path(), std::string(512, 'x'));
  // The target name is taken by a folder that is not empty, so the rename fails. Opening then has
  // to stop, because a fresh database would have to take the path of the old file.
  write_file(dir() / "tarvo-local.db.unreadable-1700000000" / "occupied",
             "x");  // a directory cannot be replaced
  DbState db = open();
  EXPECT_FALSE(db.is_open());
  EXPECT_EQ(read_file(db_path()), std::string(512, 'x'));
  EXPECT_NE(diagnostics_.str(), "");
}

TEST_F(LocalDbTest, FileOnDiskHoldsNoPlaintext) {
  const std::string marker = "PLAINTEXT-MARKER-4711";
  {
    DbState db = open();
    ASSERT_TRUE(db_execute(db, "CREATE TABLE secret_table (v)", nlohmann::json::array()).ok());
    ASSERT_TRUE(db_execute(db, "INSERT INTO secret_table VALUES (?)", nlohmann::json::array({marker})).ok());
    // The log is searched while the connection is open, since closing it may remove the file.
    EXPECT_EQ(read_file(db_path().string() + "-wal").find(marker), std::string::npos);
    // Moves the rows from the log into the main file, so that the search below covers them.
    ASSERT_TRUE(db_execute(db, "PRAGMA wal_checkpoint(TRUNCATE)", nlohmann::json::array()).ok());
  }
  const std::string bytes = read_file(db_path());
  // An empty file would pass the searches below without proving anything.
  ASSERT_GT(bytes.size(), 0u);
  EXPECT_EQ(bytes.find(marker), std::string::npos);
  EXPECT_EQ(bytes.find("secret_table"), std::string::npos);
  // An unencrypted SQLite file begins with this text, so its absence shows that the header is
  // encrypted too.
  EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
}

// The first call leaves a file encrypted with its key and closes it at the end of the statement.
// The second key is well formed, so its error comes from reading the file and not from the check
// of the key text.
TEST(OpenAndKey, WrongKeyFailsVerificationAndMissingDirectoryFailsToOpen) {
  testing::TempDir temp;
  const fs::path path = temp.path() / "x.db";
  ASSERT_TRUE(open_and_key(path, std::string(64, 'a')).ok());
  EXPECT_EQ(open_and_key(path, std::string(64, 'b')).error(), "file is not a database");
  EXPECT_EQ(open_and_key(temp.path() / "missing" / "x.db", std::string(64, 'a')).error(),
            "unable to open database file");
}

TEST(OpenAndKey, JsonFunctionsAreAvailable) {
  testing::TempDir temp;
  DbState db(open_and_key(temp.path() / "x.db", std::string(64, 'a')));
  auto rows = db_select(db, "SELECT json_set(json_object('a', 1), '$.b', 2) AS j", nlohmann::json::array());
  ASSERT_TRUE(rows.ok()) << rows.error();
  // SQLite returns the object as text, so it appears as a JSON string with escaped quotes, not as
  // a nested object.
  EXPECT_EQ(rows.value(), R"([{"j":"{\"a\":1,\"b\":2}"}])");
}

}  // namespace
}  // namespace tarvo
