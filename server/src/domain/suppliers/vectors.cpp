#include "domain/suppliers/suppliers.hpp"
#include "domain/vectors/registry.hpp"

namespace tarvo::domain::vectors {

void register_suppliers_vectors(Registry& registry) {
  using Validate = validation::Result (*)(const Json&);
  const std::pair<const char*, Validate> schemas[] = {
      {"SupplierInput", suppliers::validate_supplier_input},
      {"UpdateSupplierInput", suppliers::validate_update_supplier_input},
      {"SupplierQuery", suppliers::validate_supplier_query},
  };
  for (const auto& [name, validate] : schemas) {
    registry.schemas[name] = [validate](const Json& input, const std::string&) {
      return validate(input).summary();
    };
  }
}

}  // namespace tarvo::domain::vectors
