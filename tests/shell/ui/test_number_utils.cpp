// Amount texts: grouped integers and the three abbreviated styles, in the invariant culture and in
// a switched one.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ui/number_utils.h"

using Slots::UI::Tools::NumberUtils;

namespace {

// Checks the texts made from amounts: plain integers with group separators, and shortened forms
// that end in a band letter. Tables of inputs and expected strings cover rounding, cutting and
// band edges, and further tests cover limits, prefixes and values that give no text. The culture
// that supplies the separators is static state shared by all calls, so it is reset after each
// test.
class NumberUtilsTest : public ::testing::Test {
 protected:
  void TearDown() override { NumberUtils::ResetCulture(); }
};

// One amount with its expected text in each of the three styles, all in the default culture.
struct AbbreviationRow {
  double coins;
  const char* kmb;
  const char* kmbDecimal;
  const char* mb;
};

TEST_F(NumberUtilsTest, AbbreviatedStylesFollowTheBandRules) {
  // The first style cuts: 1999 gives 1.9K, and from ten units on the decimal goes, so 15550 gives
  // 15K. The second keeps a rounded decimal from 10 up to 100 units, giving 15.6K and even 100.0K
  // for 99999. The third starts at a million and cuts to two decimals, but drops them when both
  // are zero: 1005000 gives 1M and 1010000 gives 1.01M.
  const AbbreviationRow rows[] = {
      {999, "999", "999", "999"},
      {1000, "1K", "1K", "1,000"},
      {1099, "1K", "1K", "1,099"},
      {1500, "1.5K", "1.5K", "1,500"},
      {1999, "1.9K", "1.9K", "1,999"},
      {10000, "10K", "10.0K", "10,000"},
      {15550, "15K", "15.6K", "15,550"},
      {99999, "99K", "100.0K", "99,999"},
      {999999, "999K", "999K", "999,999"},
      {1000000, "1M", "1M", "1M"},
      {1234567, "1.2M", "1.2M", "1.23M"},
      {1500000, "1.5M", "1.5M", "1.50M"},
      {12345678, "12M", "12.3M", "12.34M"},
      {2500000000, "2.5B", "2.5B", "2.50B"},
      {1.5e15, "1.5Q", "1.5Q", "1.50Q"},
      {1.234e18, "1234Q", "1234Q", "1234Q"},
      // More of the same rules: T band, MB cut decimals, 100..999 of a band.
      {123456789012345.0, "123T", "123T", "123.45T"},
      {1005000, "1M", "1M", "1M"},
      {1010000, "1M", "1M", "1.01M"},
  };
  for (const AbbreviationRow& row : rows) {
    SCOPED_TRACE(row.coins);
    EXPECT_EQ(NumberUtils::GetKMBCoins(row.coins, 1000), row.kmb);
    EXPECT_EQ(NumberUtils::GetKMBCoinsDecimal(row.coins, 1000), row.kmbDecimal);
    EXPECT_EQ(NumberUtils::GetMBCoins(row.coins, 0), row.mb);
  }
}

TEST_F(NumberUtilsTest, LimitAndPrefixDecideBeforeTheBands) {
  // An amount below the limit is written in full. One equal to the limit is already shortened, as
  // the next line shows.
  EXPECT_EQ(NumberUtils::GetKMBCoins(99999, 100000), "99,999");
  EXPECT_EQ(NumberUtils::GetKMBCoins(100000, 100000), "100K");
  EXPECT_EQ(NumberUtils::GetKMBCoins(1500, 1000, "x"), "x1.5K");
  EXPECT_EQ(NumberUtils::GetKMBCoins(1500, 1000, ""), "1.5K");
  // Below 1000 but not below the limit: no text, or the prefix alone.
  EXPECT_EQ(NumberUtils::GetKMBCoins(500, 0), std::nullopt);
  EXPECT_EQ(NumberUtils::GetKMBCoinsDecimal(500, 0), std::nullopt);
  EXPECT_EQ(NumberUtils::GetKMBCoins(500, 0, "$"), "$");
  // Negative amounts have no band. Below the limit they are written in full, but with a limit of
  // -2e6 this amount is not below it, so no text results.
  EXPECT_EQ(NumberUtils::GetKMBCoins(-1234567, 0), "-1,234,567");
  EXPECT_EQ(NumberUtils::GetKMBCoins(-1234567, -2e6), std::nullopt);
  EXPECT_EQ(NumberUtils::GetKMBCoins(-1234567, 1000), "-1,234,567");
  EXPECT_EQ(NumberUtils::GetMBCoins(-1234567, 0), "-1,234,567");
  // The limit applies in this style too: 2e6 is below 5e6, so it is written in full, and the
  // prefix is still added.
  EXPECT_EQ(NumberUtils::GetMBCoins(2e6, 5e6, "x"), "x2,000,000");
}

TEST_F(NumberUtilsTest, GroupedIntegersRoundHalvesToEven) {
  // A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Grouping comes after
  // rounding: 999.5 becomes 1000 and gains a separator.
  const std::pair<double, const char*> rows[] = {
      {2.5, "2"},          {3.5, "4"}, {-2.5, "-2"}, {0.49, "0"}, {999.5, "1,000"}, {1234567.0, "1,234,567"},
      {-1000.0, "-1,000"}, {0.0, "0"},
  };
  for (const auto& [value, text] : rows) EXPECT_EQ(NumberUtils::GetFormattedInteger(value), text) << value;
  EXPECT_EQ(NumberUtils::GetFormattedInteger(2.5f), "2");
  EXPECT_EQ(NumberUtils::GetFormattedInteger(int32_t{-12345}), "-12,345");
  // The smallest 64-bit value has no positive counterpart in its type, so simply negating it to
  // obtain the digits would overflow.
  EXPECT_EQ(NumberUtils::GetFormattedInteger(std::numeric_limits<int64_t>::min()), "-9,223,372,036,854,775,808");
  EXPECT_EQ(NumberUtils::GetFormattedInteger(std::numeric_limits<int64_t>::max()), "9,223,372,036,854,775,807");
}

TEST_F(NumberUtilsTest, ValuesWithoutAnIntegerFormGiveNoText) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(NumberUtils::GetFormattedInteger(nan), "");
  EXPECT_EQ(NumberUtils::GetFormattedInteger(inf), "");
  // Finite, but far beyond the 64-bit range, so it is treated like infinity.
  EXPECT_EQ(NumberUtils::GetFormattedInteger(1e300), "");
  // Comparisons with NaN are false, so it is neither below the limit nor inside a band, and no
  // text results.
  EXPECT_EQ(NumberUtils::GetKMBCoins(nan, 1000), std::nullopt);
  EXPECT_EQ(NumberUtils::GetMBCoins(nan, 0), std::nullopt);
  EXPECT_EQ(NumberUtils::GetKMBCoins(inf, 1000), std::nullopt);
  EXPECT_EQ(NumberUtils::GetKMBCoins(-inf, 1000), "");  // below the limit, no integer form
  // Huge amounts still end in Q with every digit.
  EXPECT_EQ(NumberUtils::GetKMBCoins(5e24, 1000), "5000000000Q");
}

TEST_F(NumberUtilsTest, ASwitchedCultureChangesBothSeparators) {
  ASSERT_TRUE(NumberUtils::SetCulture("de-DE"));
  EXPECT_EQ(NumberUtils::GetFormattedInteger(int64_t{1234567}), "1.234.567");
  EXPECT_EQ(NumberUtils::GetKMBCoins(1500, 1000), "1,5K");
  EXPECT_EQ(NumberUtils::GetKMBCoinsDecimal(15550, 1000), "15,6K");
  EXPECT_EQ(NumberUtils::GetMBCoins(1234567, 0), "1,23M");
  EXPECT_EQ(NumberUtils::GetMBCoins(999999, 0), "999.999");
  // An unknown name is refused and the culture set before stays in force.
  EXPECT_FALSE(NumberUtils::SetCulture("xx-YY"));
  EXPECT_EQ(NumberUtils::CurrentCulture().name, "de-DE");
  // The group separator comes first and the decimal separator second.
  NumberUtils::SetCustomCulture(" ", ".");
  EXPECT_EQ(NumberUtils::GetFormattedInteger(int64_t{-1000000}), "-1 000 000");
  ASSERT_TRUE(NumberUtils::SetCulture(""));
  // 1.2e16 / 1e15 is 12, which lies in the range where this style keeps its decimal even when it
  // is zero.
  EXPECT_EQ(NumberUtils::GetKMBCoinsDecimal(1.2e16, 1000), "12.0Q");
}

}  // namespace
