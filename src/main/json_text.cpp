/*
 * Appends JSON text to a caller's string without building JSON objects. Strings are scanned from
 * left to right, with plain runs copied whole and only special or malformed bytes replaced.
 * Numbers go through std::to_chars, which ignores the locale and writes into a small stack buffer.
 */
#include "main/json_text.hpp"

#include <charconv>
#include <cmath>

namespace tarvo {
namespace {

// Length of the well-formed UTF-8 sequence starting at text[i] (RFC 3629), or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  // The bounds test comes first, so byte(k) is read only inside the text; the range checks below
  // rely on this before they look at byte(1).
  const auto continuation = [&](std::size_t k) { return i + k < text.size() && (byte(k) & 0xC0) == 0x80; };
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    // E0 followed by less than A0 is overlong, and ED followed by more than 9F is a surrogate; ED
    // A0 80 thus ends up as three U+FFFD.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F)) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    // F0 followed by less than 90 is overlong, and F4 followed by more than 8F lies past U+10FFFF.
    if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) return 0;
    return 4;
  }
  return 0;
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    default: {
      static constexpr char kDigits[] = "0123456789abcdef";
      out += "\\u00";
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
    }
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const std::size_t length = utf8_sequence_length(text, i)) {
        i += length;
        continue;
      }
    }
    // For a"b the run a is copied here, the quote is escaped, and plain moves to b, which the
    // append after the loop writes.
    out.append(text.substr(plain, i - plain));
    if (c >= 0x80) {
      out += "\xEF\xBF\xBD";
    } else {
      append_escape(out, c);
    }
    plain = ++i;
  }
  out.append(text.substr(plain));
  out += '"';
}

void append_json_integer(std::string& out, std::int64_t number) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  out.append(buffer, end);
}

void append_json_real(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  out += text;
  // 1.0 comes out of to_chars as 1 and gets its .0 here; 1e+22 already shows an exponent and
  // stays.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace tarvo
