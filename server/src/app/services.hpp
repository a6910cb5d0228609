#pragma once
// What every route module works with: the database, the token signer, the password hasher and the document
// files with the signer of their addresses.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/router.hpp"
#include "app/security.hpp"
#include "entities/entity.hpp"
#include "files/object_store.hpp"
#include "files/signed_urls.hpp"
#include "store/db.hpp"

namespace tarvo::app {

struct Services {
  store::Database& db;
  AccessTokens tokens;
  PasswordHasher passwords;
  std::unique_ptr<files::ObjectStore> files;
  files::UrlSigner fileUrls;
  // Where browsers reach this server (scheme, host and port), for the addresses it hands out.
  std::function<std::string(const http::Request&)> publicOrigin;
};

// One audit entry, written in the caller's transaction. `before`/`after` never carry passwords or tokens.
using entities::audit;

// The `Me` record of a user, or nullopt when the user no longer exists.
std::optional<nlohmann::json> loadMe(store::Connection& conn, const std::string& userId);

// The effective permission list of a role's stored list (JSON text).
std::vector<std::string> effectivePermissions(const std::string& storedJson);

// Every route module of the build: each routes/<module>_routes.cpp defines routes::<module>(router,
// services), and the build generates the call of each.
void addRouteModules(Router& router, Services& services);

// Reads the fields of a validated body.
inline std::string str(const nlohmann::json& body, const char* name) {
  return body.at(name).get<std::string>();
}
inline std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace tarvo::app
