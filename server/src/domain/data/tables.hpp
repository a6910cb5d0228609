#pragma once
// The constant tables shared with the interface (ui/shared/data/*.json), compiled into the program.
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvo::domain::data {

// The parsed table of ui/shared/data/<name>.json; parsed once, on first use. Throws std::out_of_range for an
// unknown name.
const nlohmann::json& table(std::string_view name);

}  // namespace tarvo::domain::data
