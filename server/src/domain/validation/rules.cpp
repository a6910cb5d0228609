/*
 * Validates JSON objects against declared fields and returns the normalised members together with
 * error messages by path. Builder calls on a rule set flags or append steps, and the steps later
 * run in the order they were added. Schema::validate looks up each declared field and passes it to
 * Rule::apply, which settles absence, then applies the type gate, then runs the steps. Rules
 * across members come last, over the members that passed. The input itself is not modified.
 */
#include "domain/validation/rules.hpp"

#include <algorithm>
#include <cmath>

#include "domain/validation/text.hpp"

namespace tarvo::domain::validation {

namespace {

// Empty text is refused explicitly, since all_of is true for it and std::stoi would throw.
bool digits_only(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Needs a month from 1 to 12, as other values would get 31. A century year is a leap year just
// when 400 divides it: February has 29 days in 2000 and 28 in 1900.
int days_in_month(int year, int month) {
  if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
  return (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
}

}  // namespace

bool is_absent(const Json* value) {
  if (value == nullptr || value->is_null()) return true;
  // 0, false and empty arrays count as given, not as absent.
  return value->is_string() && text::trim(value->get_ref<const std::string&>()).empty();
}

bool is_iso_date(const Json& value) {
  if (!value.is_string()) return false;
  const auto& s = value.get_ref<const std::string&>();
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  const auto year = s.substr(0, 4), month = s.substr(5, 2), day = s.substr(8, 2);
  // Must precede std::stoi, which accepts a sign or leading space and throws on letters.
  if (!digits_only(year) || !digits_only(month) || !digits_only(day)) return false;
  const int m = std::stoi(month), d = std::stoi(day);
  return m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(std::stoi(year), m);
}

bool is_uuid(const Json& value) {
  if (!value.is_string()) return false;
  const auto& s = value.get_ref<const std::string&>();
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Groups of 8-4-4-4-12 characters put the dashes at these indexes; hex digits pass in either
    // case.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !is_hex(s[i])) return false;
  }
  return true;
}

Rule Rule::string(std::string message) { return Rule(Gate::String, std::move(message)); }
Rule Rule::raw_string(std::string message) { return Rule(Gate::RawString, std::move(message)); }
Rule Rule::boolean(std::string message) { return Rule(Gate::Boolean, std::move(message)); }
Rule Rule::number(std::string message) { return Rule(Gate::Number, std::move(message)); }
Rule Rule::any() { return Rule(Gate::Any, {}); }
Rule Rule::string_array(std::string message, std::string element_message) {
  Rule rule(Gate::StringArray, std::move(message));
  rule.element_message_ = std::move(element_message);
  return rule;
}

Rule Rule::object(std::string message, std::function<Result(const Json&)> validate) {
  Rule rule(Gate::Object, std::move(message));
  rule.nested_ = std::move(validate);
  return rule;
}

Rule Rule::integer(std::string message, double min, double max) {
  Rule rule(Gate::Integer, std::move(message));
  rule.min_ = min;
  rule.max_ = max;
  return rule;
}

Rule Rule::query_int(std::string message, int min, int max, int fallback) {
  Rule rule(Gate::QueryInt, std::move(message));
  rule.min_ = min;
  rule.max_ = max;
  // The fallback goes through the gate as well, so it has to lie within min and max itself.
  rule.fallback_ = fallback;
  return rule;
}

Rule Rule::iso_date(std::string message) {
  // Copied here because the message is moved into the check below.
  Rule rule = string(message);
  rule.check(is_iso_date, std::move(message));
  return rule;
}

Rule Rule::uuid(std::string message) {
  Rule rule = raw_string(message);
  rule.check(is_uuid, std::move(message));
  return rule;
}

Rule& Rule::check(Check ok, std::string message) {
  steps_.push_back({std::move(ok), nullptr, std::move(message)});
  return *this;
}

Rule& Rule::transform(Transform change) {
  steps_.push_back({nullptr, std::move(change), {}});
  return *this;
}

Rule& Rule::min_length(std::size_t length, std::string message) {
  // Reads the value as text, so it belongs after a string gate; get_ref throws on other types.
  return check([length](const Json& v) { return text::length(v.get_ref<const std::string&>()) >= length; },
               std::move(message));
}

Rule& Rule::max_length(std::size_t length, std::string message) {
  return check([length](const Json& v) { return text::length(v.get_ref<const std::string&>()) <= length; },
               std::move(message));
}

Rule& Rule::min_items(std::size_t count, std::string message) {
  // Meant for arrays: size() of a JSON string is 1, whatever its length.
  return check([count](const Json& v) { return v.size() >= count; }, std::move(message));
}

Rule& Rule::max_items(std::size_t count, std::string message) {
  return check([count](const Json& v) { return v.size() <= count; }, std::move(message));
}

Rule& Rule::one_of(std::vector<std::string> allowed, std::string message) {
  return check(
      [allowed = std::move(allowed)](const Json& v) {
        return v.is_string() &&
               std::find(allowed.begin(), allowed.end(), v.get<std::string>()) != allowed.end();
      },
      std::move(message));
}

Rule& Rule::upper() {
  return transform([](const Json& v) { return Json(text::to_upper(v.get_ref<const std::string&>())); });
}

Rule& Rule::lower() {
  return transform([](const Json& v) { return Json(text::to_lower(v.get_ref<const std::string&>())); });
}

Rule& Rule::optional() {
  optional_ = true;
  return *this;
}

Rule& Rule::or_null() {
  // apply looks at null_when_absent_ inside the optional branch, so both flags are needed.
  optional_ = true;
  null_when_absent_ = true;
  return *this;
}

Rule& Rule::fallback(Json value) {
  fallback_ = std::move(value);
  return *this;
}

Rule::Outcome Rule::apply(const Json* given) const {
  Outcome outcome;
  auto fail = [&](std::string path, const std::string& message) {
    outcome.errors.emplace_back(std::move(path), message);
    return outcome;
  };
  Json value;
  // Comes before the fallback, so a patch that omits a member gains no default. A member given as
  // null has a non-null pointer and goes on to the branches below.
  if (missing_ok_ && given == nullptr) return outcome;
  if (fallback_ && is_absent(given)) {
    value = *fallback_;
  } else if (optional_ && is_absent(given)) {
    if (null_when_absent_) outcome.value = Json(nullptr);
    return outcome;
  } else if (given == nullptr) {
    // A missing Any member goes on to the steps as JSON null.
    if (gate_ != Gate::Any) return fail("", message_);
  } else {
    value = *given;
  }

  switch (gate_) {
    case Gate::String:
      if (!value.is_string()) return fail("", message_);
      value = text::trim(value.get_ref<const std::string&>());
      break;
    case Gate::RawString:
      if (!value.is_string()) return fail("", message_);
      break;
    case Gate::Boolean:
      if (!value.is_boolean()) return fail("", message_);
      break;
    case Gate::Number:
      if (!value.is_number()) return fail("", message_);
      break;
    case Gate::QueryInt:
      // Nine digits at most, as 999999999 fits a 32-bit int while ten digits may overflow and make
      // std::stoi throw. "7" becomes 7; "7a", "-1" and longer text stay strings and fail the
      // number test below.
      if (value.is_string() && value.get_ref<const std::string&>().size() <= 9 &&
          digits_only(value.get_ref<const std::string&>())) {
        value = std::stoi(value.get<std::string>());
      }
      [[fallthrough]];
    case Gate::Integer: {
      if (!value.is_number()) return fail("", message_);
      const double number = value.get<double>();
      // Bounds are inclusive; 2.0 passes as a whole number, 1.5 does not.
      if (std::floor(number) != number || number < min_ || number > max_) return fail("", message_);
      break;
    }
    case Gate::StringArray:
      if (!value.is_array()) return fail("", message_);
      for (std::size_t i = 0; i < value.size(); ++i) {
        // Collects a message for every bad element before stopping: ["a", 1, true] fails at
        // indexes 1 and 2, and the steps do not run.
        if (!value[i].is_string()) outcome.errors.emplace_back(std::to_string(i), element_message_);
      }
      if (!outcome.errors.empty()) return outcome;
      break;
    case Gate::Object: {
      if (!value.is_object()) return fail("", message_);
      auto nested = nested_(value);
      if (!nested.ok()) {
        for (auto& [path, message] : nested.errors) outcome.errors.emplace_back(path, std::move(message));
        return outcome;
      }
      // The steps then see the nested validator's normalised value, not the raw object.
      value = std::move(nested.value);
      break;
    }
    case Gate::Any:
      break;
  }

  for (const auto& step : steps_) {
    // A transform replaces the value for the steps after it, and the first failing check ends the
    // run, so later steps may rely on earlier checks.
    if (step.change) {
      value = step.change(value);
    } else if (!step.ok(value)) {
      return fail("", step.message);
    }
  }
  outcome.value = std::move(value);
  return outcome;
}

Schema& Schema::field(std::string name, Rule rule) {
  fields_.emplace_back(std::move(name), std::move(rule));
  return *this;
}

Schema& Schema::rule(std::string path, std::string message, Fails fails) {
  rules_.push_back({std::move(path), std::move(message), std::move(fails)});
  return *this;
}

Schema Schema::partial() const {
  Schema patch;
  for (const auto& [name, rule] : fields_) {
    Rule member = rule;
    member.missing_ok_ = true;
    patch.fields_.emplace_back(name, std::move(member));
  }
  return patch;
}

Result Schema::validate(const Json& input) const {
  Result result;
  auto add = [&](const std::string& path, const std::string& message) {
    // emplace keeps an existing entry: the first message for a path wins, and a field's own
    // message wins over a cross rule's because it is added earlier.
    result.errors.emplace(path, message);
  };
  if (!input.is_object()) {
    add("", std::string(kInvalidInput));
    return result;
  }
  for (const auto& [name, rule] : fields_) {
    const auto found = input.find(name);
    // nullptr means missing, a pointer to JSON null means given as null; apply and the branch
    // below depend on the difference.
    const Json* given = found == input.end() ? nullptr : &*found;
    auto outcome = rule.apply(given);
    for (const auto& [below, message] : outcome.errors)
      add(below.empty() ? name : name + "." + below, message);
    if (outcome.value) {
      result.value[name] = std::move(*outcome.value);
    } else if (outcome.errors.empty() && given != nullptr) {
      result.value[name] = nullptr;  // given as null or blank: a patch clears it
    }
  }
  // Runs even after field errors. Failed members are absent from result.value, so a rule has to
  // check that the members it reads exist.
  for (const auto& rule : rules_) {
    if (rule.fails(result.value, input)) add(rule.path, rule.message);
  }
  return result;
}

}  // namespace tarvo::domain::validation
