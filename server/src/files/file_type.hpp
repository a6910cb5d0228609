#pragma once
// The type of a file by its first bytes, among the types documents may hold.
#include <cstddef>
#include <optional>
#include <string_view>

namespace tarvo::files {

// The first bytes of a file are enough: typeOfBytes looks at no more than these.
inline constexpr std::size_t kTypeBytes = 12;

// "image/jpeg", "image/png", "image/webp" or "application/pdf"; nullopt for anything else.
std::optional<std::string_view> typeOfBytes(std::string_view bytes);

}  // namespace tarvo::files
