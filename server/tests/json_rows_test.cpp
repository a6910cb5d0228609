// Rows written straight as JSON text must read back as the same values a JSON document would hold.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "util/json_rows.hpp"

using nlohmann::json;
using tarvo::util::JsonRows;

// Builds rows with chained field calls and parses the finished text with a separate JSON library,
// so escaping and number formatting are judged by an independent reader. Absent optionals and
// infinity must come back as null.
TEST(JsonRows, WritesValuesThatReadBackUnchanged) {
  // The space after \x01 matters: without it the hex escape would also take in the "e" of "end".
  const std::string awkward = "قال \"نعم\"\\ سطر\nجديد\t\x01 end";
  JsonRows rows;
  rows.row()
      .field("text", awkward)
      .field("none", std::optional<std::string>{})
      .field("some", std::optional<std::string>{"USD"})
      .field("number", 1300000.0)
      .field("fraction", 12.345)
      .field("negative", -0.5)
      .field("missing", std::optional<double>{})
      .field("infinite", std::numeric_limits<double>::infinity());
  rows.row().field("second", "x");
  const json parsed = json::parse(std::move(rows).finish());
  ASSERT_EQ(parsed.size(), 2u);
  const json& first = parsed[0];
  EXPECT_EQ(first["text"], awkward);
  EXPECT_TRUE(first["none"].is_null());
  EXPECT_EQ(first["some"], "USD");
  EXPECT_EQ(first["number"].get<double>(), 1300000.0);
  EXPECT_EQ(first["fraction"].get<double>(), 12.345);
  EXPECT_EQ(first["negative"].get<double>(), -0.5);
  EXPECT_TRUE(first["missing"].is_null());
  EXPECT_TRUE(first["infinite"].is_null());
  // Comparing the whole object shows that no field of the first row carried over.
  EXPECT_EQ(parsed[1], (json{{"second", "x"}}));
}

TEST(JsonRows, NoRowsIsAnEmptyList) { EXPECT_EQ(JsonRows{}.finish(), "[]"); }
