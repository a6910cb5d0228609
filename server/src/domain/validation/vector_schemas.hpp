#pragma once
// Registers rule sets that do not depend on the day as shared-vector schemas.
#include <initializer_list>
#include <string>
#include <utility>

#include "domain/validation/rules.hpp"
#include "domain/vectors/registry.hpp"

namespace tarvo::domain::vectors {

using Validate = validation::Result (*)(const Json& input);

inline void add_schemas(Registry& registry, std::initializer_list<std::pair<const char*, Validate>> schemas) {
  for (const auto& [name, validate] : schemas) {
    registry.schemas[name] = [validate](const Json& input, const std::string&) {
      return validate(input).summary();
    };
  }
}

}  // namespace tarvo::domain::vectors
