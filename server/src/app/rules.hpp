#pragma once
// Routes validate with the shared rule sets of the domain library; this turns their outcome into a reply.
#include <nlohmann/json.hpp>

#include "app/api_error.hpp"
#include "domain/audit/audit.hpp"
#include "domain/auth/permissions.hpp"
#include "domain/auth/schemas.hpp"

namespace tarvo::app {

// The validated, normalised input (unknown members dropped), or the 422 envelope with each field's first
// message.
inline nlohmann::json validated(const domain::validation::Result& result) {
  if (result.ok()) return result.value;
  std::vector<FieldError> details;
  for (const auto& [path, message] : result.errors) details.push_back({path, message});
  throw invalid(std::move(details));
}

}  // namespace tarvo::app
