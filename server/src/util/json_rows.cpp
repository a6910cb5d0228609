/*
 * Builds the text of a JSON array by appending to a single buffer. row() closes the object before
 * it and opens the next, field() writes a key and then its value, and finish() closes what is open
 * and moves the buffer out. Two flags carry the punctuation from call to call, so row() has to
 * come before the first field().
 */
#include "util/json_rows.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tarvo::util {
namespace {

// Whether any of the eight bytes of `word` is a control character, a quote or a backslash.
bool needsEscape(std::uint64_t word) {
  // Subtracting sets the top bit of a byte that was too small. Masking with ~word ignores bytes
  // from 0x80 up, so UTF-8 text passes. A borrow starts only at a byte that is itself a hit, so
  // the answer for the whole word is exact.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const auto zeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  return (((word - kOnes * 0x20) & ~word) | zeroByte(word ^ (kOnes * '"')) |
          zeroByte(word ^ (kOnes * '\\'))) &
         kHighs;
}

void appendString(std::string& out, std::string_view value) {
  out += '"';
  // Texts are mostly ids and names with nothing to escape: eight bytes are passed over at a time.
  std::size_t run = 0, i = 0;
  for (; i + 8 <= value.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, value.data() + i, 8);
    // The loop below rescans this word byte by byte, and also takes a tail shorter than eight
    // bytes.
    if (needsEscape(word)) break;
  }
  for (; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c != '"' && c != '\\' && c >= 0x20) continue;
    // Copies the plain stretch since the last escape: for a"b it appends a, then the escaped
    // quote, and b follows after the loop.
    out.append(value.substr(run, i - run));
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    }
    run = i + 1;
  }
  out.append(value.substr(run));
  out += '"';
}

void appendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {  // JSON has no such numbers
    out += "null";
    return;
  }
  char digits[32];
  // Gives the shortest digits that read back as the same double, at most 24 characters.
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

}  // namespace

JsonRows& JsonRows::row() {
  // The closing brace waits for the next row or finish(), so an array without rows ends as [].
  if (inRow_) text_ += "},";
  text_ += '{';
  inRow_ = true;
  firstField_ = true;
  return *this;
}

void JsonRows::key(std::string_view name) {
  if (!firstField_) text_ += ',';
  firstField_ = false;
  text_ += '"';
  text_ += name;
  text_ += "\":";
}

JsonRows& JsonRows::field(std::string_view name, std::string_view value) {
  key(name);
  appendString(text_, value);
  return *this;
}

JsonRows& JsonRows::field(std::string_view name, double value) {
  key(name);
  appendNumber(text_, value);
  return *this;
}

JsonRows& JsonRows::field(std::string_view name, const std::optional<std::string>& value) {
  return field(name, value ? std::optional<std::string_view>{*value} : std::nullopt);
}

JsonRows& JsonRows::field(std::string_view name, std::optional<std::string_view> value) {
  if (!value) {
    key(name);
    text_ += "null";
    return *this;
  }
  return field(name, *value);
}

JsonRows& JsonRows::field(std::string_view name, const std::optional<double>& value) {
  if (!value) {
    key(name);
    text_ += "null";
    return *this;
  }
  return field(name, *value);
}

std::string JsonRows::finish() && {
  if (inRow_) text_ += '}';
  text_ += ']';
  return std::move(text_);
}

}  // namespace tarvo::util
