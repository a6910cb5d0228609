#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvo {

// One file of the built interface as the build embeds it: zstd-compressed bytes inside one blob.
struct EmbeddedFile {
  std::string_view path;  // relative to the interface root, e.g. "assets/index-abc.js"
  std::size_t offset;
  std::size_t size;
};

// Written by the build from ui/dist (embed_assets).
std::span<const EmbeddedFile> embedded_files();
const unsigned char* embedded_blob();

// The built interface, compressed in memory, decompressed on request.
class EmbeddedAssets {
 public:
  EmbeddedAssets() = default;
  EmbeddedAssets(std::span<const EmbeddedFile> files, const unsigned char* blob);
  void add(std::string_view path, std::string_view compressed) { files_[path] = compressed; }

  bool contains(std::string_view path) const { return files_.count(path) > 0; }
  std::optional<std::string> read(std::string_view path) const;

 private:
  std::map<std::string_view, std::string_view, std::less<>> files_;
};

struct ResolvedAsset {
  std::string path;
  bool fallback = false;  // answered with index.html because nothing matched
};

// The request path made relative to the interface root: percent-decoded, without "." and "..", no leading
// "/".
std::string normalise_asset_path(std::string_view request_path);

// The path, the path + ".html", the path + "/index.html", else index.html: every route of the interface
// loads the interface, whose router then shows the right screen.
ResolvedAsset resolve_asset(const EmbeddedAssets& assets, std::string_view request_path);

std::string_view content_type_for(std::string_view path);

}  // namespace tarvo
