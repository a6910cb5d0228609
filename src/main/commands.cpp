/*
 * Turns one bridge message from the page into JSON answer text. The message is parsed without
 * exceptions, and its command goes first to the registered later commands, when a reply is at
 * hand, then to the SQL or secret commands. Failures travel up as Result values, and respond wraps
 * either outcome as ok or error. SQL commands fail until register_db has run.
 */
#include "main/commands.hpp"

#include <exception>
#include <optional>

#include "main/json_text.hpp"
#include "main/sql_commands.hpp"

namespace tarvo {
using nlohmann::json;

namespace {

// Types must match exactly: {"sql": null} gives "expected a string", not the missing-key text.
// Once this returns nullopt, callers may index args and take a reference without a further check.
std::optional<Error> check_arg(std::string_view command, const json& args, const char* name,
                               json::value_t type, const char* type_name) {
  const auto prefix = "invalid args `" + std::string(name) + "` for command `" + std::string(command) + "`: ";
  const auto found = args.find(name);
  if (found == args.end()) return fail(prefix + "missing required key " + name);
  if (found->type() != type) return fail(prefix + "expected " + type_name);
  return std::nullopt;
}

const std::string kNull = "null";

}  // namespace

Result<std::string> Commands::invoke(std::string_view command, const json& args) {
  if (!args.is_object()) {
    return fail("invalid args for command `" + std::string(command) + "`: expected an object");
  }
  if (command == "db_select" || command == "db_execute") return invoke_sql(command, args);
  if (command == "secret_get" || command == "secret_set" || command == "secret_delete") {
    return invoke_secret(command, args);
  }
  return fail("command " + std::string(command) + " not found");
}

Result<std::string> Commands::invoke_sql(std::string_view command, const json& args) {
  // Both checks run before the loop, which reports the first failure, so with both arguments
  // missing the answer names sql.
  for (auto error : {check_arg(command, args, "sql", json::value_t::string, "a string"),
                     check_arg(command, args, "params", json::value_t::array, "an array")}) {
    if (error) return *error;
  }
  if (!db_) return fail("the local database is not ready yet");
  const auto& sql = args["sql"].get_ref<const std::string&>();
  if (command == "db_select") return db_select(*db_, sql, args["params"]);
  auto changed = db_execute(*db_, sql, args["params"]);
  if (!changed.ok()) return fail(changed.error());
  // Three changed rows give {"rowsAffected":3}, which respond sends as {"ok":{"rowsAffected":3}}.
  return "{\"rowsAffected\":" + std::to_string(changed.value()) + '}';
}

Result<std::string> Commands::invoke_secret(std::string_view command, const json& args) {
  if (auto error = check_arg(command, args, "key", json::value_t::string, "a string")) return *error;
  const auto& key = args["key"].get_ref<const std::string&>();
  if (command == "secret_get") {
    auto found = secrets_.get(key);
    if (!found.ok()) return fail(found.error());
    // A key with no stored value answers null, while a stored empty text answers "", so the page
    // can tell them apart.
    if (!found.value()) return kNull;
    std::string value;
    append_json_string(value, *found.value());
    return value;
  }
  if (command == "secret_set") {
    if (auto error = check_arg(command, args, "value", json::value_t::string, "a string")) return *error;
    auto saved = secrets_.set(key, args["value"].get_ref<const std::string&>());
    return saved.ok() ? Result<std::string>(kNull) : fail(saved.error());
  }
  auto removed = secrets_.remove(key);
  return removed.ok() ? Result<std::string>(kNull) : fail(removed.error());
}

// value_json goes in as it stands, so it must already be valid JSON text.
std::string Commands::ok_answer(std::string_view value_json) {
  return "{\"ok\":" + std::string(value_json) + '}';
}

std::string Commands::error_answer(std::string_view text) {
  std::string answer = "{\"error\":";
  append_json_string(answer, text);
  return answer + '}';
}

// Without a reply the later commands are not tried: update_check comes back as not found.
std::string Commands::answer(std::string_view request) {
  return respond(json::parse(request, nullptr, false), nullptr);
}

void Commands::answer(std::string_view request, const Reply& reply) {
  auto now = respond(json::parse(request, nullptr, false), &reply);
  // Empty means a later command has taken the reply; other answers start with a brace, so they
  // cannot be mistaken for it.
  if (!now.empty()) reply(std::move(now));
}

// The answer, or nothing when a later command took `reply`.
std::string Commands::respond(const json& message, const Reply* reply) {
  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    return error_answer("malformed bridge message: expected {command, args}");
  }
  // A pulled page's arguments run to thousands of values: they are read in place, not copied.
  static const json kNoArgs = json::object();
  const auto found = message.find("args");
  const json& args = found != message.end() ? *found : kNoArgs;
  const auto& command = message["command"].get_ref<const std::string&>();
  try {
    // Arguments that are not an object skip this step and get their error from invoke.
    if (reply && later_ && args.is_object() && later_->start(command, args, *reply)) return {};
    auto result = invoke(command, args);
    return result.ok() ? ok_answer(result.value()) : error_answer(result.error());
  } catch (const std::exception& failure) {
    return error_answer(failure.what());
  }
}

}  // namespace tarvo
