#pragma once
// Small helpers used everywhere: time stamps, ids, hashing of secrets.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::util {

using Clock = std::chrono::system_clock;

// UTC ISO 8601 with milliseconds and a trailing Z.
std::string isoTime(Clock::time_point t);
inline std::string nowIso() { return isoTime(Clock::now()); }

// A random version-4 UUID in lower case.
std::string newUuid();
// A version-7 UUID: the time in milliseconds leads, so ids written one after another sort together and an
// index on them grows at its end instead of touching pages all over.
std::string newTimeOrderedUuid();
// 8-4-4-4-12 hexadecimal digits, either case.
bool isUuid(std::string_view text);
// A real UTC instant in ISO 8601 form: YYYY-MM-DDTHH:MM:SS, optional fraction of 1 to 6 digits, then Z.
bool isInstant(std::string_view text);
// Ids are kept in lower case, so one UUID in two letter cases names one record.
std::string lowerAscii(std::string_view text);
// The words of a search text, split at spaces, tabs and line breaks.
std::vector<std::string> searchWords(std::string_view text);
// A random URL-safe token with `bytes` bytes of entropy.
std::string randomToken(std::size_t bytes = 32);
// Hex SHA-256: refresh tokens are stored only in this form.
std::string sha256Hex(std::string_view text);
// Tunes the allocator for a server: freed buffers are kept for the next request.
void keepFreedMemory();

}  // namespace tarvo::util
