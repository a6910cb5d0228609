/*
 * Gives access to the embedded JSON tables by name. The first call parses all of them into a
 * static map, and later calls only look up.
 */
#include "domain/data/tables.hpp"

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "domain/data/embedded_tables.hpp"

namespace tarvo::domain::data {

const nlohmann::json& table(std::string_view name) {
  // A malformed table makes the first call throw whichever name was asked for. std::less<> lets
  // find() take the string_view without building a string.
  static const std::map<std::string, nlohmann::json, std::less<>> parsed = [] {
    std::map<std::string, nlohmann::json, std::less<>> tables;
    for (const auto& entry : embedded_tables()) tables.emplace(entry.name, nlohmann::json::parse(entry.text));
    return tables;
  }();
  auto found = parsed.find(name);
  if (found == parsed.end()) throw std::out_of_range("unknown data table: " + std::string(name));
  return found->second;
}

}  // namespace tarvo::domain::data
