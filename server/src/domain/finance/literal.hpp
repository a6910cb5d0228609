#pragma once
// Comparing a field with a short literal in hot loops: a literal of known length becomes a few loads and
// compares, where comparing with a C string calls memcmp every time.
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tarvo::domain::finance {

template <std::size_t N>
bool is(std::string_view text, const char (&literal)[N]) {
  return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

}  // namespace tarvo::domain::finance
