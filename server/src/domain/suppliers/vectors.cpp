/*
 * Adds the supplier validators to the registry under the names SupplierInput, UpdateSupplierInput
 * and SupplierQuery, so that they can be run by schema name.
 */
#include "domain/suppliers/suppliers.hpp"
#include "domain/validation/vector_schemas.hpp"

namespace tarvo::domain::vectors {

void register_suppliers_vectors(Registry& registry) {
  add_schemas(registry, {
                            {"SupplierInput", suppliers::validate_supplier_input},
                            {"UpdateSupplierInput", suppliers::validate_update_supplier_input},
                            {"SupplierQuery", suppliers::validate_supplier_query},
                        });
}

}  // namespace tarvo::domain::vectors
