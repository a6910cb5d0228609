/*
 * Opens the encrypted local database with a key from the credential store, creating and saving
 * that key on first use. open_local_connection runs the whole path: data folder, key, then
 * open_and_key, which checks the engine, applies the key and proves it by reading. If that fails
 * while a file exists, the file is renamed aside and a new one is opened, once. Failures travel as
 * text in Result, and DbState keeps either the connection or that text.
 */
#include "db/local_db.hpp"

#include <string_view>
#include <system_error>

namespace tarvo {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeyBytes = 32;
// NOMUTEX turns off SQLite's own locking of the connection, so calls must be serialised by the
// caller; DbState::use does this with its mutex.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kBusyTimeoutMs = 5000;

// SQLite keeps only the latest message per connection, so this must run before any other call on
// it.
Error engine_error(sqlite3* db) { return fail(sqlite3_errmsg(db)); }

Result<Done> exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return engine_error(db);
  return Done{};
}

// Setting a key succeeds even when it is wrong. Reading the schema table is what first forces a
// page to be decrypted.
Result<Done> verify_readable(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &raw, nullptr) != SQLITE_OK) {
    return engine_error(db);
  }
  Statement statement(raw);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return engine_error(db);
  return Done{};
}

// Without the codec SQLite ignores the key and writes plaintext; refuse rather than do that.
Result<Done> require_cipher(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &raw, nullptr) != SQLITE_OK)
    return engine_error(db);
  Statement statement(raw);
  if (sqlite3_step(statement.get()) != SQLITE_ROW || sqlite3_column_bytes(statement.get(), 0) == 0) {
    return fail("the database engine has no encryption; refusing to open the database unencrypted");
  }
  return Done{};
}

Result<std::string> read_or_create_key(const LocalDbEnv& env) {
  auto stored = env.credentials->get(kDbKeyAccount);
  if (!stored.ok()) return fail(stored.error());
  if (stored.value()) {
    // A malformed key is reported and not replaced, since a new key could not open the existing
    // file.
    if (!is_key_text(*stored.value())) {
      return fail("the stored database key is malformed: expected 64 hexadecimal digits");
    }
    return *stored.value();
  }
  auto bytes = env.random_bytes(kKeyBytes);
  if (!bytes.ok()) return fail(bytes.error());
  std::string key = hex_encode(bytes.value());
  // Saved before it is used, so no database is created under a key that was never stored.
  auto saved = env.credentials->set(kDbKeyAccount, key);
  if (!saved.ok()) return fail(saved.error());
  return key;
}

// Moves the unreadable file aside (replacing an earlier one of the same name) and drops its companions.
Result<Done> move_aside(const LocalDbEnv& env, const fs::path& db_path, const std::string& reason) {
  const fs::path aside = db_path.parent_path() / unreadable_file_name(env.now());
  *env.diagnostics << "local db unreadable (" << reason << "), moved to " << aside.string() << '\n';
  env.diagnostics->flush();
  std::error_code ec;
  fs::rename(db_path, aside, ec);
  if (ec) return fail(ec.message());
  // A leftover WAL would otherwise sit beside the new database of the same name. Missing
  // companions are no error, and `ec` is not checked here.
  fs::remove(db_path.string() + "-wal", ec);
  fs::remove(db_path.string() + "-shm", ec);
  return Done{};
}

}  // namespace

DbState::DbState(Result<Connection> opened) {
  if (opened.ok()) {
    connection_ = std::move(opened.value());
  } else {
    error_ = opened.error();
  }
}

bool is_key_text(const std::string& text) {
  if (text.size() != kKeyBytes * 2) return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

std::string unreadable_file_name(std::chrono::system_clock::time_point when) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  return std::string(kDbFileName) + ".unreadable-" + std::to_string(seconds < 0 ? 0 : seconds);
}

Result<Connection> open_and_key(const fs::path& path, const std::string& key_text) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, kOpenFlags, nullptr);
  // Wrapped before the result is checked, because a failed open can still return a handle that
  // must be closed. The handle is null when memory ran out, hence the two message sources.
  Connection db(raw);
  if (rc != SQLITE_OK) return fail(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

  // The order matters: the key must come before anything reads the file, and the journal mode is
  // set only once the key is proven.
  const std::function<Result<Done>()> steps[] = {
      [&] { return require_cipher(db.get()); },
      [&] { return exec(db.get(), "PRAGMA key = \"x'" + key_text + "'\";"); },
      [&] { return verify_readable(db.get()); },
      [&] { return exec(db.get(), "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"); },
  };
  for (const auto& step : steps) {
    if (auto done = step(); !done.ok()) return fail(done.error());
  }
  return db;
}

Result<Connection> open_local_connection(const LocalDbEnv& env) {
  auto dir = env.app_data_dir();
  if (!dir.ok()) return fail(dir.error());
  std::error_code ec;
  fs::create_directories(dir.value(), ec);
  if (ec) return fail(ec.message());
  const fs::path db_path = dir.value() / kDbFileName;

  auto key = read_or_create_key(env);
  if (!key.ok()) return fail(key.error());

  auto opened = open_and_key(db_path, key.value());
  // Without a file there is nothing to move aside, so the error stands.
  if (opened.ok() || !fs::exists(db_path, ec)) return opened;

  if (auto moved = move_aside(env, db_path, opened.error()); !moved.ok()) return fail(moved.error());
  return open_and_key(db_path, key.value());
}

}  // namespace tarvo
