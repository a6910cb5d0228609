#include "domain/vectors/registry.hpp"

namespace tarvo::domain::vectors {

void register_suppliers_vectors(Registry& /*registry*/) {}

}  // namespace tarvo::domain::vectors
