#pragma once
// Document files kept in the server's database, for several server processes that share one PostgreSQL
// database and no folder; and the choice between this store and a folder.
#include <memory>
#include <string>

#include "files/object_store.hpp"
#include "store/db.hpp"

namespace tarvo::files {

// An object is a row naming its current upload and size, and that upload's bytes in chunks of at most
// kChunkBytes, one row each: written and read a chunk at a time, never as one value. An upload's chunks are
// written as they fill, each in a statement of its own, so no transaction waits on the sender; the commit
// points the object at them and drops every other upload of the key.
class DatabaseStore final : public ObjectStore {
 public:
  static constexpr std::size_t kChunkBytes = 1 << 20;

  explicit DatabaseStore(store::Database& db) : db_{db} {}
  std::unique_ptr<ObjectWriter> open(std::string_view tenantId, std::string_view key) override;
  bool read(std::string_view tenantId, std::string_view key,
            const std::function<void(std::string_view)>& visit) const override;
  // One piece a chunk, each row's bytes handed over as they are.
  std::optional<std::vector<std::string>> pieces(std::string_view tenantId,
                                                 std::string_view key) const override;
  // On PostgreSQL the chunks are handed over as they arrive.
  std::unique_ptr<ObjectStream> stream(std::string_view tenantId, std::string_view key) const override;
  // The first bytes come from the first chunk: at most kChunkBytes of them.
  std::optional<ObjectHead> head(std::string_view tenantId, std::string_view key,
                                 std::size_t count) const override;

 private:
  store::Database& db_;
};

// `--files`: "db" keeps files in the database, anything else names a folder (a folder called db is "./db").
inline constexpr std::string_view kFilesInDatabase = "db";
std::unique_ptr<ObjectStore> openObjectStore(const std::string& where, store::Database& db);

}  // namespace tarvo::files
