#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "update/minisign.hpp"
#include "update/version.hpp"

namespace tarvo::update {

struct Package {
  std::string url;
  Signature signature;
};

// The update server's static manifest: {"version", "notes"?, "pub_date"?, "platforms": {name: {"url",
// "signature"}}}, where a signature is the base64 text of the package's minisign signature file.
struct Manifest {
  std::string version_text;
  Version version;
  std::string notes;
  std::string pub_date;
  std::optional<Package> package;  // for the platform asked for; absent when the release has no build for it
};

// Reads the manifest; of its platforms only `platform` is read, so another platform's entry cannot spoil it.
Result<Manifest> parse_manifest(std::string_view json_text, std::string_view platform);

// This build's name in the manifest's platforms, such as "linux-x86_64".
std::string_view current_platform();

}  // namespace tarvo::update
