#pragma once
// Sound records of every kind a device pushes, for tests that need one of each.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvo::test {

using nlohmann::json;

// A record of `entity` that the shared rules accept; `n` makes names and numbers unique.
json soundRecord(const std::string& entity, const std::string& id, int n = 0);
// Every kind a device pushes.
const std::vector<std::string>& pushedKinds();

}  // namespace tarvo::test
