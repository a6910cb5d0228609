#pragma once
// The type of a file by its first bytes, among the types documents may hold.
#include <optional>
#include <string_view>

namespace tarvo::files {

// "image/jpeg", "image/png", "image/webp" or "application/pdf"; nullopt for anything else.
std::optional<std::string_view> typeOfBytes(std::string_view bytes);

}  // namespace tarvo::files
