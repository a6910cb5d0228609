// The SQLite database and its companion files are readable by the server's user only.
#include <sys/stat.h>

#include <string>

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

}  // namespace
}  // namespace tarvo::test
