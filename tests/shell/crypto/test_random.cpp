#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "crypto/u_encrypt.h"

namespace {

using namespace ZvFramework;

TEST(UEncryptRandom, AlphabetIsLowerThenUpperLatin) {
  EXPECT_EQ(UEncrypt::constant, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(UEncryptRandom, GenerateRandomGivesLettersOfTheAskedLength) {
  EXPECT_EQ(UEncrypt::GenerateRandom(0), "");
  EXPECT_EQ(UEncrypt::GenerateRandom(-3), "");
  const std::string key = UEncrypt::GenerateRandom(8);
  ASSERT_EQ(key.size(), 8u);
  for (char c : key) {
    EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << c;
  }
  // Used as the socket key it is exactly 8 bytes, so SetDesKey accepts it.
  EXPECT_NO_THROW(UEncrypt::SetDesKey(key));
  EXPECT_EQ(UEncrypt::DESDecryptByBytes(UEncrypt::DESEncryptByBytes({1, 2, 3})), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(UEncryptRandom, GenerateRandomIsUniformOverTheAlphabet) {
  // 208000 draws: 4000 expected per letter, standard deviation about 62. Mapping a byte onto the
  // 52 letters by a plain modulo would give 4062 to the first 48 letters and 3250 to the others.
  const std::string text = UEncrypt::GenerateRandom(208000);
  std::map<char, int> counts;
  for (char c : text) {
    ++counts[c];
  }
  ASSERT_EQ(counts.size(), 52u);
  for (const auto& [letter, count] : counts) {
    EXPECT_GT(count, 3600) << letter;
    EXPECT_LT(count, 4400) << letter;
  }
}

TEST(UEncryptRandom, ByteRandomGivesFreshBytes) {
  EXPECT_TRUE(UEncrypt::ByteRandom(0).empty());
  EXPECT_TRUE(UEncrypt::ByteRandom(-1).empty());
  const std::vector<uint8_t> first = UEncrypt::ByteRandom(32);
  const std::vector<uint8_t> second = UEncrypt::ByteRandom(32);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_NE(first, second);
  // Every byte value turns up in a large draw.
  const std::vector<uint8_t> many = UEncrypt::ByteRandom(65536);
  std::vector<bool> seen(256);
  for (uint8_t byte : many) {
    seen[byte] = true;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

}  // namespace
