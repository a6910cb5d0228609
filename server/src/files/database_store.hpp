#pragma once
// Document files kept in the server's database, for several server processes that share one PostgreSQL
// database and no folder; and the choice between this store and a folder.
#include <memory>
#include <string>

#include "files/object_store.hpp"
#include "store/db.hpp"

namespace tarvo::files {

// One row per object, keyed by office and key; a write is one statement in one transaction.
class DatabaseStore final : public ObjectStore {
 public:
  explicit DatabaseStore(store::Database& db) : db_{db} {}
  void put(std::string_view tenantId, std::string_view key, std::string_view bytes) override;
  std::optional<std::string> get(std::string_view tenantId, std::string_view key) const override;
  std::optional<ObjectHead> head(std::string_view tenantId, std::string_view key,
                                 std::size_t count) const override;

 private:
  store::Database& db_;
};

// `--files`: "db" keeps files in the database, anything else names a folder (a folder called db is "./db").
inline constexpr std::string_view kFilesInDatabase = "db";
std::unique_ptr<ObjectStore> openObjectStore(const std::string& where, store::Database& db);

}  // namespace tarvo::files
