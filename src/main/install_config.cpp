/*
 * Reads the installation settings and lays the updater's part of them over the built-in defaults.
 * install_config_json yields the text of a JSON object in every case, so updater_config can take
 * its result directly. Parsing does not throw: unusable text leaves the defaults in force.
 */
#include "main/install_config.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace tarvo {

std::string install_config_json(const std::vector<std::filesystem::path>& candidates,
                                std::ostream& diagnostics) {
  for (const auto& path : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto config = nlohmann::json::parse(text, nullptr, false);
    if (config.is_object()) return config.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The search ends at the first existing file, even a malformed one. An empty file lands here
    // too.
    diagnostics << "ignoring " << path.string() << ": not a JSON object; using the built-in settings\n";
    return "{}";
  }
  return "{}";
}

// Each field is replaced on its own: {"updater":{"endpoints":[],"pubkey":"k"}} keeps the default
// endpoint and takes the key k. Only the first endpoint counts.
UpdaterConfig updater_config(std::string_view config_json, UpdaterConfig defaults) {
  const auto config = nlohmann::json::parse(config_json, nullptr, false);
  const auto section = config.is_object() ? config.find("updater") : config.end();
  if (section == config.end() || !section->is_object()) return defaults;
  const auto endpoints = section->find("endpoints");
  if (endpoints != section->end() && endpoints->is_array() && !endpoints->empty() &&
      endpoints->front().is_string()) {
    defaults.endpoint = endpoints->front().get<std::string>();
  }
  const auto pubkey = section->find("pubkey");
  if (pubkey != section->end() && pubkey->is_string()) defaults.pubkey = pubkey->get<std::string>();
  return defaults;
}

}  // namespace tarvo
