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
    diagnostics << "ignoring " << path.string() << ": not a JSON object; using the built-in settings\n";
    return "{}";
  }
  return "{}";
}

}  // namespace tarvo
