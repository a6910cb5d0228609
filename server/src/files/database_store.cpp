#include "files/database_store.hpp"

#include "util/util.hpp"

namespace tarvo::files {

void DatabaseStore::put(std::string_view tenantId, std::string_view key, std::string_view bytes) {
  checkObject(tenantId, key, bytes);
  store::transaction(db_, [&](store::Connection& c) {
    c.query(
        "INSERT INTO file_objects (tenant_id, file_key, bytes, updated_at) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (tenant_id, file_key) DO UPDATE SET bytes = excluded.bytes, updated_at = "
        "excluded.updated_at",
        {std::string{tenantId}, std::string{key}, store::Bytes{std::string{bytes}}, util::nowIso()});
  });
}

std::optional<std::string> DatabaseStore::get(std::string_view tenantId, std::string_view key) const {
  checkKey(tenantId, key);
  auto found = store::read(db_, [&](store::Connection& c) {
    return c.query("SELECT bytes FROM file_objects WHERE tenant_id = ?1 AND file_key = ?2",
                   {std::string{tenantId}, std::string{key}});
  });
  if (found.empty()) return std::nullopt;
  return std::move(found).one().bytes(0);
}

std::optional<ObjectHead> DatabaseStore::head(std::string_view tenantId, std::string_view key,
                                              std::size_t count) const {
  checkKey(tenantId, key);
  // Both engines read a slice of a large value without loading the rest.
  auto found = store::read(db_, [&](store::Connection& c) {
    return c.query(
        "SELECT length(bytes), substr(bytes, 1, ?3) FROM file_objects WHERE tenant_id = ?1 AND file_key = ?2",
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
