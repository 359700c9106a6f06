// Raw-block vectors: FIPS-197 appendix C (AES-128/192/256, block 00112233..ff) and SP 800-38A
// F.1.1 (ECB-AES128) and F.2.5 (CBC-AES256). With PKCS #7 a full padding block follows the data;
// the padded results were made with the OpenSSL command line, e.g.
//   printf 'player config' | openssl enc -aes-128-ecb -K $(printf 'sixteen byte key' | xxd -p) | xxd -p
// The derived keys of CryptoUtil were computed independently in Python:
//   b = sha1(pass + salt); 98 times b = sha1(b); key = sha1(b) + sha1(b'1' + b)[:12]
// and the file encryptions with
//   printf '{"UpdateMode":"False"}' | openssl enc -aes-256-cbc -K <derived key> -iv 101112131415161718191a1b1c1d1e1f
#include <gtest/gtest.h>

#include "crypto/crypto_error.h"
#include "crypto/crypto_util.h"
#include "crypto/openssl_support.h"
#include "crypto/u_encrypt.h"
#include "shell/crypto/crypto_test_support.h"

namespace {

using namespace ZvFramework;
using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::ToHex;

const std::string kFipsBlock = "00112233445566778899aabbccddeeff";

struct AesEcbCase {
  std::string keyHex;
  std::string plainHex;
  std::string cipherHex;  // raw block(s) followed by the PKCS #7 block
};

const AesEcbCase kAesEcbCases[] = {
    {"000102030405060708090a0b0c0d0e0f", kFipsBlock,
     "69c4e0d86a7b0430d8cdb78070b4c55a954f64f2e4e86e9eee82d20216684899"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", kFipsBlock,
     "dda97ca4864cdfe06eaf70a0ec0d71913fe7286abde5f03943d5777020259626"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", kFipsBlock,
     "8ea2b7ca516745bfeafc49904b4960899f3b7504926f8bd36e3118e903a4cd4a"},
    {"2b7e151628aed2a6abf7158809cf4f3c", "6bc1bee22e409f96e93d7e117393172a",
     "3ad77bb40d7a3660a89ecaf32466ef97a254be88e037ddd9d79fb6411c3f9df8"},
    {ToHex(Bytes("sixteen byte key")), ToHex(Bytes("player config")), "49b1b295df257cbacb636e4ad77997b0"},
    {ToHex(Bytes("kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk")), "", "e747aa48eca6af310361aea285b22251"},
};

TEST(UEncryptAes, EcbMatchesKnownAnswers) {
  for (const AesEcbCase& c : kAesEcbCases) {
    SCOPED_TRACE(c.keyHex);
    const std::vector<uint8_t> cipher = UEncrypt::AESEncrypt(Hex(c.plainHex), Hex(c.keyHex));
    EXPECT_EQ(ToHex(cipher), c.cipherHex);
    EXPECT_EQ(ToHex(UEncrypt::AESDecrypt(cipher, Hex(c.keyHex))), c.plainHex);
  }
}

TEST(UEncryptAes, Errors) {
  for (size_t size : {0u, 8u, 15u, 17u, 31u, 33u}) {
    EXPECT_THROW(UEncrypt::AESEncrypt(Bytes("x"), std::vector<uint8_t>(size, 1)), CryptoError) << size;
  }
  const std::vector<uint8_t> key = Hex("000102030405060708090a0b0c0d0e0f");
  // The raw FIPS block alone has no padding block: its last byte 0x5a is no valid padding.
  EXPECT_THROW(UEncrypt::AESDecrypt(Hex("69c4e0d86a7b0430d8cdb78070b4c55a"), key), CryptoError);
  EXPECT_THROW(UEncrypt::AESDecrypt(Hex("69c4e0d86a7b0430d8cdb78070b4c5"), key), CryptoError);
  EXPECT_THROW(UEncrypt::AESDecrypt({}, key), CryptoError);
}

TEST(AesCbc, RawBlocksMatchSp80038a) {
  const std::vector<uint8_t> key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const std::vector<uint8_t> iv = Hex("000102030405060708090a0b0c0d0e0f");
  const std::vector<uint8_t> plain =
      Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string expected =
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"
      "3f461796d6b0d6b2e0c2a72b4d80e644";  // the padding block
  const std::vector<uint8_t> cipher =
      Crypto::RunCipher(Crypto::Algorithm::Aes256Cbc, Crypto::Direction::Encrypt, key, iv, plain);
  EXPECT_EQ(ToHex(cipher), expected);
  EXPECT_EQ(Crypto::RunCipher(Crypto::Algorithm::Aes256Cbc, Crypto::Direction::Decrypt, key, iv, cipher), plain);
  EXPECT_THROW(
      Crypto::RunCipher(Crypto::Algorithm::Aes256Cbc, Crypto::Direction::Encrypt, key, std::vector<uint8_t>(15), plain),
      CryptoError);
}

class CryptoUtilTest : public testing::Test {
 protected:
  // IV 10 11 .. 1f and the salt "zvshell-test-slt".
  void SetUp() override {
    CryptoUtil::SetIVAndSalt(Hex("101112131415161718191a1b1c1d1e1f"), Bytes("zvshell-test-slt"));
  }
};

TEST_F(CryptoUtilTest, DeriveKeyMatchesTheIndependentComputation) {
  const std::vector<uint8_t> salt = Bytes("zvshell-test-slt");
  EXPECT_EQ(ToHex(CryptoUtil::DeriveKey("config-pass", salt)),
            "1b5ac30de60384f5538f436fa0195ddac3ea4dc9d2d1329f126e42e8e864b42d");
  EXPECT_EQ(ToHex(CryptoUtil::DeriveKey("lua密钥", salt)),
            "875e3173e220ab945f097a8f12dfe565515842426c7fd59042ddb8a51298cef1");
}

TEST_F(CryptoUtilTest, FilesMatchKnownAnswers) {
  struct Case {
    std::string pass;
    std::string plain;
    std::string cipherHex;
  };
  const Case cases[] = {
      {"config-pass", R"({"UpdateMode":"False"})", "cf8797dae713d7610714f8b097e2fdd82bf105a4336da87a47fdcb9e2b6ace54"},
      {"lua密钥", R"(print("hi"))", "3e1282572405a198d47b6da11ac83c6a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    EXPECT_EQ(ToHex(CryptoUtil::AESEncrypt(Bytes(c.plain), c.pass)), c.cipherHex);
    EXPECT_EQ(CryptoUtil::AESDecrypt(Hex(c.cipherHex), c.pass), Bytes(c.plain));
  }
}

TEST_F(CryptoUtilTest, EmptyInputComesBeforeTheKeyCheck) {
  EXPECT_TRUE(CryptoUtil::AESDecrypt({}, "").empty());
  EXPECT_TRUE(CryptoUtil::AESEncrypt({}, "").empty());
}

TEST_F(CryptoUtilTest, EmptyKeyRaisesTheFixedMessages) {
  try {
    CryptoUtil::AESEncrypt(Bytes("x"), "");
    FAIL() << "no error";
  } catch (const CryptoError& error) {
    EXPECT_STREQ(error.what(), "Encrypt Key不得为空");
  }
  try {
    CryptoUtil::AESDecrypt(Bytes("0123456789abcdef"), "");
    FAIL() << "no error";
  } catch (const CryptoError& error) {
    EXPECT_STREQ(error.what(), "AESDecrypt DecryptKey not null.");
  }
}

TEST_F(CryptoUtilTest, CipherErrorsReachTheCaller) {
  const std::vector<uint8_t> cipher = Hex("cf8797dae713d7610714f8b097e2fdd82bf105a4336da87a47fdcb9e2b6ace54");
  EXPECT_THROW(CryptoUtil::AESDecrypt(std::vector<uint8_t>(cipher.begin(), cipher.end() - 1), "config-pass"),
               CryptoError);
  // Only the first block: it decrypts to JSON text, which ends in no valid padding.
  EXPECT_THROW(CryptoUtil::AESDecrypt(std::vector<uint8_t>(cipher.begin(), cipher.begin() + 16), "config-pass"),
               CryptoError);
}

TEST(CryptoUtilIvAndSalt, MustBeSixteenBytes) {
  EXPECT_THROW(CryptoUtil::SetIVAndSalt(std::vector<uint8_t>(15), std::vector<uint8_t>(16)), CryptoError);
  EXPECT_THROW(CryptoUtil::SetIVAndSalt(std::vector<uint8_t>(16), std::vector<uint8_t>(17)), CryptoError);
}

}  // namespace
