#pragma once

#include <string>
#include <vector>

namespace tarvo {

// Lower-case hexadecimal digits, two per byte, most significant nibble first.
inline std::string hex_encode(const std::vector<unsigned char>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

}  // namespace tarvo
