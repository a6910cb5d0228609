/*
 * Helpers for UTC times, UUIDs, random tokens, hashes, ASCII text and allocator settings. Both
 * UUID makers fill 16 bytes and hand them to formatUuid(), which stamps the version and prints
 * them. Random bytes and hashes come from libsodium, which expects sodium_init() to have run
 * first. The functions share no state, but keepFreedMemory() changes malloc for the whole process.
 */
#include "util/util.hpp"

#include <malloc.h>
#include <sodium.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace tarvo::util {

std::string isoTime(Clock::time_point t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  // Division rounds towards zero, so times before 1970 need the second below: -1 ms gives second
  // -1 and, through the remainder shifted by 1000 below, 999 ms, that is 23:59:59.999.
  if (ms % 1000 < 0) --secs;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(((ms % 1000) + 1000) % 1000));
  return buf;
}

namespace {

std::string formatUuid(std::array<unsigned char, 16> b, unsigned version) {
  // The version takes the high half of byte 6 and the variant the top two bits of byte 8, so the
  // third group starts with the version digit and the fourth with 8, 9, a or b.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | (version << 4));
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return out;
}

}  // namespace

std::string newUuid() {
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  return formatUuid(b, 4);
}

std::string newTimeOrderedUuid() {
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  const auto ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
  // The low 48 bits of the millisecond count go first, highest byte first, so ids sort by creation
  // time as text too. Ids of the same millisecond differ only in their random rest and have no
  // order among themselves.
  for (int i = 0; i < 6; ++i)
    b[static_cast<std::size_t>(i)] = static_cast<unsigned char>(ms >> (8 * (5 - i)));
  return formatUuid(b, 7);
}

// Checks the form only: hex digits of either case with four hyphens, whatever the version or
// variant.
bool isUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

std::string randomToken(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  // The length includes the terminator sodium writes, which the resize below cuts off: 32 bytes
  // give 43 characters.
  std::string out(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::string sha256Hex(std::string_view text) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // Two digits per byte and one place for the terminator: 65 characters, of which 64 remain after
  // pop_back().
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

bool isInstant(std::string_view t) {
  // Returns -1 for a non-digit or a position past the end, which the range checks below then
  // refuse.
  auto digits = [&](std::size_t at, std::size_t n) {
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (i >= t.size() || t[i] < '0' || t[i] > '9') return -1;
      value = value * 10 + (t[i] - '0');
    }
    return value;
  };
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
      t.back() != 'Z')
    return false;
  const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1) return false;
  // February is listed with 29 days, so 2023-02-29 passes the table and is refused by the leap
  // year test.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
  const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  if (t.size() == 20) return true;
  // Twenty characters before the fraction and the Z are taken off: a text of 24 characters has 3
  // fraction digits. Length 20 has already returned, so this cannot wrap below zero.
  const std::size_t fraction = t.size() - 21;
  return t[19] == '.' && fraction >= 1 && fraction <= 6 && digits(20, fraction) >= 0;
}

// Changes A to Z only, whatever the locale; bytes of UTF-8 letters stay as they are.
std::string lowerAscii(std::string_view text) {
  std::string out{text};
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::vector<std::string> searchWords(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find_first_of(" \t\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // Neighbouring separators give an empty piece, which is skipped, so blank text yields no
    // words. Repeated words are kept.
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

void keepFreedMemory() {
  // Document files and whole-office reads pass through buffers of megabytes (bodies, database results,
  // answers). Freed memory is kept for the next request instead of going back to the kernel each time, which
  // would cost a page fault per 4 KiB when it is touched again. Without these calls the limits follow each
  // freed buffer's size.
  mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
  // Applies to free memory at the top of the heap; buffers from 16 MiB up are normally mapped on
  // their own and go back to the kernel when freed.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace tarvo::util
