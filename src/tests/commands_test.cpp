#include <gtest/gtest.h>

#include "main/commands.hpp"
#include "tests/test_support.hpp"

namespace tarvo {
namespace {
using nlohmann::json;

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class CommandsTest : public ::testing::Test {
 protected:
  // The store is used here, so credentials_ has to stay declared before commands_.
  CommandsTest() : commands_(credentials_.store) {}

  // Kept out of the constructor because one test needs the state before a database is registered.
  // The key is 64 times d, which is valid hexadecimal.
  void open_db() {
    commands_.register_db(
        std::make_unique<DbState>(open_and_key(temp_.path() / "t.db", std::string(64, 'd'))));
  }
  // Uses the form of answer that returns its text directly, so it suits commands that finish at
  // once.
  std::string call(const std::string& command, const json& args) {
    return commands_.answer(json{{"command", command}, {"args", args}}.dump());
  }

  testing::TempDir temp_;
  testing::MemoryCredentials credentials_;
  Commands commands_;
};

TEST_F(CommandsTest, BridgeAnswersOkOrError) {
  open_db();
  EXPECT_EQ(call("db_select", {{"sql", "SELECT 1 AS one"}, {"params", json::array()}}),
            R"({"ok":[{"one":1}]})");
  EXPECT_EQ(call("db_execute", {{"sql", "CREATE TABLE t (a)"}, {"params", json::array()}}),
            R"({"ok":{"rowsAffected":0}})");
  // The SQLite message is passed on without a prefix.
  EXPECT_EQ(call("db_select", {{"sql", "SELECT * FROM nope"}, {"params", json::array()}}),
            R"({"error":"no such table: nope"})");
}

TEST_F(CommandsTest, InvalidUtf8TextIsAnsweredWithReplacementCharacters) {
  open_db();
  const std::string request =
      R"({"command":"db_select","args":{"sql":"SELECT CAST(x'41ff42c3' AS TEXT) AS t, 1 AS [\u00ff] )"
      R"(, CAST(x'ff' AS TEXT) AS [x]","params":[]}})";
  // The literal is split before B because a hex escape would otherwise take B as one more digit.
  EXPECT_EQ(commands_.answer(request),
            "{\"ok\":[{\"t\":\"A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD\",\"x\":\"\xEF\xBF\xBD\",\"\xC3\xBF\":1}]}");
}

// A bad argument is named together with its command, so a caller can tell a missing key from a
// wrong type. Text that is not JSON and an object without a command get the same malformed-message
// answer.
TEST_F(CommandsTest, ShellRejectsBadCallsWithClearTexts) {
  open_db();
  struct Case {
    std::string request;
    std::string answer;
  } cases[] = {
      {R"({"command":"db_select","args":{"params":[]}})",
       R"({"error":"invalid args `sql` for command `db_select`: missing required key sql"})"},
      {R"({"command":"db_execute","args":{"sql":"SELECT 1","params":{}}})",
       R"({"error":"invalid args `params` for command `db_execute`: expected an array"})"},
      {R"({"command":"db_select","args":{"sql":"SELECT 1"}})",
       R"({"error":"invalid args `params` for command `db_select`: missing required key params"})"},
      {R"({"command":"secret_set","args":{"key":"k"}})",
       R"({"error":"invalid args `value` for command `secret_set`: missing required key value"})"},
      {R"({"command":"secret_get","args":{"key":5}})",
       R"({"error":"invalid args `key` for command `secret_get`: expected a string"})"},
      {R"({"command":"secret_get","args":[]})",
       R"({"error":"invalid args for command `secret_get`: expected an object"})"},
      {R"({"command":"format_disk","args":{}})", R"({"error":"command format_disk not found"})"},
      {R"({"args":{}})", R"({"error":"malformed bridge message: expected {command, args}"})"},
      {"not json", R"({"error":"malformed bridge message: expected {command, args}"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(commands_.answer(c.request), c.answer);
  }
}

// open_db is left out here, and the command must still give an ordinary error answer.
TEST_F(CommandsTest, SqlBeforeTheDatabaseIsRegisteredFailsCleanly) {
  EXPECT_EQ(call("db_select", {{"sql", "SELECT 1"}, {"params", json::array()}}),
            R"({"error":"the local database is not ready yet"})");
}

// Reading or deleting an absent key is a success with null, so callers need no check beforehand.
// The second set overwrites the first, and after the delete the key reads as null again.
TEST_F(CommandsTest, SecretsRoundTripWithNotFoundAsNull) {
  EXPECT_EQ(call("secret_get", {{"key", "refresh-token"}}), R"({"ok":null})");
  EXPECT_EQ(call("secret_delete", {{"key", "refresh-token"}}), R"({"ok":null})");
  EXPECT_EQ(call("secret_set", {{"key", "refresh-token"}, {"value", "abc"}}), R"({"ok":null})");
  EXPECT_EQ(call("secret_set", {{"key", "refresh-token"}, {"value", "رمز"}}), R"({"ok":null})");
  EXPECT_EQ(call("secret_get", {{"key", "refresh-token"}}), R"({"ok":"رمز"})");
  EXPECT_EQ(call("secret_delete", {{"key", "refresh-token"}}), R"({"ok":null})");
  EXPECT_EQ(call("secret_get", {{"key", "refresh-token"}}), R"({"ok":null})");
}

// Keys are measured in UTF-8 bytes and values in UTF-16 code units. The euro sign takes 3 bytes,
// so 171 of them make 513 and pass while 172 make 516 and fail. The emoji counts as two units:
// 1278 + 2 = 1280 passes, 1279 + 2 = 1281 fails.
TEST_F(CommandsTest, SecretsKeepTheStoreLimits) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 code units
  struct Case {
    std::string key;
    std::string value;
    bool accepted;
  } cases[] = {
      {std::string(513, 'k'), "v", true},          {std::string(514, 'k'), "v", false},
      {repeat("\xE2\x82\xAC", 171), "v", true},  // 513 bytes of UTF-8
      {repeat("\xE2\x82\xAC", 172), "v", false},   {"k", std::string(1280, 'v'), true},
      {"k", std::string(1281, 'v'), false},        {"k", std::string(1279, 'v') + emoji, false},
      {"k", std::string(1278, 'v') + emoji, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.size());
    SCOPED_TRACE(c.value.size());
    const std::string answer = call("secret_set", {{"key", c.key}, {"value", c.value}});
    EXPECT_EQ(answer == R"({"ok":null})", c.accepted) << answer;
  }
  // Reading checks the key length too: an oversized key is an error, not a null for "not found".
  EXPECT_EQ(call("secret_get", {{"key", std::string(514, 'k')}}),
            R"({"error":"Attribute 'account' is longer than the platform limit of 513 bytes"})");
  // The raw string needs the x delimiter because the message itself contains a closing parenthesis
  // followed by a quote.
  EXPECT_EQ(
      call("secret_set", {{"key", "k"}, {"value", std::string(1281, 'v')}}),
      R"x({"error":"Attribute 'password' is longer than the platform limit of 2560 bytes (1280 UTF-16 code units)"})x");
}

// One set of arguments serves the three commands; the extra value does not disturb get and delete.
TEST_F(CommandsTest, StoreFailuresAreTheStoreMessage) {
  credentials_.secrets->failure = "The name org.freedesktop.secrets was not provided by any .service files";
  for (const auto& command : {"secret_get", "secret_set", "secret_delete"}) {
    EXPECT_EQ(call(command, {{"key", "k"}, {"value", "v"}}),
              R"({"error":"The name org.freedesktop.secrets was not provided by any .service files"})");
  }
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

// Takes the service commands and answers them later.
struct RecordingLater : LaterCommands {
  std::vector<std::string> started;
  // Holds the reply of the last command taken, for the test to call when it wants the answer
  // delivered.
  Reply pending;
  bool start(std::string_view command, const json&, Reply reply) override {
    // False means the command is not taken, and Commands then handles it itself or answers that it
    // was not found.
    if (command != "update_check") return false;
    started.emplace_back(command);
    pending = std::move(reply);
    return true;
  }
};

// The first answer arrives only when the kept reply is called. The other two commands are refused
// by `start` and answered before the call returns, so the order in `answers` is fixed.
TEST_F(CommandsTest, ServiceCommandsAnswerLaterAndNothingElseIsAdded) {
  RecordingLater later;
  commands_.register_later(later);
  std::vector<std::string> answers;
  const Reply collect = [&](std::string answer) { answers.push_back(std::move(answer)); };

  commands_.answer(R"({"command":"update_check","args":{}})", collect);
  EXPECT_TRUE(answers.empty());
  later.pending(Commands::ok_answer("null"));
  commands_.answer(R"({"command":"secret_get","args":{"key":"k"}})", collect);
  commands_.answer(R"({"command":"plugin:fs|read","args":{}})", collect);
  EXPECT_EQ(answers, (std::vector<std::string>{R"({"ok":null})", R"({"ok":null})",
                                               R"({"error":"command plugin:fs|read not found"})"}));
  EXPECT_EQ(later.started, std::vector<std::string>{"update_check"});
  // Without a way to answer later, a service command is not taken.
  EXPECT_EQ(commands_.answer(R"({"command":"update_check","args":{}})"),
            R"({"error":"command update_check not found"})");
}

}  // namespace
}  // namespace tarvo
