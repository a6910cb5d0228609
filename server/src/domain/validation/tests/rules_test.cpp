/*
 * Checks the rule engine through one sample schema that mixes required, optional, fallback and
 * array members with a rule across two of them, then through the shared date, UUID and
 * query-integer shapes. Expected errors are compared as whole maps, so an extra message fails a
 * test just as a missing one does.
 */
#include "domain/validation/rules.hpp"

#include <gtest/gtest.h>

namespace tarvo::domain::validation {
namespace {

Schema sample() {
  Schema schema;
  schema.field("name", Rule::string("name required").min_length(2, "name short").max_length(5, "name long"))
      .field("code",
             Rule::string("code bad").upper().check([](const Json& v) { return v == "AB"; }, "not AB"))
      .field("note", Rule::string("note bad").min_length(3, "note short").optional())
      .field("kind", Rule::string("kind bad").fallback("x").one_of({"x", "y"}, "kind bad"))
      .field("ids", Rule::string_array("ids bad", "id bad").max_items(2, "too many").optional())
      .rule("note", "note equals name", [](const Json& parsed, const Json&) {
        return parsed.contains("note") && parsed.contains("name") && parsed["note"] == parsed["name"];
      });
  return schema;
}

TEST(Rules, NormalisesAndDropsUnknownMembers) {
  // The blank note was given, so it comes back as null; kind takes its fallback; ids was not given
  // and stays out.
  const auto result = sample().validate({{"name", " abc "}, {"code", "ab"}, {"note", "  "}, {"extra", 1}});
  ASSERT_TRUE(result.ok()) << result.errors_json().dump();
  EXPECT_EQ(result.value, (Json{{"name", "abc"}, {"code", "AB"}, {"note", nullptr}, {"kind", "x"}}));
}

TEST(Rules, FirstMessagePerFieldAndPaths) {
  const auto result =
      sample().validate({{"name", "a"}, {"code", 5}, {"kind", "z"}, {"ids", {"a", 1, "b", true}}});
  // The number in code fails the gate, so upper() never sees it. ids has four elements but gets no
  // "too many": bad elements end apply before max_items runs.
  EXPECT_EQ(result.errors_json(), (Json{{"name", "name short"},
                                        {"code", "code bad"},
                                        {"kind", "kind bad"},
                                        {"ids.1", "id bad"},
                                        {"ids.3", "id bad"}}));
}

TEST(Rules, MissingRequiredAndNonObjectInput) {
  // Members with optional or fallback give no message when missing.
  EXPECT_EQ(sample().validate(Json::object()).errors_json(),
            (Json{{"name", "name required"}, {"code", "code bad"}}));
  EXPECT_EQ(sample().validate(Json::array()).errors_json(), (Json{{"", std::string(kInvalidInput)}}));
}

TEST(Rules, CrossRulesRunAfterMembersAndKeepFirstMessage) {
  auto result = sample().validate({{"name", "abcd"}, {"code", "AB"}, {"note", "abcd"}});
  EXPECT_EQ(result.errors_json(), (Json{{"note", "note equals name"}}));
  // name is too long at 7 characters and so left out of parsed; the rule's contains test then
  // keeps it silent although both texts are equal.
  result = sample().validate({{"name", "abcdefg"}, {"code", "AB"}, {"note", "abcdefg"}});
  EXPECT_EQ(result.errors_json(), (Json{{"name", "name long"}}));  // the rule sees only valid members
}

TEST(Rules, PartialAllowsMissingMembersOnly) {
  const auto patch = sample().partial();
  EXPECT_TRUE(patch.validate(Json::object()).ok());
  EXPECT_EQ(patch.validate(Json::object()).value, Json::object());  // no fallback in a patch
  // Blank text is still text for a required member: it passes the gate and fails on length, while
  // null fails the gate.
  EXPECT_EQ(patch.validate({{"name", ""}}).errors_json(), (Json{{"name", "name short"}}));
  EXPECT_EQ(patch.validate({{"name", nullptr}}).errors_json(), (Json{{"name", "name required"}}));
}

TEST(Rules, SharedShapes) {
  for (const char* good : {"2024-02-29", "2000-02-29", "1999-12-31"}) EXPECT_TRUE(is_iso_date(good)) << good;
  for (const char* bad :
       {"2023-02-29", "1900-02-29", "2024-13-01", "2024-1-01", "2024-04-31", " 2024-01-01"}) {
    EXPECT_FALSE(is_iso_date(bad)) << bad;
  }
  EXPECT_TRUE(is_uuid("00000000-0000-4000-8000-00000000000A"));
  // One character short, at 35.
  EXPECT_FALSE(is_uuid("00000000-0000-4000-8000-00000000000"));
  const auto page = Rule::query_int("bad page", 1, 200, 50);
  EXPECT_EQ(*page.apply(nullptr).value, 50);
  const Json seven = "7", zero = "0", text = "7a", fraction = 1.5;
  EXPECT_EQ(*page.apply(&seven).value, 7);
  // "0" is converted first and then fails the minimum of 1.
  EXPECT_EQ(page.apply(&zero).errors.at(0).second, "bad page");
  EXPECT_FALSE(page.apply(&text).value);
  EXPECT_FALSE(page.apply(&fraction).value);
}

}  // namespace
}  // namespace tarvo::domain::validation
