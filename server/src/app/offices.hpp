#pragma once
// Offices (tenants) with everything a new office starts with, and the rows of the sync feed.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "store/db.hpp"

namespace tarvo::app {

struct NewOffice {
  std::string name;
  std::string managerName;
  std::string managerPhone;
  std::string managerPasswordHash;
  bool mustChangePassword = false;
  bool demo = false;
};

struct CreatedOffice {
  std::string tenantId;
  std::string managerId;
};

// Inside the caller's transaction: the tenant, its three built-in roles, its manager, its settings, USD as
// office currency and the built-in service and document types.
CreatedOffice createOffice(store::Connection& conn, const NewOffice& office);

// Role id of a built-in role ("manager", "reception", "accountant") of a tenant.
std::string builtInRoleId(store::Connection& conn, const std::string& tenantId, const std::string& key);

// Locks the tenant's version counter until the transaction ends and answers its current value. Every writer
// of the sync feed takes this lock first, so versions of one tenant commit in the order they were given.
std::int64_t lockVersions(store::Connection& conn, const std::string& tenantId);
// Moves the locked counter to `latest` (the highest version written).
void advanceVersions(store::Connection& conn, const std::string& tenantId, std::int64_t latest);

// Takes `count` versions from the tenant's counter and returns the first. The counter row stays locked until
// the transaction ends, so versions of one tenant commit in the order they were taken.
std::int64_t reserveVersions(store::Connection& conn, const std::string& tenantId, std::int64_t count);

}  // namespace tarvo::app
