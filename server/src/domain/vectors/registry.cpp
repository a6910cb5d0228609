/*
 * Builds one registry of named rules by passing the same object through each module's registration
 * function in turn, then hands it to the caller by value.
 */
#include "domain/vectors/registry.hpp"

namespace tarvo::domain::vectors {

Registry all_vectors() {
  Registry registry;
  register_auth_vectors(registry);
  register_audit_vectors(registry);
  register_travelers_vectors(registry);
  register_documents_vectors(registry);
  register_bookings_vectors(registry);
  register_suppliers_vectors(registry);
  register_finance_vectors(registry);
  register_reports_vectors(registry);
  register_sync_vectors(registry);
  return registry;
}

}  // namespace tarvo::domain::vectors
