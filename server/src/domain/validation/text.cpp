/*
 * Walks UTF-8 text one code point at a time and hands whole strings to ICU for case mapping and
 * decomposition. length, trim and collapse_spaces share next_code_point, which moves the caller's
 * position on by at least one byte, so their loops also end on malformed input. The ICU functions
 * go through UTF-16 with to_icu and from_icu.
 */
#include "domain/validation/text.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace tarvo::domain::text {

// Requires pos < s.size(). A bad lead byte or a cut-off sequence yields that one byte's value and
// moves pos by one. For C3 A9, extra is 1, the mask 0x1F leaves 3, and (3 << 6) | 0x29 gives
// U+00E9 with pos up by 2.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  const int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
  if (extra <= 0) {
    ++pos;
    return lead;
  }
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const std::size_t at = pos + i;
    if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) {
      ++pos;
      return lead;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[at]) & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t length(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < s.size(); ++count) next_code_point(s, pos);
  return count;
}

bool is_js_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::string trim(std::string_view s) {
  // begin at s.size() means only white space so far; end follows the last other character. " a b "
  // gives 1 and 4, and white space alone returns an empty string.
  std::size_t begin = s.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t at = pos;
    if (!is_js_space(next_code_point(s, pos))) {
      if (begin == s.size()) begin = at;
      end = pos;
    }
  }
  return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

std::string collapse_spaces(std::string_view s) {
  std::string out;
  bool in_space = false;
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t at = pos;
    if (is_js_space(next_code_point(s, pos))) {
      if (!in_space) out += ' ';
      in_space = true;
    } else {
      // Copies the original bytes instead of re-encoding them, so malformed ones come through
      // unchanged.
      out.append(s.substr(at, pos - at));
      in_space = false;
    }
  }
  return out;
}

namespace {

icu::UnicodeString to_icu(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string from_icu(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

std::string to_upper(std::string_view s) {
  auto value = to_icu(s);
  return from_icu(value.toUpper(icu::Locale::getRoot()));
}

std::string to_lower(std::string_view s) {
  auto value = to_icu(s);
  return from_icu(value.toLower(icu::Locale::getRoot()));
}

std::string nfd(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
  // ICU owns the normalizer, so it is not deleted here; a failure in either step returns the text
  // as given.
  if (U_FAILURE(status)) return std::string(s);
  auto out = normalizer->normalize(to_icu(s), status);
  return U_FAILURE(status) ? std::string(s) : from_icu(out);
}

}  // namespace tarvo::domain::text
