/*
 * Looks up files embedded in the program as zstd frames and unpacks them on request. resolve_asset
 * turns a request path into the name of an embedded file, by way of normalise_asset_path and a few
 * candidate names, and falls back to index.html. That name is what read and content_type_for work
 * on.
 */
#include "main/assets.hpp"

#include <zstd.h>

#include <array>
#include <vector>

namespace tarvo {

EmbeddedAssets::EmbeddedAssets(std::span<const EmbeddedFile> files, const unsigned char* blob) {
  for (const auto& file : files)
    add(file.path, {reinterpret_cast<const char*>(blob) + file.offset, file.size});
}

std::optional<std::string> EmbeddedAssets::read(std::string_view path) const {
  const auto found = files_.find(path);
  if (found == files_.end()) return std::nullopt;
  const std::string_view compressed = found->second;
  const auto size = ZSTD_getFrameContentSize(compressed.data(), compressed.size());
  // A frame that does not state its unpacked size is treated as unreadable, because the buffer is
  // allocated from that size.
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) return std::nullopt;
  std::string bytes(size, '\0');
  const auto written = ZSTD_decompress(bytes.data(), bytes.size(), compressed.data(), compressed.size());
  if (ZSTD_isError(written) || written != size) return std::nullopt;
  return bytes;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a percent sign followed by two hex digits is decoded: "%41" gives 4 * 16 + 1 = 65, "A".
    // A cut-off "%4" or a "%zz" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string normalise_asset_path(std::string_view request_path) {
  // The query is cut off before decoding, so an encoded "%3F" stays part of the name. Decoding
  // comes before splitting, so "%2e%2e" counts as "..". The segments below point into this string.
  const std::string decoded = percent_decode(request_path.substr(0, request_path.find_first_of("?#")));
  std::vector<std::string_view> segments;
  std::string_view rest = decoded;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // At the root, ".." is dropped, so the result cannot climb above it: "/a/../../b" becomes
      // "b".
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string path;
  for (const auto segment : segments) {
    if (!path.empty()) path += '/';
    path += segment;
  }
  return path;
}

ResolvedAsset resolve_asset(const EmbeddedAssets& assets, std::string_view request_path) {
  const std::string path = normalise_asset_path(request_path);
  const std::string with_index = path.empty() ? "index.html" : path + "/index.html";
  // "/about" tries "about", "about.html" and "about/index.html" in that order. For the root the
  // first candidate is empty and is skipped. The flag is true only for the fallback.
  for (const auto& candidate : {path, path + ".html", with_index}) {
    if (!candidate.empty() && assets.contains(candidate)) return {candidate, false};
  }
  return {"index.html", true};
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const auto dot = path.rfind('.');
  // A dot in a folder name does not count: "v1.2/readme" has no extension.
  if (dot != std::string_view::npos && path.find('/', dot) == std::string_view::npos) {
    const std::string_view extension = path.substr(dot);
    for (const auto& [suffix, type] : kTypes) {
      // Sizes are compared first because std::equal reads as many characters as the suffix has.
      // Only the path's letters are lowered, so table entries must be lower case.
      if (extension.size() == suffix.size() &&
          std::equal(suffix.begin(), suffix.end(), extension.begin(),
                     [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); })) {
        return type;
      }
    }
  }
  return "application/octet-stream";
}

}  // namespace tarvo
