#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

inline constexpr const char* kInstallConfigFile = "tarvo.json";

// The body of the page's /config.json: the first installation settings file that exists among `candidates`
// as a JSON object, or "{}" when there is none. A file that is not a JSON object also answers "{}" and
// costs one line on `diagnostics`.
std::string install_config_json(const std::vector<std::filesystem::path>& candidates,
                                std::ostream& diagnostics);

struct UpdaterConfig {
  std::string endpoint;
  std::string pubkey;
};

// The section "updater" of the settings ({"endpoints": [url], "pubkey": text}) over the build's defaults.
UpdaterConfig updater_config(std::string_view config_json, UpdaterConfig defaults);

}  // namespace tarvo
