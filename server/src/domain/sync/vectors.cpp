#include "domain/vectors/registry.hpp"

namespace tarvo::domain::vectors {

void register_sync_vectors(Registry& /*registry*/) {}

}  // namespace tarvo::domain::vectors
