// The SQLite database and its companion files: readable by the server's user only, and the write-ahead log
// copied back into the database file as it fills.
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

TEST(DatabaseFile, TheLogReachesTheDatabaseFileWhileTheServerRuns) {
  if (onPostgres()) GTEST_SKIP() << "SQLite files only";
  const std::string url = freshDatabaseUrl();
  const std::filesystem::path path = url.substr(std::string{"sqlite:"}.size());
  auto db = store::openDatabase(url, 2);
  const auto before = std::filesystem::file_size(path);
  constexpr std::uintmax_t kWritten = 24u << 20;  // past the log size that makes a copy due
  store::transaction(*db, [](store::Connection& c) { c.script("CREATE TABLE filler (bytes BLOB)"); });
  for (std::uintmax_t done = 0; done < kWritten; done += 1u << 20)
    store::transaction(*db, [](store::Connection& c) {
      c.query("INSERT INTO filler VALUES (?1)", {store::Bytes{std::string(1u << 20, 'x')}});
    });
  // Copied in the background: wait for it, within a bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::filesystem::file_size(path) < before + kWritten / 2 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(std::filesystem::file_size(path), before + kWritten / 2);
}

}  // namespace
}  // namespace tarvo::test
