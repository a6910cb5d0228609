#pragma once
// The demo office of `make run`.
#include <string>

#include "app/security.hpp"
#include "store/db.hpp"

namespace tarvo::app {

struct DemoCredentials {
  std::string phone;
  std::string password;
};

// Creates the demo office with staff, travellers and suppliers the first time; afterwards only gives its
// manager a fresh password. Either way answers the manager's credentials.
DemoCredentials seedDemo(store::Database& db, PasswordHasher& hasher);

}  // namespace tarvo::app
