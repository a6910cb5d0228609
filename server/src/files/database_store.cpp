#include "files/database_store.hpp"

#include <spdlog/spdlog.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>

#include "util/util.hpp"

namespace tarvo::files {
namespace {

// One statement, so it reads one upload whole even while another replaces it.
constexpr const char* kChunksOfObject =
    "SELECT c.bytes FROM file_objects o JOIN file_chunks c ON c.tenant_id = o.tenant_id AND "
    "c.file_key = o.file_key AND c.upload_id = o.upload_id WHERE o.tenant_id = ?1 AND o.file_key = ?2 "
    "ORDER BY c.seq";

store::Params keyParams(std::string_view tenantId, std::string_view key) {
  return {std::string{tenantId}, std::string{key}};
}

// A chunk's transaction on PostgreSQL. It need not wait for the disk: the commit that publishes the upload
// waits for the log up to its own record, which follows every chunk's, so no object is published before its
// chunks are durable, and a chunk lost in a crash belonged to an upload that never was. And its insert keeps
// one generic plan: planning it for its values copies the megabyte value, which more than doubled its time.
constexpr const char* kPostgresChunkSettings =
    "SET LOCAL synchronous_commit = off; SET LOCAL plan_cache_mode = force_generic_plan";

class DatabaseWriter final : public ObjectWriter {
 public:
  DatabaseWriter(store::Database& db, std::string_view tenantId, std::string_view key)
      : db_{db}, tenantId_{tenantId}, key_{key}, uploadId_{util::randomToken(12)} {
    pending_.reserve(DatabaseStore::kChunkBytes);
  }
  ~DatabaseWriter() override {
    if (storing_.valid()) storing_.wait();
    if (committed_ || chunks_ == 0) return;
    try {
      store::transaction(db_, [&](store::Connection& c) {
        c.query("DELETE FROM file_chunks WHERE tenant_id = ?1 AND file_key = ?2 AND upload_id = ?3",
                {tenantId_, key_, uploadId_});
      });
    } catch (const std::exception& e) {
      // The next upload of the key drops them.
      spdlog::warn("chunks of an unfinished upload left behind: {}", e.what());
    }
  }
  DatabaseWriter(const DatabaseWriter&) = delete;
  DatabaseWriter& operator=(const DatabaseWriter&) = delete;

  void write(std::string_view bytes) override {
    checkSize(size_ + bytes.size());
    size_ += bytes.size();
    while (!bytes.empty()) {
      const std::size_t taken = std::min(bytes.size(), DatabaseStore::kChunkBytes - pending_.size());
      pending_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (pending_.size() == DatabaseStore::kChunkBytes) flush();
    }
  }

  void commit() override {
    // An empty object still has its one empty chunk, so that a read finds it.
    if (!pending_.empty() || chunks_ == 0) flush();
    settle();
    store::transaction(db_, [&](store::Connection& c) {
      // A concurrent upload of the key that committed first dropped these chunks: this one lost.
      if (chunksKept(c) != chunks_)
        throw std::runtime_error("the upload was replaced by another before it was committed");
      c.query(
          "INSERT INTO file_objects (tenant_id, file_key, upload_id, size, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (tenant_id, file_key) DO UPDATE SET "
          "upload_id = excluded.upload_id, size = excluded.size, updated_at = excluded.updated_at",
          {tenantId_, key_, uploadId_, static_cast<std::int64_t>(size_), util::nowIso()});
      // The replaced bytes, and any upload that was left unfinished or is still under way.
      c.query("DELETE FROM file_chunks WHERE tenant_id = ?1 AND file_key = ?2 AND upload_id <> ?3",
              {tenantId_, key_, uploadId_});
    });
    committed_ = true;
  }

 private:
  std::int64_t chunksKept(store::Connection& c) const {
    const char* sql =
        "SELECT count(*) FROM file_chunks WHERE tenant_id = ?1 AND file_key = ?2 AND upload_id = ?3";
    return c.query(sql, {tenantId_, key_, uploadId_}).one().integer(0);
  }

  // The full chunk is stored on a thread of its own while the next one arrives: receiving and storing
  // overlap. One chunk is stored at a time, which bounds the memory of an upload and holds back its sender
  // while the database is behind (two at once on PostgreSQL went no faster).
  void flush() {
    settle();
    storing_ = std::async(std::launch::async, [this, seq = chunks_, bytes = std::move(pending_)]() mutable {
      storeChunk(seq, std::move(bytes));
    });
    ++chunks_;
    pending_ = std::string{};
    pending_.reserve(DatabaseStore::kChunkBytes);
  }

  // Waits for the chunk being stored; throws what storing it threw, and the upload is then refused.
  void settle() {
    if (storing_.valid()) storing_.get();
  }

  // A transaction of its own, so SQLite writers queue for the lock in order instead of polling for it.
  void storeChunk(std::int64_t seq, std::string bytes) const {
    store::Params params{tenantId_, key_, uploadId_, seq};
    params.emplace_back(store::Bytes{std::move(bytes)});  // moved: a list of values would copy it
    store::transaction(db_, [&](store::Connection& c) {
      if (db_.dialect() == store::Dialect::postgres) c.script(kPostgresChunkSettings);
      c.query(
          "INSERT INTO file_chunks (tenant_id, file_key, upload_id, seq, bytes) VALUES (?1, ?2, ?3, ?4, ?5)",
          params);
    });
  }

  store::Database& db_;
  const std::string tenantId_, key_, uploadId_;
  std::string pending_;        // the chunk being filled
  std::future<void> storing_;  // the chunk being stored
  std::int64_t chunks_ = 0;
  std::size_t size_ = 0;
  bool committed_ = false;
};

// One upload's chunks read on a thread of their own and handed over as they arrive, so that the first is on
// its way to the client while the database still reads the next. The reading never waits for the client:
// the connection goes back to the pool once the rows are in, and a slow client makes it hold no more than the
// object, as a read in one go would.
class ChunkStream final : public ObjectStream {
 public:
  ChunkStream(store::Database& db, std::string_view tenantId, std::string_view key)
      : reading_{std::async(std::launch::async,
                            [this, &db, params = keyParams(tenantId, key)] { readAll(db, params); })} {}
  ~ChunkStream() override { reading_.wait(); }
  ChunkStream(const ChunkStream&) = delete;
  ChunkStream& operator=(const ChunkStream&) = delete;

  // Waits for the object's size; false when there is no object (or the read failed before it).
  bool found() {
    std::unique_lock lock{mutex_};
    arrived_.wait(lock, [&] { return size_ || done_; });
    return size_.has_value();
  }
  std::size_t size() const override { return size_.value_or(0); }
  std::optional<std::string> next() override {
    std::unique_lock lock{mutex_};
    arrived_.wait(lock, [&] { return !pieces_.empty() || done_; });
    if (!pieces_.empty()) {
      std::string piece = std::move(pieces_.front());
      pieces_.pop_front();
      return piece;
    }
    if (failure_) std::rethrow_exception(failure_);
    return std::nullopt;
  }

 private:
  void readAll(store::Database& db, const store::Params& params) {
    std::exception_ptr failure;
    try {
      auto lease = db.acquire();
      // One snapshot for the size and the chunks: an upload committed in between shows in neither.
      lease->script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
      try {
        auto size =
            lease->query("SELECT size FROM file_objects WHERE tenant_id = ?1 AND file_key = ?2", params);
        if (!size.empty()) {
          hand([&] { size_ = static_cast<std::size_t>(size.rows.front().integer(0)); });
          lease->stream(kChunksOfObject, params,
                        [&](store::Row& row) { hand([&] { pieces_.push_back(std::move(row).bytes(0)); }); });
        }
        lease->commit();
      } catch (...) {
        try {
          lease->rollback();
        } catch (...) {  // the connection is dropped: it is not idle
        }
        throw;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    hand([&] {
      failure_ = failure;
      done_ = true;
    });
  }

  template <typename Change>
  void hand(Change&& change) {
    {
      std::lock_guard lock{mutex_};
      change();
    }
    arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<std::size_t> size_;
  std::deque<std::string> pieces_;
  std::exception_ptr failure_;
  bool done_ = false;
  std::future<void> reading_;  // last: the reading starts once the members above exist
};

}  // namespace

std::unique_ptr<ObjectWriter> DatabaseStore::open(std::string_view tenantId, std::string_view key) {
  checkKey(tenantId, key);
  return std::make_unique<DatabaseWriter>(db_, tenantId, key);
}

bool DatabaseStore::read(std::string_view tenantId, std::string_view key,
                         const std::function<void(std::string_view)>& visit) const {
  checkKey(tenantId, key);
  bool found = false;
  store::read(db_, [&](store::Connection& c) {
    c.each(kChunksOfObject, keyParams(tenantId, key), [&](const store::Row& row) {
      found = true;
      visit(row.bytesView(0));
    });
  });
  return found;
}

std::optional<std::vector<std::string>> DatabaseStore::pieces(std::string_view tenantId,
                                                              std::string_view key) const {
  checkKey(tenantId, key);
  auto found = store::read(
      db_, [&](store::Connection& c) { return c.query(kChunksOfObject, keyParams(tenantId, key)); });
  if (found.empty()) return std::nullopt;
  std::vector<std::string> chunks;
  chunks.reserve(found.rows.size());
  for (auto& row : found.rows) chunks.push_back(std::move(row).bytes(0));
  return chunks;
}

std::unique_ptr<ObjectStream> DatabaseStore::stream(std::string_view tenantId, std::string_view key) const {
  // SQLite reads in the server's own process, so there is nothing to overlap with.
  if (db_.dialect() != store::Dialect::postgres) return ObjectStore::stream(tenantId, key);
  checkKey(tenantId, key);
  auto chunks = std::make_unique<ChunkStream>(db_, tenantId, key);
  if (!chunks->found()) {
    chunks->next();  // throws when the read failed rather than found nothing
    return nullptr;
  }
  return chunks;
}

std::optional<ObjectHead> DatabaseStore::head(std::string_view tenantId, std::string_view key,
                                              std::size_t count) const {
  checkKey(tenantId, key);
  // Both engines read a slice of a large value without loading the rest.
  auto found = store::read(db_, [&](store::Connection& c) {
    return c.query(
        "SELECT o.size, substr(c.bytes, 1, ?3) FROM file_objects o JOIN file_chunks c ON c.tenant_id = "
        "o.tenant_id AND c.file_key = o.file_key AND c.upload_id = o.upload_id AND c.seq = 0 "
        "WHERE o.tenant_id = ?1 AND o.file_key = ?2",
        {std::string{tenantId}, std::string{key}, static_cast<std::int64_t>(count)});
  });
  if (found.empty()) return std::nullopt;
  store::Row row = std::move(found).one();
  const auto size = static_cast<std::size_t>(row.integer(0));
  // SQLite gives no slice of an empty value.
  if (row.isNull(1)) return ObjectHead{size, {}};
  return ObjectHead{size, std::move(row).bytes(1)};
}

std::unique_ptr<ObjectStore> openObjectStore(const std::string& where, store::Database& db) {
  if (where == kFilesInDatabase) return std::make_unique<DatabaseStore>(db);
  return std::make_unique<FolderStore>(where);
}

}  // namespace tarvo::files
