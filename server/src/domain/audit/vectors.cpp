/*
 * Registers the audit query validator under the name AuditQuery in the given registry.
 */
#include "domain/audit/audit.hpp"
#include "domain/validation/vector_schemas.hpp"

namespace tarvo::domain::vectors {

void register_audit_vectors(Registry& registry) {
  add_schemas(registry, {{"AuditQuery", audit::validate_audit_query}});
}

}  // namespace tarvo::domain::vectors
