#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "db/sqlite_handle.hpp"
#include "platform/credential_store.hpp"
#include "platform/hex.hpp"
#include "platform/result.hpp"

namespace tarvo {

inline constexpr const char* kDbFileName = "tarvo-local.db";
inline constexpr const char* kDbKeyAccount = "local-db-key";
inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

// The one database connection of the process, or the text of the error that prevented it, behind a lock.
// A use that throws while holding the lock poisons it: every later use fails with kPoisonedLockText.
class DbState {
 public:
  explicit DbState(Result<Connection> opened);
  DbState(const DbState&) = delete;
  DbState& operator=(const DbState&) = delete;

  template <class T>
  Result<T> use(const std::function<Result<T>(sqlite3*)>& work) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return fail(kPoisonedLockText);
    if (!connection_) return fail(error_);
    try {
      return work(connection_.get());
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  bool is_open() const { return connection_ != nullptr; }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  Connection connection_;
  std::string error_;
};

// What opening the local database needs from the world; tests replace each piece.
struct LocalDbEnv {
  std::function<Result<std::filesystem::path>()> app_data_dir;
  CredentialStore* credentials;
  std::function<Result<std::vector<unsigned char>>(std::size_t)> random_bytes;
  std::function<std::chrono::system_clock::time_point()> now;
  std::ostream* diagnostics;
};

// Opens, keys, verifies and configures the database file at `path` with the 64-hex-digit key text.
Result<Connection> open_and_key(const std::filesystem::path& path, const std::string& key_text);

// Finds or creates the key, opens the database file, and moves an unreadable file aside once. Never fails:
// every failure becomes the error text held by the returned state.
Result<Connection> open_local_connection(const LocalDbEnv& env);

// "tarvo-local.db.unreadable-{seconds}", with 0 for a clock set before 1970.
std::string unreadable_file_name(std::chrono::system_clock::time_point when);

bool is_key_text(const std::string& text);

}  // namespace tarvo
