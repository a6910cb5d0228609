/*
 * Exercises the credential store and the database start against the system's secret backend
 * instead of the in-memory one. Entries are written, overwritten, read and removed under two
 * service names, and the database is opened twice to show that its key survives a restart. Entries
 * outlive a single test, so a test that needs a key to be absent removes it first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "db/local_db.hpp"
#include "main/identity.hpp"
#include "platform/credential_store.hpp"
#include "platform/system.hpp"
#include "tests/test_support.hpp"

// These run against the real Secret Service of the session (a gnome-keyring started by with_keyring.sh), or,
// for the NoStore suite, with no session bus at all.
namespace tarvo {
namespace {
namespace fs = std::filesystem;

// Uses the real random generator and clock. The store and the stream are held by pointer, so both
// must outlive the returned environment.
LocalDbEnv env_for(const fs::path& dir, CredentialStore& store, std::ostream& diagnostics) {
  return LocalDbEnv{[dir]() -> Result<fs::path> { return dir; }, &store, secure_random_bytes,
                    [] { return std::chrono::system_clock::now(); }, &diagnostics};
}

TEST(Keyring, EntriesRoundTripWithNotFoundSemantics) {
  CredentialStore store(kAppIdentifier, make_system_secret_backend());
  CredentialStore other_service("app.tarvo.other", make_system_secret_backend());
  // The 16 bytes are six of Arabic, a NUL, eight of with-nul and the literal's own closing NUL. A
  // store that treated values as C strings would cut this one short.
  const std::string value = std::string("رمز\0with-nul", 16) + "\xF0\x9F\x98\x80";

  auto missing = store.get("never-stored");
  ASSERT_TRUE(missing.ok()) << missing.error();
  EXPECT_FALSE(missing.value());
  EXPECT_TRUE(store.remove("never-stored").ok());

  ASSERT_TRUE(store.set("refresh-token", "first").ok());
  ASSERT_TRUE(store.set("refresh-token", value).ok());
  // The same account under another service is a separate entry: neither overwriting nor removing
  // one may touch the other.
  ASSERT_TRUE(other_service.set("refresh-token", "elsewhere").ok());
  EXPECT_EQ(store.get("refresh-token").value(), value);
  EXPECT_EQ(other_service.get("refresh-token").value(), "elsewhere");

  ASSERT_TRUE(store.remove("refresh-token").ok());
  EXPECT_FALSE(store.get("refresh-token").value());
  EXPECT_EQ(other_service.get("refresh-token").value(), "elsewhere");
  EXPECT_FALSE(store.set("k", std::string(1281, 'v')).ok());
}

TEST(Keyring, DatabaseKeyIsKeptInTheKeyringAcrossStarts) {
  testing::TempDir temp;
  CredentialStore store(kAppIdentifier, make_system_secret_backend());
  ASSERT_TRUE(store.remove(kDbKeyAccount).ok());
  std::ostringstream diagnostics;
  {
    // The inner scope closes this connection before the second one opens, as a restart would.
    DbState first(open_local_connection(env_for(temp.path(), store, diagnostics)));
    ASSERT_TRUE(first.is_open());
  }
  auto key = store.get(kDbKeyAccount);
  ASSERT_TRUE(key.ok() && key.value());
  EXPECT_TRUE(is_key_text(*key.value()));

  DbState second(open_local_connection(env_for(temp.path(), store, diagnostics)));
  EXPECT_TRUE(second.is_open());
  // Empty diagnostics show that the existing file opened with the stored key and was not moved
  // aside.
  EXPECT_EQ(diagnostics.str(), "");
  EXPECT_EQ(store.get(kDbKeyAccount).value(), key.value());
}

TEST(NoStore, UnavailableStoreFailsWithItsMessageAndLeavesTheFile) {
  testing::TempDir temp;
  std::ofstream(temp.path() / kDbFileName) << "existing";
  CredentialStore store(kAppIdentifier, make_system_secret_backend());
  std::ostringstream diagnostics;
  auto opened = open_local_connection(env_for(temp.path(), store, diagnostics));
  ASSERT_FALSE(opened.ok());
  EXPECT_FALSE(opened.error().empty());
  // The text depends on the system, so the test only requires that there is one, and prints it.
  std::cout << "store message: " << opened.error() << '\n';
  std::ifstream in(temp.path() / kDbFileName);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "existing");
}

}  // namespace
}  // namespace tarvo
