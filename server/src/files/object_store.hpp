#pragma once
// Where the bytes of document files live. Keys are made by the server from ids
// ("{tenant}/travelers/{traveler}/{document}"); a store still refuses any key that could leave its root or
// its office.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::files {

// An object's size and its first bytes.
struct ObjectHead {
  std::size_t size = 0;
  std::string start;
  bool operator==(const ObjectHead&) const = default;
};

class ObjectStore {
 public:
  virtual ~ObjectStore() = default;
  // Replaces the object whole: readers see the old bytes or the new ones, never a part.
  virtual void put(std::string_view tenantId, std::string_view key, std::string_view bytes) = 0;
  virtual std::optional<std::string> get(std::string_view tenantId, std::string_view key) const = 0;
  // The size and at most `count` first bytes, without reading the rest.
  virtual std::optional<ObjectHead> head(std::string_view tenantId, std::string_view key,
                                         std::size_t count) const = 0;
};

// Segments of letters, digits, "-" and "_" joined by "/": nothing that names a parent or an absolute path.
bool isSafeKey(std::string_view key);

// Every store's gate: a safe key under the office's own "{tenantId}/" and, for a write, no more bytes than a
// document file may hold; anything else throws std::invalid_argument.
void checkKey(std::string_view tenantId, std::string_view key);
void checkObject(std::string_view tenantId, std::string_view key, std::string_view bytes);

// One file per object under a root folder (made on the first write), written to a temporary file, synced and
// renamed into place.
class FolderStore final : public ObjectStore {
 public:
  explicit FolderStore(std::filesystem::path root);
  void put(std::string_view tenantId, std::string_view key, std::string_view bytes) override;
  std::optional<std::string> get(std::string_view tenantId, std::string_view key) const override;
  std::optional<ObjectHead> head(std::string_view tenantId, std::string_view key,
                                 std::size_t count) const override;

 private:
  std::filesystem::path pathOf(std::string_view tenantId, std::string_view key) const;
  std::filesystem::path root_;
};

}  // namespace tarvo::files
