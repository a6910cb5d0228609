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

bool safeSegment(std::string_view segment) {
  return !segment.empty() && std::ranges::all_of(segment, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Closes a descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

void writeAll(int fd, std::string_view bytes, const fs::path& file) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write " + file.string());
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The object's size and its first `count` bytes (all of them for nullopt), or nullopt when there is none.
// Objects are replaced by renaming, never written in place, so the size holds while the file is open.
std::optional<ObjectHead> readObject(const fs::path& file, std::optional<std::size_t> count) {
  Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw std::runtime_error("cannot open " + file.string());
  }
  struct stat status {};
  if (::fstat(in.fd, &status) != 0) throw std::runtime_error("cannot read " + file.string());
  ObjectHead head{static_cast<std::size_t>(status.st_size), {}};
  head.start.resize(std::min(head.size, count.value_or(head.size)));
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

}  // namespace

bool isSafeKey(std::string_view key) {
  if (key.empty() || key.size() > 512) return false;
  for (std::size_t start = 0;;) {
    const auto slash = key.find('/', start);
    if (!safeSegment(key.substr(start, slash - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

void checkKey(std::string_view tenantId, std::string_view key) {
  if (!safeSegment(tenantId) || !isSafeKey(key) || !key.starts_with(tenantId) ||
      key.substr(tenantId.size(), 1) != "/")
    throw std::invalid_argument("object key refused");
}

void checkObject(std::string_view tenantId, std::string_view key, std::string_view bytes) {
  checkKey(tenantId, key);
  if (bytes.size() > static_cast<std::size_t>(domain::documents::kMaxFileBytes))
    throw std::invalid_argument("object too large");
}

FolderStore::FolderStore(fs::path root) : root_{std::move(root)} {}

fs::path FolderStore::pathOf(std::string_view tenantId, std::string_view key) const {
  checkKey(tenantId, key);
  return root_ / fs::path(std::string{key});
}

void FolderStore::put(std::string_view tenantId, std::string_view key, std::string_view bytes) {
  checkObject(tenantId, key, bytes);
  const fs::path file = pathOf(tenantId, key);
  fs::create_directories(file.parent_path());
  const fs::path temp = file.string() + ".tmp-" + util::randomToken(9);
  {
    Descriptor out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.fd < 0) throw std::runtime_error("cannot create " + temp.string());
    try {
      writeAll(out.fd, bytes, temp);
      if (::fsync(out.fd) != 0) throw std::runtime_error("cannot sync " + temp.string());
    } catch (...) {
      fs::remove(temp);
      throw;
    }
  }
  std::error_code renamed;
  fs::rename(temp, file, renamed);
  if (renamed) {
    fs::remove(temp);
    throw std::runtime_error("cannot move " + temp.string() + " into place");
  }
  // The rename itself survives a crash once the folder is synced.
  Descriptor folder{::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd >= 0) ::fsync(folder.fd);
}

std::optional<std::string> FolderStore::get(std::string_view tenantId, std::string_view key) const {
  auto whole = readObject(pathOf(tenantId, key), std::nullopt);
  if (!whole) return std::nullopt;
  return std::move(whole->start);
}

std::optional<ObjectHead> FolderStore::head(std::string_view tenantId, std::string_view key,
                                            std::size_t count) const {
  return readObject(pathOf(tenantId, key), count);
}

}  // namespace tarvo::files
