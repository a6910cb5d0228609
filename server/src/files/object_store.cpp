/*
 * Keeps objects as files under a root folder and supplies the defaults and checks that stores
 * share. A write goes to a temporary file beside its target, and commit renames it into place, so
 * readers see either the old object or the new one. The base class builds put on open, and get on
 * head and read; pieces falls back on get, and stream on pieces. Keys are checked before a path is
 * made from them.
 */
#include "files/object_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "domain/documents/documents.hpp"
#include "util/util.hpp"

namespace tarvo::files {
namespace {

namespace fs = std::filesystem;

// A dot is not allowed, so neither "." nor ".." can be a segment.
bool safeSegment(std::string_view segment) {
  return !segment.empty() && std::ranges::all_of(segment, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

constexpr std::size_t kReadPiece = 1 << 20;

// Closes a descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() { close(); }
  // Resetting fd makes a second call harmless: the number may by then belong to another open file.
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// One write may take only part of the bytes, so the loop goes on with the rest; an interrupted
// call is repeated.
void writeAll(int fd, std::string_view bytes, const fs::path& file) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write " + file.string());
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The object's size and its first `count` bytes, or nullopt when there is none.
// Objects are replaced by renaming, never written in place, so the size holds while the file is open.
std::optional<ObjectHead> readHead(const fs::path& file, std::size_t count) {
  Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) {
    // ENOTDIR means that a parent in the path is a plain file, so the object cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw std::runtime_error("cannot open " + file.string());
  }
  struct stat status {};
  if (::fstat(in.fd, &status) != 0) throw std::runtime_error("cannot read " + file.string());
  ObjectHead head{static_cast<std::size_t>(status.st_size), {}};
  // A 5-byte file asked for 12 bytes gives 5; a count of 0 gives the size alone.
  head.start.resize(std::min(head.size, count));
  for (std::size_t done = 0; done < head.start.size();) {
    const ssize_t n = ::read(in.fd, head.start.data() + done, head.start.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("cannot read " + file.string());
    if (n == 0) {
      head.start.resize(done);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return head;
}

class FolderWriter final : public ObjectWriter {
 public:
  // The temporary file sits in the target's folder so that the rename stays within one file
  // system, and its random suffix keeps concurrent writers of a key apart.
  explicit FolderWriter(fs::path file)
      : file_{std::move(file)}, temp_{file_.string() + ".tmp-" + util::randomToken(9)} {
    fs::create_directories(file_.parent_path());
    out_.fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out_.fd < 0) throw std::runtime_error("cannot create " + temp_.string());
  }
  // An upload dropped before its commit leaves the old object untouched and removes its own file;
  // a failed removal is ignored, as a destructor must not throw.
  ~FolderWriter() override {
    if (committed_) return;
    out_.close();
    std::error_code ignored;
    fs::remove(temp_, ignored);
  }
  FolderWriter(const FolderWriter&) = delete;
  FolderWriter& operator=(const FolderWriter&) = delete;

  void write(std::string_view bytes) override {
    // Checked before anything is written, so a refused piece changes neither the count nor the
    // file.
    checkSize(size_ + bytes.size());
    size_ += bytes.size();
    writeAll(out_.fd, bytes, temp_);
  }

  void commit() override {
    // The bytes must reach the disk before the rename, or a crash could leave the object's name on
    // incomplete content.
    if (::fsync(out_.fd) != 0) throw std::runtime_error("cannot sync " + temp_.string());
    out_.close();
    std::error_code renamed;
    fs::rename(temp_, file_, renamed);
    if (renamed) throw std::runtime_error("cannot move " + temp_.string() + " into place");
    committed_ = true;
    // The rename itself survives a crash once the folder is synced.
    Descriptor folder{::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0) ::fsync(folder.fd);
  }

 private:
  // The order matters: temp_ is built from file_ after the path has been moved into it.
  fs::path file_, temp_;
  Descriptor out_{-1};
  std::size_t size_ = 0;
  bool committed_ = false;
};

// Pieces read before the first is handed over.
class HeldPieces final : public ObjectStream {
 public:
  explicit HeldPieces(std::vector<std::string> pieces) : pieces_{std::move(pieces)} {
    for (const auto& piece : pieces_) size_ += piece.size();
  }
  std::size_t size() const override { return size_; }
  std::optional<std::string> next() override {
    if (next_ == pieces_.size()) return std::nullopt;
    // Each piece is moved out, so the stream can be walked once; size_ was summed beforehand and
    // stays right.
    return std::move(pieces_[next_++]);
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0, size_ = 0;
};

}  // namespace

std::unique_ptr<ObjectStream> ObjectStore::stream(std::string_view tenantId, std::string_view key) const {
  auto all = pieces(tenantId, key);
  if (!all) return nullptr;
  return std::make_unique<HeldPieces>(std::move(*all));
}

// If write or commit throws, the writer is destroyed uncommitted.
void ObjectStore::put(std::string_view tenantId, std::string_view key, std::string_view bytes) {
  auto writer = open(tenantId, key);
  writer->write(bytes);
  writer->commit();
}

std::optional<std::string> ObjectStore::get(std::string_view tenantId, std::string_view key) const {
  const auto size = head(tenantId, key, 0);
  if (!size) return std::nullopt;
  std::string bytes;
  bytes.reserve(size->size);  // one allocation whatever the number of pieces; only a hint if it changes
  // The object can vanish between head and read, so the second lookup may also find nothing.
  if (!read(tenantId, key, [&](std::string_view piece) { bytes.append(piece); })) return std::nullopt;
  return bytes;
}

// The default is a single piece holding everything; an empty object gives one empty piece, not
// nullopt.
std::optional<std::vector<std::string>> ObjectStore::pieces(std::string_view tenantId,
                                                            std::string_view key) const {
  auto bytes = get(tenantId, key);
  if (!bytes) return std::nullopt;
  std::vector<std::string> whole;
  whole.push_back(std::move(*bytes));
  return whole;
}

// Empty segments are refused, so "a//b", "/a" and "a/" all fail.
bool isSafeKey(std::string_view key) {
  if (key.empty() || key.size() > 512) return false;
  for (std::size_t start = 0;;) {
    const auto slash = key.find('/', start);
    // Without a further slash the length is still larger than what remains, so substr takes the
    // rest.
    if (!safeSegment(key.substr(start, slash - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// The slash must follow the tenant directly: tenant "t1" may use "t1/a" but not "t12/a", nor "t1"
// alone.
void checkKey(std::string_view tenantId, std::string_view key) {
  if (!safeSegment(tenantId) || !isSafeKey(key) || !key.starts_with(tenantId) ||
      key.substr(tenantId.size(), 1) != "/")
    throw std::invalid_argument("object key refused");
}

// A size equal to the limit still passes.
void checkSize(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(domain::documents::kMaxFileBytes))
    throw std::invalid_argument("object too large");
}

FolderStore::FolderStore(fs::path root) : root_{std::move(root)} {}

fs::path FolderStore::pathOf(std::string_view tenantId, std::string_view key) const {
  checkKey(tenantId, key);
  return root_ / fs::path(std::string{key});
}

std::unique_ptr<ObjectWriter> FolderStore::open(std::string_view tenantId, std::string_view key) {
  return std::make_unique<FolderWriter>(pathOf(tenantId, key));
}

// The view given to visit lasts only for that call, as the next read reuses the buffer. An empty
// object returns true without a visit.
bool FolderStore::read(std::string_view tenantId, std::string_view key,
                       const std::function<void(std::string_view)>& visit) const {
  const fs::path file = pathOf(tenantId, key);
  Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw std::runtime_error("cannot open " + file.string());
  }
  std::string piece(kReadPiece, '\0');
  for (;;) {
    const ssize_t n = ::read(in.fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("cannot read " + file.string());
    if (n == 0) return true;
    visit(std::string_view{piece}.substr(0, static_cast<std::size_t>(n)));
  }
}

std::optional<ObjectHead> FolderStore::head(std::string_view tenantId, std::string_view key,
                                            std::size_t count) const {
  return readHead(pathOf(tenantId, key), count);
}

}  // namespace tarvo::files
