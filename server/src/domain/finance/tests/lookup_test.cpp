// The per-call lookups the balance and report rules use on large lists: they must answer exactly what the
// plain rules answer, for short and long ids alike and for dates of any form.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "domain/finance/id_index.hpp"
#include "domain/finance/money.hpp"
#include "domain/finance/rate_table.hpp"

namespace tarvo::domain::finance {
namespace {

TEST(IdIndex, KeepsTheFirstPositionOfEveryIdWhateverItsLength) {
  using namespace std::string_literals;
  const std::vector<std::string> ids = {
      "", "a", "a\0"s, "ab", "abc", "abcd", "abcdefg", "abcdefgh", "abcdefgh\0"s, "abcdefghi", "b1",
      "0b8f7c1e-5d2a-4c9b-9e41-7a6f3d2c1b00", "0b8f7c1e-5d2a-4c9b-9e41-7a6f3d2c1b01",
      // Held as the bytes it stands for, yet apart from its twins in
      // other forms and from texts of the same length.
      "0B8F7C1E-5D2A-4C9B-9E41-7A6F3D2C1B00", "0b8f7c1e-5d2a-4c9b-9e41-7a6f3d2c1b0g",
      "0b8f7c1e+5d2a-4c9b-9e41-7a6f3d2c1b00", "0b8f7c1e-5d2a-4c9b-9e41-7a6f3d2c1b000"};
  IdIndex index;
  for (std::uint32_t i = 0; i < ids.size(); ++i) EXPECT_EQ(index.intern(ids[i], i), i) << i;
  for (std::uint32_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(index.intern(ids[i], 100 + i), i) << i;
    EXPECT_EQ(index.find(ids[i]), i) << i;
  }
  EXPECT_EQ(index.find("abcdefghij"), IdIndex::kAbsent);
  EXPECT_EQ(index.find("b"), IdIndex::kAbsent);
  EXPECT_EQ(index.find("0b8f7c1e-5d2a-4c9b-9e41-7a6f3d2c1b02"), IdIndex::kAbsent);
}

// Short, long and UUID-form ids mixed.
std::string id_of(std::uint32_t i) {
  if (i % 3 == 2) {
    char uuid[37];
    std::snprintf(uuid, sizeof uuid, "%08x-0000-4000-8000-%012x", i * 2654435761u, i);
    return uuid;
  }
  return (i % 3 ? "booking-" : "b") + std::to_string(i);
}

TEST(IdIndex, GrowsAndKeepsItsOwnCopyOfTheIds) {
  IdIndex index;  // sized for nothing: every id below makes it grow
  std::string key;
  for (std::uint32_t i = 0; i < 5000; ++i) {
    key = id_of(i);
    ASSERT_EQ(index.intern(key, i), i);
  }
  key.assign("overwritten");
  for (std::uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(index.find(id_of(i)), i) << id_of(i);
  EXPECT_EQ(index.find("b5000"), IdIndex::kAbsent);
}

// Rate rows and asked dates drawn from a seed; some dates lack the YYYY-MM-DD form or share a day.
std::string random_date(std::mt19937& random, bool odd_forms) {
  const int month = 1 + static_cast<int>(random() % 12);
  const int day = 1 + static_cast<int>(random() % 28);
  char text[16];
  std::snprintf(text, sizeof text, "2026-%02d-%02d", month, day);
  if (odd_forms) {
    switch (random() % 8) {
      case 0:
        return "2026-" + std::to_string(month) + "-" + std::to_string(day);
      case 1:
        return "";
      case 2:
        return std::string(text) + "T10:00:00.000Z";
      default:
        break;
    }
  }
  return text;
}

void expect_same_rates_as_rate_on(bool odd_forms, unsigned seed) {
  std::mt19937 random(seed);
  const std::vector<std::string> codes = {"EUR", "SYP", "TRY", "USD"};
  std::vector<DatedRate> rates;
  for (int i = 0; i < 40; ++i)
    rates.push_back({codes[random() % codes.size()], random_date(random, odd_forms), 1.0 + random() % 1000});
  for (int i = 0; i < 5; ++i)  // a second rate on a day that has one: the first row counts
    rates.push_back({rates[i].currency, rates[i].date, rates[i].rate_to_base + 1});
  RateTable table(rates);
  for (int i = 0; i < 2000; ++i) {
    const std::string code = i % 10 == 0 ? "GBP" : codes[random() % codes.size()];
    const std::string date = random_date(random, odd_forms);
    const auto expected = rate_on(rates, code, date);
    const auto actual = table.rate(table.currency(code), table.epoch(date));
    ASSERT_EQ(actual.has_value(), expected.has_value()) << code << " " << date;
    if (expected) {
      ASSERT_EQ(*actual, *expected) << code << " " << date;
    }
  }
}

TEST(RateTable, AnswersAsRateOnForDatesOfTheUsualForm) { expect_same_rates_as_rate_on(false, 7); }

TEST(RateTable, AnswersAsRateOnWhenDatesHaveOtherForms) { expect_same_rates_as_rate_on(true, 11); }

}  // namespace
}  // namespace tarvo::domain::finance
