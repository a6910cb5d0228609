#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unordered_map>

#include "store/backends.hpp"
#include "store/pool.hpp"

namespace tarvo::store {
namespace {

struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// The statement's current row, read in place.
class StepCells final : public Cells {
 public:
  explicit StepCells(sqlite3_stmt* stmt) : stmt_{stmt} {}
  bool isNull(std::size_t col) const override { return sqlite3_column_type(stmt_, at(col)) == SQLITE_NULL; }
  std::string_view text(std::size_t col) const override {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, at(col)));
    if (!chars) return {};
    return {chars, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, at(col)))};
  }
  double real(std::size_t col) const override { return sqlite3_column_double(stmt_, at(col)); }

 private:
  static int at(std::size_t col) { return static_cast<int>(col); }
  sqlite3_stmt* stmt_;
};

struct Closer {
  void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
};

// Copies the log into the database file on a thread of its own, so that a commit neither copies pages nor
// waits for the disk (writers of large values spent half their time in checkpoints). Past kInlineFrames the
// committing writer checkpoints itself, as SQLite would: writers that never pause could otherwise outrun
// this thread and grow the log without end.
class Checkpointer {
 public:
  // More than SQLite's own 1,000, so that an index page rewritten by several commits is copied once.
  static constexpr int kFrames = 4096;
  static constexpr int kInlineFrames = 16384;

  explicit Checkpointer(std::string path)
      : path_{std::move(path)}, thread_{[this](std::stop_token stop) { run(stop); }} {}

  // Called by SQLite after each commit in WAL mode with the frames now in the log.
  static int afterCommit(void* self, sqlite3* db, const char* name, int frames) {
    if (frames >= kInlineFrames)
      sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (frames >= kFrames)
      static_cast<Checkpointer*>(self)->request();
    return SQLITE_OK;
  }

 private:
  void request() {
    {
      std::lock_guard lock{mutex_};
      requested_ = true;
    }
    wake_.notify_one();
  }

  void run(std::stop_token stop) {
    std::unique_ptr<sqlite3, Closer> db;
    for (;;) {
      {
        std::unique_lock lock{mutex_};
        if (!wake_.wait(lock, stop, [&] { return requested_; })) return;
        requested_ = false;
      }
      if (!db) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        db.reset(raw);
        // A connection checkpoints nothing until it has read the database and so found its log.
        if (rc == SQLITE_OK)
          rc = sqlite3_exec(raw, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
          spdlog::warn("SQLite checkpoints: {}", sqlite3_errmsg(raw));
          db.reset();
          continue;
        }
      }
      // Passive: it waits for no reader and no writer; what it cannot copy yet goes with the next one.
      const int rc =
          sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        spdlog::warn("SQLite checkpoint: {}", sqlite3_errmsg(db.get()));
    }
  }

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool requested_ = false;
  std::jthread thread_;  // last: started once the members above exist, stopped and joined first
};

// What a connection is opened for: any statement of the pool, or only the reads of a whole office.
enum class Use { pooled, bulkReads };

class SqliteConnection final : public Connection {
 public:
  // All connections of one file share writeLock: SQLite has one writer, and waiting on a mutex is much
  // cheaper than its busy handler's sleeps.
  SqliteConnection(const std::string& path, std::mutex& writeLock, Use use, Checkpointer& checkpointer)
      : writeLock_{writeLock} {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) throw DbError("cannot open the SQLite database: " + std::string{sqlite3_errstr(rc)});
    sqlite3_extended_result_codes(raw, 1);
    // A 32 MiB page cache per connection (SQLite's default is 2 MiB): a search or a balance reads thousands
    // of pages at random, and re-reading them through the system's cache cost more than the search itself.
    // No memory map: the file grows with the checkpoints of every write, each connection then maps it anew
    // and faults its pages back in, which halved the rate of recorded vouchers.
    script(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA busy_timeout=10000; PRAGMA "
        "foreign_keys=ON; PRAGMA cache_size=-32768;");
    sqlite3_wal_hook(raw, &Checkpointer::afterCommit, &checkpointer);  // in place of SQLite's own checkpoints
    // The few connections of whole-office reads hold a whole office's indexes (a larger cache on every
    // connection would cost the server that memory many times over), so a read that follows another without
    // a write between finds its pages there. No memory map: SQLite drops it after every write, and faulting
    // its pages back in cost twice the read itself.
    if (use == Use::bulkReads) script("PRAGMA cache_size=-131072; PRAGMA query_only=1;");
  }

  Result query(std::string_view sql, const Params& params) override {
    Result result;
    run(sql, params, [&](sqlite3_stmt* stmt, int columns) {
      std::vector<Value> cells(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) readColumn(stmt, c, cells[static_cast<std::size_t>(c)]);
      result.rows.emplace_back(std::move(cells));
    });
    result.affected = sqlite3_changes64(db_.get());
    return result;
  }

  void each(std::string_view sql, const Params& params,
            const std::function<void(const Row&)>& visit) override {
    Row row;
    run(sql, params, [&](sqlite3_stmt* stmt, int columns) {
      auto& cells = row.cells();
      cells.resize(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) readColumn(stmt, c, cells[static_cast<std::size_t>(c)]);
      visit(row);
    });
  }

  void scan(std::string_view sql, const Params& params,
            const std::function<void(const Cells&)>& visit) override {
    run(sql, params, [&](sqlite3_stmt* stmt, int) { visit(StepCells{stmt}); });
  }

  void script(std::string_view sql) override {
    char* error = nullptr;
    int rc = sqlite3_exec(db_.get(), std::string{sql}.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errstr(rc);
      sqlite3_free(error);
      throw DbError("SQLite: " + message);
    }
  }

  void begin() override {
    writeLock_.lock();
    holdingLock_ = true;
    try {
      query("BEGIN IMMEDIATE", {});
    } catch (...) {
      holdingLock_ = false;
      writeLock_.unlock();
      throw;
    }
  }
  void commit() override { finish("COMMIT"); }
  void rollback() override { finish("ROLLBACK"); }
  // One left inside a transaction would refuse the next user's.
  bool healthy() const override { return sqlite3_get_autocommit(db_.get()) != 0; }

 private:
  void finish(const char* sql) {
    if (!holdingLock_) return;
    holdingLock_ = false;
    std::unique_lock lock{writeLock_, std::adopt_lock};
    if (sqlite3_get_autocommit(db_.get()))
      return;  // SQLite already ended it (for example after an I/O error)
    query(sql, {});
  }

  sqlite3_stmt* prepare(std::string_view sql) {
    std::string key{sql};
    if (auto it = cache_.find(key); it != cache_.end()) return it->second.get();
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), key.data(), static_cast<int>(key.size()),
                                SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    return cache_.emplace(std::move(key), Statement{raw}).first->second.get();
  }

  static void bind(sqlite3_stmt* stmt, int index, const Value& value) {
    if (auto i = std::get_if<std::int64_t>(&value))
      sqlite3_bind_int64(stmt, index, *i);
    else if (auto d = std::get_if<double>(&value))
      sqlite3_bind_double(stmt, index, *d);
    else if (auto s = std::get_if<std::string>(&value))
      sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (auto b = std::get_if<Bytes>(&value))
      // Parameters outlive the step, so SQLite need not copy them.
      sqlite3_bind_blob64(stmt, index, b->data.data(), b->data.size(), SQLITE_STATIC);
    else
      sqlite3_bind_null(stmt, index);
  }

  // Steps the statement and hands each row to onRow(stmt, columns).
  template <typename OnRow>
  void run(std::string_view sql, const Params& params, OnRow&& onRow) {
    sqlite3_stmt* stmt = prepare(sql);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (std::size_t i = 0; i < params.size(); ++i) bind(stmt, static_cast<int>(i + 1), params[i]);
    const int columns = sqlite3_column_count(stmt);
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        sqlite3_reset(stmt);
        fail(rc);
      }
      try {
        onRow(stmt, columns);
      } catch (...) {
        sqlite3_reset(stmt);
        throw;
      }
    }
    sqlite3_reset(stmt);
  }

  // Text reuses the cell's buffer, so a row refilled in place allocates nothing once it has grown.
  static void readColumn(sqlite3_stmt* stmt, int c, Value& into) {
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_INTEGER:
        into = std::int64_t{sqlite3_column_int64(stmt, c)};
        return;
      case SQLITE_FLOAT:
        into = sqlite3_column_double(stmt, c);
        return;
      case SQLITE_NULL:
        into = nullptr;
        return;
      case SQLITE_BLOB: {
        auto data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        into = Bytes{std::string{data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))}};
        return;
      }
      default: {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
        if (auto held = std::get_if<std::string>(&into))
          held->assign(text, size);
        else
          into.emplace<std::string>(text, size);
      }
    }
  }

  [[noreturn]] void fail(int rc) {
    std::string message = "SQLite: " + std::string{sqlite3_errmsg(db_.get())};
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) throw UniqueViolation(message);
    throw DbError(message);
  }

  std::unique_ptr<sqlite3, Closer> db_;
  std::mutex& writeLock_;
  bool holdingLock_ = false;
  std::unordered_map<std::string, Statement> cache_;
};

class SqliteDatabase final : public PooledDatabase {
 public:
  SqliteDatabase(const std::string& path, std::size_t poolSize)
      : PooledDatabase(Dialect::sqlite, poolSize,
                       [this, path] {
                         return std::make_unique<SqliteConnection>(path, writeLock_, Use::pooled,
                                                                   checkpointer_);
                       }),
        checkpointer_{path},
        bulk_(Dialect::sqlite, kBulkReaders, [this, path] {
          return std::make_unique<SqliteConnection>(path, writeLock_, Use::bulkReads, checkpointer_);
        }) {}

  Lease acquireBulk() override { return bulk_.acquire(); }

 private:
  // One per core of a small office server: more whole-office reads at once would only share the cores.
  static constexpr std::size_t kBulkReaders = 2;
  std::mutex writeLock_;
  Checkpointer checkpointer_;
  PooledDatabase bulk_;
};

// SQLite creates a database readable by everyone (less the umask) and gives its -wal and -shm files the
// database file's mode; a database file created private first keeps all three private.
void createPrivately(const std::string& path) {
  if (path.empty() || path == ":memory:" || path.starts_with("file:")) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path, std::size_t poolSize) {
  createPrivately(path);
  auto db = std::make_unique<SqliteDatabase>(path, poolSize);
  db->acquire();  // fail early on a path that cannot be opened
  return db;
}

}  // namespace tarvo::store
