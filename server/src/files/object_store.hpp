#pragma once
// Where the bytes of document files live. Keys are made by the server from ids
// ("{tenant}/travelers/{traveler}/{document}"); a store still refuses any key that could leave its root or
// its office.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::files {

// An object's size and its first bytes.
struct ObjectHead {
  std::size_t size = 0;
  std::string start;
  bool operator==(const ObjectHead&) const = default;
};

// The new bytes of one object, taken piece by piece. Nothing of them shows until commit, which replaces the
// object whole; a writer dropped before its commit leaves nothing behind.
class ObjectWriter {
 public:
  virtual ~ObjectWriter() = default;
  // Throws std::invalid_argument past the most a document file may hold.
  virtual void write(std::string_view bytes) = 0;
  virtual void commit() = 0;
};

// An object's bytes as they are read: the size at once, the pieces in order as they come.
class ObjectStream {
 public:
  virtual ~ObjectStream() = default;
  virtual std::size_t size() const = 0;
  // The next piece, waiting for it; nullopt after the last. Throws when the read failed.
  virtual std::optional<std::string> next() = 0;
};

class ObjectStore {
 public:
  virtual ~ObjectStore() = default;
  // Readers see the old bytes or the new ones, never a part.
  virtual std::unique_ptr<ObjectWriter> open(std::string_view tenantId, std::string_view key) = 0;
  // Hands the object's bytes to `visit` piece by piece, in order; false when there is none.
  virtual bool read(std::string_view tenantId, std::string_view key,
                    const std::function<void(std::string_view)>& visit) const = 0;
  // The size and at most `count` first bytes, without reading the rest.
  virtual std::optional<ObjectHead> head(std::string_view tenantId, std::string_view key,
                                         std::size_t count) const = 0;

  // The whole object in pieces that, joined in order, are its bytes; nullopt when there is none. By default
  // one piece, through get.
  virtual std::optional<std::vector<std::string>> pieces(std::string_view tenantId,
                                                         std::string_view key) const;

  // The object to send on while the rest is read; nullptr when there is none. By default its pieces, all
  // read first.
  virtual std::unique_ptr<ObjectStream> stream(std::string_view tenantId, std::string_view key) const;

  // The whole object at once, through open and read.
  void put(std::string_view tenantId, std::string_view key, std::string_view bytes);
  std::optional<std::string> get(std::string_view tenantId, std::string_view key) const;
};

// Segments of letters, digits, "-" and "_" joined by "/": nothing that names a parent or an absolute path.
bool isSafeKey(std::string_view key);

// Every store's gate: a safe key under the office's own "{tenantId}/" and, for a write, no more bytes than a
// document file may hold; anything else throws std::invalid_argument.
void checkKey(std::string_view tenantId, std::string_view key);
void checkSize(std::size_t bytes);

// One file per object under a root folder (made on the first write), written to a temporary file beside it
// as the bytes come, synced and renamed into place.
class FolderStore final : public ObjectStore {
 public:
  explicit FolderStore(std::filesystem::path root);
  std::unique_ptr<ObjectWriter> open(std::string_view tenantId, std::string_view key) override;
  bool read(std::string_view tenantId, std::string_view key,
            const std::function<void(std::string_view)>& visit) const override;
  std::optional<ObjectHead> head(std::string_view tenantId, std::string_view key,
                                 std::size_t count) const override;

 private:
  std::filesystem::path pathOf(std::string_view tenantId, std::string_view key) const;
  std::filesystem::path root_;
};

}  // namespace tarvo::files
