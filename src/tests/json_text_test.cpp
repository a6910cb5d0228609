/*
 * Checks the two functions that append JSON text for strings and for doubles. Expected texts are
 * compared exactly, and the output is also parsed with nlohmann::json to show that it is valid and
 * keeps its value.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "main/json_text.hpp"

namespace tarvo {
namespace {

std::string string_text(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

std::string real_text(double number) {
  std::string out;
  append_json_real(out, number);
  return out;
}

// Each byte of an invalid sequence gets its own U+FFFD: the two bytes E2 82 give two, the four
// bytes F4 90 80 80 give four. The slash and 7f stay unescaped.
TEST(JsonText, StringsAreEscapedAndInvalidUtf8Replaced) {
  struct Case {
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"عربي €𝄞", "\"عربي €𝄞\""},
      {"a\xff"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},                                                  // truncated sequence
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                  // overlong
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // surrogate
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // above U+10FFFF
      {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(string_text(c.text), c.json);
    // With exceptions switched off, a parse error shows up as a discarded value.
    EXPECT_FALSE(nlohmann::json::parse(string_text(c.text), nullptr, false).is_discarded());
  }
}

TEST(JsonText, RealsReadBackExactly) {
  for (double number : {0.0, -0.0, 1.0, 1.5, 0.1, 100.0, -2.5e-300, 9.223372036854776e18, 1e21,
                        std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()}) {
    SCOPED_TRACE(number);
    const std::string text = real_text(number);
    EXPECT_EQ(nlohmann::json::parse(text).get<double>(), number);
    // A whole number must keep its fraction or exponent, or the parser would read 1.0 back as an
    // integer.
    EXPECT_TRUE(nlohmann::json::parse(text).is_number_float()) << text;
  }
  EXPECT_EQ(real_text(1.0), "1.0");
  // JSON has no infinity or NaN, so they are written as null.
  EXPECT_EQ(real_text(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(real_text(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(real_text(std::nan("")), "null");
}

}  // namespace
}  // namespace tarvo
