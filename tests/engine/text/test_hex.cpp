/*
 * Checks how ToHex renders an empty list, bytes where one or both nibbles are zero, and a mixed
 * run, in both cases. Leaving out the case argument must give the same text as HexCase::Lower.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/text/hex.h"

namespace {

using engine::HexCase;
using engine::ToHex;

TEST(Hex, EdgeBytesInBothCases) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {{}, "", ""},         {{0x00}, "00", "00"},
      {{0x0f}, "0f", "0F"}, {{0xf0}, "f0", "F0"},
      {{0xff}, "ff", "FF"}, {{0x00, 0x0f, 0xf0, 0xff, 0x09, 0xa0, 0x5c}, "000ff0ff09a05c", "000FF0FF09A05C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(c.bytes), c.lower);
    EXPECT_EQ(ToHex(c.bytes, HexCase::Lower), c.lower);
    EXPECT_EQ(ToHex(c.bytes, HexCase::Upper), c.upper);
  }
}

}  // namespace
