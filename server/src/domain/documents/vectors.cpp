#include "domain/vectors/registry.hpp"

namespace tarvo::domain::vectors {

void register_documents_vectors(Registry& /*registry*/) {}

}  // namespace tarvo::domain::vectors
