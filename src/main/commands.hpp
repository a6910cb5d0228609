#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "db/local_db.hpp"
#include "platform/credential_store.hpp"

namespace tarvo {

// The five commands the page may call. SQL commands use the database state that start-up registers before
// the page can call.
class Commands {
 public:
  explicit Commands(CredentialStore& secrets) : secrets_(secrets) {}

  void register_db(std::unique_ptr<DbState> db) { db_ = std::move(db); }

  // The command's answer as JSON text.
  Result<std::string> invoke(std::string_view command, const nlohmann::json& args);

  // One bridge message: {"command": name, "args": {...}} in, {"ok": value} or {"error": text} out.
  // Text that is not valid UTF-8 (a TEXT column, a column name) is answered with U+FFFD in its place.
  std::string answer(std::string_view request);

 private:
  Result<std::string> invoke_sql(std::string_view command, const nlohmann::json& args);
  Result<std::string> invoke_secret(std::string_view command, const nlohmann::json& args);

  CredentialStore& secrets_;
  std::unique_ptr<DbState> db_;
};

}  // namespace tarvo
