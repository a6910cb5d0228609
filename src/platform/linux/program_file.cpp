/*
 * Replaces an installed program on disk and starts the new one in the same process. The new
 * contents go to a temporary file in the program's own folder, which is flushed, closed and then
 * renamed over the old file, so the program's path holds either the whole old file or the whole
 * new one. A failure before or at the rename removes the temporary file and leaves the old program
 * in place.
 */
#include "platform/program_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace tarvo {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  int close() {
    // Setting the descriptor to -1 makes a second close harmless, so the destructor can follow an
    // explicit close.
    const int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

Error system_error(const std::string& what) { return fail(what + ": " + std::strerror(errno)); }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // A signal may interrupt a write before any byte is taken; a short write just drops the
    // written part and loops.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes the new file beside the old one and fsyncs it; the caller renames it into place.
Result<Done> write_new_file(const std::string& path, int fd, mode_t mode, std::string_view contents) {
  if (!write_all(fd, contents)) return system_error("cannot write " + path);
  // mkstemp creates the file for its owner alone, so without this step other users could not run
  // the program.
  if (::fchmod(fd, mode) != 0) return system_error("cannot set the permissions of " + path);
  if (::fsync(fd) != 0) return system_error("cannot flush " + path);
  return Done{};
}

}  // namespace

Result<Done> check_replaceable(const std::filesystem::path& program) {
  const auto folder = program.parent_path();
  // A rename changes the folder's entries, not the old file, so the folder's permissions decide.
  if (program.empty() || ::access(folder.c_str(), W_OK | X_OK) != 0) {
    return fail("the installed program in " + folder.string() +
                " cannot be replaced by this user; update it with the system's package manager");
  }
  return Done{};
}

Result<Done> replace_program(const std::filesystem::path& program, std::string_view contents) {
  struct stat old_file {};
  // The mask drops the file type bits, so 0100755 becomes 0755; a missing program gets 0755.
  const mode_t mode = ::stat(program.c_str(), &old_file) == 0 ? (old_file.st_mode & 07777) : 0755;
  std::string temp = (program.parent_path() / ".tarvo-update-XXXXXX").string();
  Fd file(::mkstemp(temp.data()));
  if (file.get() < 0) return system_error("cannot create a file beside " + program.string());
  auto written = write_new_file(temp, file.get(), mode, contents);
  // Closed by hand because close can still report a failed write, which the destructor would
  // swallow.
  if (written.ok() && file.close() != 0) written = system_error("cannot close " + temp);
  if (written.ok() && ::rename(temp.c_str(), program.c_str()) != 0) {
    written = system_error("cannot move the new program into " + program.string());
  }
  if (!written.ok()) {
    ::unlink(temp.c_str());
    return written;
  }
  // The rename itself survives a power cut only once the folder is flushed.
  Fd folder(::open(program.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
  return Done{};
}

Result<Done> restart_program(const std::filesystem::path& program, char** argv) {
  // The new path takes the place of argv[0]; the other arguments follow unchanged, up to the null
  // that execv needs.
  std::vector<char*> arguments{const_cast<char*>(program.c_str())};
  for (char** rest = argv + 1; *rest != nullptr; ++rest) arguments.push_back(*rest);
  arguments.push_back(nullptr);
  ::execv(program.c_str(), arguments.data());
  // Reached only when execv fails, since on success it does not return.
  return system_error("cannot start " + program.string());
}

}  // namespace tarvo
