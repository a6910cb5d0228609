/*
 * Recognises a file by comparing its opening bytes with fixed signatures.
 */
#include "files/file_type.hpp"

namespace tarvo::files {

std::optional<std::string_view> typeOfBytes(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.starts_with("\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (bytes.starts_with("\x89PNG\r\n\x1A\n"sv)) return "image/png";
  // Bytes 4 to 7 hold a length that varies, so they are skipped.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv)
    return "image/webp";
  if (bytes.starts_with("%PDF-"sv)) return "application/pdf";
  return std::nullopt;
}

}  // namespace tarvo::files
