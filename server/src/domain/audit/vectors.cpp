#include "domain/audit/audit.hpp"
#include "domain/vectors/registry.hpp"

namespace tarvo::domain::vectors {

void register_audit_vectors(Registry& registry) {
  registry.schemas["AuditQuery"] = [](const Json& input, const std::string&) {
    return audit::validate_audit_query(input).summary();
  };
}

}  // namespace tarvo::domain::vectors
