#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/zv_util.h"
#include "shell/crypto/crypto_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZvFramework;
using crypto_test::Bytes;

TEST(ZVUtilMd5, Rfc1321Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // UTF-8 bytes of the text (md5sum of the same bytes).
        {"越南Tiếng Việt", "0a8843d2f79edf888c56055221d39477"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(ZVUtil::md5(text), digest) << text;
    }
}

TEST(Base64Codec, Rfc4648Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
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
    EXPECT_EQ(text.substr(text.size() - 8), "/P3+/w==");
    EXPECT_EQ(Base64::Decode(text), bytes);
}

TEST(Base64Codec, BlanksAreSkipped) {
    EXPECT_EQ(Base64::Decode("Zm9v\r\nYmFy"), Bytes("foobar"));
    EXPECT_EQ(Base64::Decode(" Zm9v YmE=\n"), Bytes("fooba"));
    EXPECT_TRUE(Base64::Decode(" \r\n").empty());
}

TEST(Base64Codec, InvalidTextIsRefused) {
    const std::vector<std::string> bad = {"Zm9",  "Zm9v!", "Zm9vY", "Zg=a", "=Zg=", "Z===", "Zm9v====",
                                          "Zm-v", "Zm_v",  std::string("Zm\0v", 4), "Zm9vYmF\x80"};
    for (const std::string& text : bad) {
        EXPECT_THROW(Base64::Decode(text), CryptoError) << text;
    }
}

}  // namespace
