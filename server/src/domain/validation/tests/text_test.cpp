#include "domain/validation/text.hpp"

#include <gtest/gtest.h>

namespace tarvo::domain::text {
namespace {

TEST(Text, LengthCountsCodePoints) {
  EXPECT_EQ(length("abc"), 3u);
  EXPECT_EQ(length("محمد"), 4u);
  EXPECT_EQ(length("\xF0\x9F\x98\x80"), 1u);  // one emoji
  EXPECT_EQ(length("\xFF"), 1u);              // a malformed byte counts as one
}

TEST(Text, TrimAndCollapseUseJavaScriptSpaces) {
  EXPECT_EQ(trim(" \t\u00A0 أحمد  علي\u3000\uFEFF"), "أحمد  علي");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(collapse_spaces("a \t\n b\u2003c"), "a b c");
  EXPECT_EQ(trim("\u200Bx"), "\u200Bx");  // zero-width space is not white space
}

TEST(Text, CaseMappingIsFullUnicode) {
  EXPECT_EQ(to_upper("straße ab12"), "STRASSE AB12");
  EXPECT_EQ(to_lower("\u212A"), "k");  // Kelvin sign
  EXPECT_EQ(to_lower("ΟΔΟΣ"), "οδος");
  EXPECT_EQ(to_lower("İ"), "i\u0307");
  EXPECT_EQ(nfd("é"), "e\u0301");
}

}  // namespace
}  // namespace tarvo::domain::text
