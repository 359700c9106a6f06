/*
 * Checks MD5 of text and the Base64 codec against published vectors. Encoding and decoding are
 * tested as a pair, and decoding also alone, for the blanks it skips and the malformed text it
 * must refuse with CryptoError.
 */
#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/zv_util.h"
#include "shell/crypto/crypto_test_support.h"

namespace {

using namespace ZvFramework;
using crypto_test::Bytes;

TEST(ZVUtilMd5, Rfc1321Vectors) {
  for (const auto& [text, digest] : crypto_test::kRfc1321Suite) {
    EXPECT_EQ(ZVUtil::md5(text), digest) << text;
  }
  // UTF-8 bytes of the text (md5sum of the same bytes).
  EXPECT_EQ(ZVUtil::md5("越南Tiếng Việt"), "0a8843d2f79edf888c56055221d39477");
}

TEST(Base64Codec, Rfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(Base64::Encode(plain), text);
    EXPECT_EQ(Base64::Decode(text), Bytes(plain)) << text;
  }
}

TEST(Base64Codec, EveryByteValueRoundTrips) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<uint8_t>(i));
  }
  const std::string text = Base64::Encode(bytes);
  EXPECT_EQ(text.substr(0, 8), "AAECAwQF");
  // 256 bytes are 85 groups of three and one byte over, hence the two padding signs. The ending
  // also covers both '+' and '/'.
  EXPECT_EQ(text.substr(text.size() - 8), "/P3+/w==");
  EXPECT_EQ(Base64::Decode(text), bytes);
}

TEST(Base64Codec, BlanksAreSkipped) {
  EXPECT_EQ(Base64::Decode("Zm9v\r\nYmFy"), Bytes("foobar"));
  EXPECT_EQ(Base64::Decode(" Zm9v YmE=\n"), Bytes("fooba"));
  EXPECT_TRUE(Base64::Decode(" \r\n").empty());
}

TEST(Base64Codec, InvalidTextIsRefused) {
  // The cases cover incomplete groups, misplaced or surplus padding, the URL alphabet's '-' and
  // '_', and a byte above 127. The explicit length 4 keeps the zero byte inside the string.
  const std::vector<std::string> bad = {
      "Zm9",        "Zm9v!", "Zm9vY", "Zg=a", "=Zg=", "Z===", "Zm9v====", "Zm-v", "Zm_v", std::string("Zm\0v", 4),
      "Zm9vYmF\x80"};
  for (const std::string& text : bad) {
    EXPECT_THROW(Base64::Decode(text), CryptoError) << text;
  }
}

}  // namespace
