#pragma once
#include <span>
#include <string_view>

namespace tarvo::domain::data {

struct EmbeddedTable {
  std::string_view name;  // file name without ".json"
  std::string_view text;
};

// Generated at build time from ui/shared/data/*.json.
std::span<const EmbeddedTable> embedded_tables();

}  // namespace tarvo::domain::data
