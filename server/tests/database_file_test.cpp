// The SQLite database and its companion files are readable by the server's user only, and its log reaches the
// database file without writers doing it.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support.hpp"

namespace tarvo::test {
namespace {

TEST(DatabaseFile, SqliteFilesAreCreatedPrivate) {
  if (onPostgres()) GTEST_SKIP() << "SQLite files only";
  const mode_t mask = ::umask(022);  // the usual mask, whatever the runner's
  const std::string url = freshDatabaseUrl();
  const std::string path = url.substr(std::string{"sqlite:"}.size());
  {
    auto db = store::openDatabase(url, 2);  // its migrations write, so the -wal and -shm files exist
    for (const std::string suffix : {"", "-wal", "-shm"}) {
      struct stat info {};
      ASSERT_EQ(::stat((path + suffix).c_str(), &info), 0) << suffix;
      EXPECT_EQ(info.st_mode & 0777, 0600u) << path + suffix;
    }
  }
  ::umask(mask);
}

TEST(DatabaseFile, SqliteLogIsCopiedIntoTheDatabaseFile) {
  if (onPostgres()) GTEST_SKIP() << "SQLite files only";
  const std::string url = freshDatabaseUrl();
  const std::string path = url.substr(std::string{"sqlite:"}.size());
  auto db = store::openDatabase(url, 2);
  constexpr std::size_t kRows = 12, kRowBytes = 1 << 20;  // far more pages than one checkpoint waits for
  store::transaction(*db,
                     [](store::Connection& c) { c.script("CREATE TABLE scratch (bytes BLOB NOT NULL)"); });
  for (std::size_t i = 0; i < kRows; ++i)
    store::transaction(*db, [](store::Connection& c) {
      c.query("INSERT INTO scratch (bytes) VALUES (?1)", {store::Bytes{std::string(kRowBytes, 'x')}});
    });
  // The last rows may wait in the log for the next checkpoint, the first ones may not.
  const std::size_t copied = kRows / 2 * kRowBytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::filesystem::file_size(path) < copied && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(std::filesystem::file_size(path), copied);
}

}  // namespace
}  // namespace tarvo::test
