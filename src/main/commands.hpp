#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "db/local_db.hpp"
#include "platform/credential_store.hpp"

namespace tarvo {

// Takes a bridge answer, from any thread.
using Reply = std::function<void(std::string answer)>;

// Commands that end later, off the main thread (the shell's update and process services).
class LaterCommands {
 public:
  virtual ~LaterCommands() = default;
  // Starts `command` and answers through `reply` when it ends; false when `command` is not one of these.
  virtual bool start(std::string_view command, const nlohmann::json& args, Reply reply) = 0;
};

// The five commands the page may call. SQL commands use the database state that start-up registers before
// the page can call.
class Commands {
 public:
  explicit Commands(CredentialStore& secrets) : secrets_(secrets) {}

  void register_db(std::unique_ptr<DbState> db) { db_ = std::move(db); }
  // The only commands besides the five.
  void register_later(LaterCommands& later) { later_ = &later; }

  // The command's answer as JSON text.
  Result<std::string> invoke(std::string_view command, const nlohmann::json& args);

  // One bridge message: {"command": name, "args": {...}} in, {"ok": value} or {"error": text} out.
  // Text that is not valid UTF-8 (a TEXT column, a column name) is answered with U+FFFD in its place.
  std::string answer(std::string_view request);
  // The same, where a later command answers through `reply` when it ends.
  void answer(std::string_view request, const Reply& reply);

  static std::string ok_answer(std::string_view value_json);
  static std::string error_answer(std::string_view text);

 private:
  Result<std::string> invoke_sql(std::string_view command, const nlohmann::json& args);
  Result<std::string> invoke_secret(std::string_view command, const nlohmann::json& args);

  std::string respond(const nlohmann::json& message, const Reply* reply);

  CredentialStore& secrets_;
  std::unique_ptr<DbState> db_;
  LaterCommands* later_ = nullptr;
};

}  // namespace tarvo
