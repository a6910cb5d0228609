#include "files/database_store.hpp"

#include <spdlog/spdlog.h>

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

class DatabaseWriter final : public ObjectWriter {
 public:
  DatabaseWriter(store::Database& db, std::string_view tenantId, std::string_view key)
      : db_{db}, tenantId_{tenantId}, key_{key}, uploadId_{util::randomToken(12)} {
    pending_.reserve(DatabaseStore::kChunkBytes);
  }
  ~DatabaseWriter() override {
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

  void flush() {
    store::Params params{tenantId_, key_, uploadId_, chunks_};
    params.emplace_back(store::Bytes{std::move(pending_)});  // moved: a list of values would copy it
    // A transaction of its own, so SQLite writers queue for the lock in order instead of polling for it.
    store::transaction(db_, [&](store::Connection& c) {
      c.query(
          "INSERT INTO file_chunks (tenant_id, file_key, upload_id, seq, bytes) VALUES (?1, ?2, ?3, ?4, ?5)",
          params);
    });
    ++chunks_;
    pending_.clear();
    pending_.reserve(DatabaseStore::kChunkBytes);
  }

  store::Database& db_;
  std::string tenantId_, key_, uploadId_;
  std::string pending_;  // the chunk being filled
  std::int64_t chunks_ = 0;
  std::size_t size_ = 0;
  bool committed_ = false;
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
