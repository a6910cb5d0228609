#pragma once
// Rule sets for inputs, written like the interface's zod rule sets so the two read side by side:
// a member rule is a type gate followed by steps (transforms and checks, each check with its message);
// an object rule set reads its members, drops unknown ones and then applies rules across members.
// The outcome is the normalised value or, per field path, the first failing message.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvo::domain::validation {

using Json = nlohmann::json;

// Message when the input is not an object at all (field path "").
inline constexpr std::string_view kInvalidInput = "البيانات المرسلة غير صحيحة";

struct Result {
  Json value = Json::object();                // the normalised input: known members only
  std::map<std::string, std::string> errors;  // field path → first message
  bool ok() const { return errors.empty(); }
  Json errors_json() const { return Json(errors); }
  // {"ok", "errors"}: the answer a shared rule-set vector expects.
  Json summary() const { return {{"ok", ok()}, {"errors", errors_json()}}; }
};

// Absent, null or blank text: what an optional member treats as "not given".
bool is_absent(const Json* value);

bool is_iso_date(const Json& value);
bool is_uuid(const Json& value);

class Schema;

class Rule {
 public:
  using Check = std::function<bool(const Json&)>;
  using Transform = std::function<Json(const Json&)>;

  // Type gates; the message also answers a missing required member.
  static Rule string(std::string message);      // a JSON string, trimmed
  static Rule raw_string(std::string message);  // a JSON string as given (passwords)
  static Rule boolean(std::string message);
  static Rule number(std::string message);  // any JSON number
  static Rule integer(std::string message, double min, double max);
  static Rule any();  // any JSON value, null included
  // Array of strings: an element that is not text fails at "<field>.<index>" with `element_message`.
  static Rule string_array(std::string message, std::string element_message);
  // A nested object checked by `validate`; its messages keep their paths below the member.
  static Rule object(std::string message, std::function<Result(const Json&)> validate);
  // Query integers: a JSON integer or digits as text, absent taking `fallback`.
  static Rule query_int(std::string message, int min, int max, int fallback);
  // Shared shapes.
  static Rule iso_date(std::string message);  // trimmed real date YYYY-MM-DD
  static Rule uuid(std::string message);

  Rule& check(Check ok, std::string message);
  Rule& transform(Transform change);
  Rule& min_length(std::size_t length, std::string message);  // in code points, as zod counts
  Rule& max_length(std::size_t length, std::string message);
  Rule& min_items(std::size_t count, std::string message);
  Rule& max_items(std::size_t count, std::string message);
  Rule& one_of(std::vector<std::string> allowed, std::string message);
  Rule& upper();
  Rule& lower();
  // Absent, null or blank text: no value and no message.
  Rule& optional();
  // Absent, null or blank text: null, and no message.
  Rule& or_null();
  // Absent, null or blank text: this value, which then goes through the steps.
  Rule& fallback(Json value);

  struct Outcome {
    std::optional<Json> value;                                // empty when absent (optional) or failed
    std::vector<std::pair<std::string, std::string>> errors;  // (path below the member, message)
  };
  Outcome apply(const Json* value) const;  // nullptr: the member is missing

 private:
  friend class Schema;
  enum class Gate { String, RawString, Boolean, Number, Integer, Any, StringArray, QueryInt, Object };
  struct Step {
    Check ok;          // a check when set
    Transform change;  // else a transform
    std::string message;
  };
  Rule(Gate gate, std::string message) : gate_(gate), message_(std::move(message)) {}

  Gate gate_;
  std::string message_;
  std::string element_message_;
  std::function<Result(const Json&)> nested_;
  std::vector<Step> steps_;
  bool optional_ = false;
  bool null_when_absent_ = false;
  bool missing_ok_ = false;  // set by Schema::partial
  std::optional<Json> fallback_;
  double min_ = 0, max_ = 0;
};

class Schema {
 public:
  // `fails` sees the members that passed their own rules (`parsed`) and the raw input.
  using Fails = std::function<bool(const Json& parsed, const Json& input)>;

  Schema& field(std::string name, Rule rule);
  Schema& rule(std::string path, std::string message, Fails fails);
  // The same members, each allowed to be missing (a patch); rules across members are not copied.
  Schema partial() const;
  Result validate(const Json& input) const;

 private:
  std::vector<std::pair<std::string, Rule>> fields_;
  struct CrossRule {
    std::string path;
    std::string message;
    Fails fails;
  };
  std::vector<CrossRule> rules_;
};

}  // namespace tarvo::domain::validation
