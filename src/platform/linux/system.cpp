/*
 * Answers the program's questions to the system: where user data and the executable live, random
 * bytes from OpenSSL, and debug output through GLib.
 */
#include <glib.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>
#include <string>

#include "platform/system.hpp"

namespace tarvo {

Result<std::filesystem::path> user_data_dir() {
  const char* dir = g_get_user_data_dir();
  if (dir == nullptr || *dir == '\0') return fail("the user's data folder could not be determined");
  return std::filesystem::path(dir);
}

std::filesystem::path running_program() {
  std::error_code ec;
  // Once the running file has been replaced, Linux adds " (deleted)" to this link, so read the
  // path before an update.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

std::filesystem::path executable_dir() {
  const auto program = running_program();
  return program.empty() ? std::filesystem::current_path() : program.parent_path();
}

Result<std::vector<unsigned char>> secure_random_bytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  // RAND_bytes takes an int, so the range is tested before the cast.
  if (count > INT_MAX || RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
    char text[256];
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return fail(text);
  }
  return bytes;
}

void debug_log(std::string_view line) {
  // The precision bounds the read, as a string_view need not end in NUL.
  g_log("tarvo", G_LOG_LEVEL_DEBUG, "%.*s", static_cast<int>(line.size()), line.data());
}

}  // namespace tarvo
