#pragma once
// The demo office of `make run`.
#include <string>

#include "app/security.hpp"
#include "files/object_store.hpp"
#include "store/db.hpp"

namespace tarvo::app {

struct DemoCredentials {
  std::string phone;
  std::string password;
};

// Creates the demo office with staff, travellers, suppliers and documents (their files go to `files`) the
// first time; afterwards only gives its manager a fresh password. Either way answers the manager's
// credentials.
DemoCredentials seedDemo(store::Database& db, PasswordHasher& hasher, files::ObjectStore& files);

// The demo office's documents and their small files, inside the caller's transaction.
void seedDemoDocuments(store::Connection& conn, const std::string& tenantId, files::ObjectStore& files);

}  // namespace tarvo::app
