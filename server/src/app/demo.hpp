#pragma once
// The demo office of `make run`.
#include <string>
#include <vector>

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

// A file of a demo document, written once the records are committed (a store may write in a transaction of
// its own).
struct DemoFile {
  std::string tenantId, key, bytes;
};

// The demo office's documents, inside the caller's transaction; answers their files.
std::vector<DemoFile> seedDemoDocuments(store::Connection& conn, const std::string& tenantId);

}  // namespace tarvo::app
