// The fixed key below was made with `openssl genrsa 1024` and written in the XML form by a few
// lines of Python (big-endian bytes, D padded to the modulus length, the CRT values to half of it);
// its ciphertext with `openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:pkcs1`. PKCS #1 v1.5
// encryption is randomised, so encryption itself is checked by round trips.
#include <regex>

#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/u_encrypt.h"
#include "shell/crypto/crypto_test_support.h"

namespace {

using namespace ZvFramework;
using crypto_test::Bytes;

// One unbroken text with no blanks between elements, since adjacent literals are joined.
// BrokenKeysAreRefused derives its faulty keys by cutting elements out of it, so it has to stay
// complete: modulus, exponent, five CRT values and D. The exponent AQAB is the bytes 01 00 01,
// that is 65537.
const std::string kOpenSslKeyXml =
    "<RSAKeyValue>"
    "<Modulus>rxX17NChehGHRylnNiidtOgmnq0i3icy2tHDElegH0gMd363PZ/"
    "HWN8bQNVDfj0Y0wrDlCeH4q0pYXlZq0+tnLr2wjw4n2HFdUt26j+lFx/UyncEt4L+tpK2AI9pgN3JC7lhDzLWszdQ+/"
    "ps7dbaXg2yBl9a6WWUwTUGJY78Llk=</Modulus>"
    "<Exponent>AQAB</Exponent>"
    "<P>2Dk8rytMC3ARs4VzkZoHx0Xqg580reSrfOGFxjkIToIXaTZTcLv57+b/gFh81zINTdeuNvz/Q47l6nVv6ft8QQ==</P>"
    "<Q>z0tkvXpZvgIrN+PBGYSjSlfcCxoAG7mJF+FwkAfzIB2a9nEFzscUYhqQ2LVsviBar+ExZDsq2jxlJCTmDRoMGQ==</Q>"
    "<DP>jB3DMmxnUf4kqmXvd0oOglbPWs3/kDRf4IQwcTyiImXxD9ARkDtwAsN5jM1K0RTxRCFhFucp77iZSy8g/8plQQ==</DP>"
    "<DQ>XklLpAdvpEY2RDCa1zGGWD1IP+Bupi2o1qza1xhWlIgCwQ89dgUFF24/7eHveTccKJ2EKrPi1OrdkigaX2E2mQ==</DQ>"
    "<InverseQ>GIejyvkvyh9MG8VeUmM5j9mJeiu3udK2Pg3WgmD59Rjj1Rzz+3h52VLtUGJLVPH+pazO9pEG3Y9EhMNJJhcw5A==</InverseQ>"
    "<D>NOsOSWVFaP+jQ37gEx5zjBoekhcCUuLGHB0KOKEDZHECU5uZBqckOVg1hILww1b0CdVXB5BrIbf0qeFjmMOcVSKre/9BDO9dN8zQV/"
    "FsL3ycZDHxoLEm2iNHMe/Ur3/Jn5fe6X+B6HTmbEF51m94CIcLZwwg9G9eFLfIHhZrQAE=</D>"
    "</RSAKeyValue>";

// Belongs to the key above and to the plain text "zvshell session key". Replacing any one of the
// three means making the ciphertext again.
const std::string kOpenSslCipherBase64 =
    "J+GnRRpG/7wP67IsmWT2k98almLAcGAgh3ub3mbRWNnkr9mqms+T7mWCe6Y52Z3Ee5mpl+T0eg8gVRjZHuQ9dGiBQdm03fYHsQBM"
    "/sThRniJxo2eg/XN2qb6M0I9m6CUBXWKzWSQHiNLK3pE128af0zdzUhtwtfFvibSKsgANJ0=";

// Returns the text of the first element with that name. The name goes into the pattern as it is,
// so it must hold no regex characters. "(missing)" cannot be mistaken for a value, because
// parentheses are not in the Base64 alphabet.
std::string Element(const std::string& xml, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(xml, match, std::regex("<" + name + ">([^<]*)</" + name + ">"))) {
    return "(missing)";
  }
  return match[1];
}

// The server key is 2048 bits in production; one such pair serves every test of this process.
struct ServerKeyPair {
  std::string privateKey;
  std::string publicKey;
};

// The pair is made on the first call and kept until the process ends, so a run that filters out
// its users does not pay for a 2048-bit key, and the returned reference stays valid.
const ServerKeyPair& TestServerKey() {
  static const ServerKeyPair pair = [] {
    ServerKeyPair keys;
    // The size is given because the default is smaller: the test of generated keys expects a
    // 128-byte modulus, which is 1024 bits.
    UEncrypt::RSAGenerateKey(keys.privateKey, keys.publicKey, 2048);
    return keys;
  }();
  return pair;
}

TEST(UEncryptRsa, DecryptsWhatOpenSslEncryptedWithAnXmlKey) {
  const std::vector<uint8_t> plain = UEncrypt::RSADecrypt(Base64::Decode(kOpenSslCipherBase64), kOpenSslKeyXml);
  EXPECT_EQ(plain, Bytes("zvshell session key"));
}

TEST(UEncryptRsa, GeneratedKeysAreXmlOfTheDefaultSize) {
  std::string privateKey;
  std::string publicKey;
  UEncrypt::RSAGenerateKey(privateKey, publicKey);
  EXPECT_EQ(Base64::Decode(Element(publicKey, "Modulus")).size(), 128u);
  EXPECT_EQ(Element(publicKey, "Exponent"), "AQAB");
  EXPECT_EQ(Element(privateKey, "Modulus"), Element(publicKey, "Modulus"));
  // The widths are fixed: for 1024 bits D fills 128 bytes and the CRT values 64 each. A value with
  // a leading zero byte must therefore be written padded, or this check would fail now and then
  // with 127 or 63.
  for (const char* name : {"P", "Q", "DP", "DQ", "InverseQ", "D"}) {
    // The closing bracket is part of the search, so "<D>" does not match "<DP>" or "<DQ>".
    EXPECT_EQ(publicKey.find(std::string("<") + name + ">"), std::string::npos) << name;
    const size_t expected = std::string(name) == "D" ? 128u : 64u;
    EXPECT_EQ(Base64::Decode(Element(privateKey, name)).size(), expected) << name;
  }
  EXPECT_EQ(publicKey.rfind("<RSAKeyValue>", 0), 0u);

  // The written form reads back: encrypt with the public half, decrypt with the private one.
  UEncrypt::SetServerPublicKey(publicKey);
  // RSAEncrypt takes no key and uses the installed one, so SetServerPublicKey has to come first.
  EXPECT_EQ(UEncrypt::RSADecrypt(UEncrypt::RSAEncrypt("abc"), privateKey), Bytes("abc"));
}

TEST(UEncryptRsa, ServerKeyRoundTripAndTheInputLimit) {
  const ServerKeyPair& keys = TestServerKey();
  // The installed key is shared by the whole process. Setting it here replaces whatever another
  // test left behind.
  UEncrypt::SetServerPublicKey(keys.publicKey);

  const std::string sessionKey = UEncrypt::GenerateRandom(8);
  const std::vector<uint8_t> first = UEncrypt::RSAEncrypt(sessionKey);
  const std::vector<uint8_t> second = UEncrypt::RSAEncrypt(sessionKey);
  // An RSA ciphertext is as long as the modulus, whatever the input length: 2048 / 8 = 256.
  EXPECT_EQ(first.size(), 256u);
  EXPECT_NE(first, second) << "PKCS #1 v1.5 padding is random";
  EXPECT_EQ(UEncrypt::RSADecrypt(first, keys.privateKey), Bytes(sessionKey));
  EXPECT_EQ(UEncrypt::RSADecrypt(second, keys.privateKey), Bytes(sessionKey));

  // PKCS #1 v1.5 padding takes at least 11 bytes, so 256 - 11 = 245 is the longest input and 246
  // must be refused.
  const std::string longest(245, 'k');
  EXPECT_EQ(UEncrypt::RSADecrypt(UEncrypt::RSAEncrypt(longest), keys.privateKey), Bytes(longest));
  EXPECT_THROW(UEncrypt::RSAEncrypt(std::string(246, 'k')), CryptoError);

  // The limit counts UTF-8 bytes: 81 Chinese characters are 243 bytes, 82 are 246.
  std::string chinese;
  for (int i = 0; i < 81; ++i) {
    chinese += "钥";
  }
  EXPECT_EQ(UEncrypt::RSADecrypt(UEncrypt::RSAEncrypt(chinese), keys.privateKey), Bytes(chinese));
  EXPECT_THROW(UEncrypt::RSAEncrypt(chinese + "钥"), CryptoError);
}

TEST(UEncryptRsa, BrokenKeysAreRefused) {
  const std::string good = kOpenSslKeyXml;
  // Cuts out the whole element, tags included. The bracket after the name keeps without("D") from
  // touching DP or DQ.
  auto without = [&good](const std::string& name) {
    return std::regex_replace(good, std::regex("<" + name + ">[^<]*</" + name + ">"), "");
  };
  EXPECT_THROW(UEncrypt::SetServerPublicKey(without("Modulus")), CryptoError);
  EXPECT_THROW(UEncrypt::SetServerPublicKey(without("Exponent")), CryptoError);
  // Both values are readable here; what is absent is the enclosing RSAKeyValue element.
  EXPECT_THROW(UEncrypt::SetServerPublicKey("<Modulus>AQAB</Modulus><Exponent>AQAB</Exponent>"), CryptoError);
  // "@" is not a Base64 character, so the modulus is present but cannot be decoded.
  EXPECT_THROW(
      UEncrypt::SetServerPublicKey("<RSAKeyValue><Modulus>@@@@</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>"),
      CryptoError);
  // The text breaks off inside Exponent, so neither that element nor the root is closed.
  EXPECT_THROW(UEncrypt::SetServerPublicKey("<RSAKeyValue><Modulus>AQAB</Modulus><Exponent>AQAB"), CryptoError);

  const std::vector<uint8_t> cipher = Base64::Decode(kOpenSslCipherBase64);
  EXPECT_THROW(UEncrypt::RSADecrypt(cipher, without("D")), CryptoError);
  EXPECT_THROW(UEncrypt::RSADecrypt(cipher, without("DQ")), CryptoError) << "CRT values come all or none";
  // Without the CRT values the private exponent alone still decrypts.
  const std::string plainD = std::regex_replace(good, std::regex("<(P|Q|DP|DQ|InverseQ)>[^<]*</\\1>"), "");
  // The "\\1" in the pattern ties each closing tag to its opening one, so Modulus, Exponent and D
  // are left.
  EXPECT_EQ(UEncrypt::RSADecrypt(cipher, plainD), Bytes("zvshell session key"));
  // One byte short of the 128 that a 1024-bit key calls for.
  EXPECT_THROW(UEncrypt::RSADecrypt(std::vector<uint8_t>(cipher.begin(), cipher.end() - 1), good), CryptoError);
}

TEST(UEncryptRsa, EncryptionBeforeTheServerKeyIsInstalledFails) {
  // This style starts the test program afresh for the child, which runs only this test. A plain
  // fork would inherit the server key installed by earlier tests, and the call would succeed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        try {
          UEncrypt::RSAEncrypt("x");
        } catch (const CryptoError& error) {
          // EXPECT_EXIT matches its pattern against the child's stderr, so the message has to be
          // printed there.
          std::fprintf(stderr, "%s\n", error.what());
          // Code 3 means the expected exception was caught; 4 below means that nothing was thrown.
          std::exit(3);
        }
        std::exit(4);
      },
      testing::ExitedWithCode(3), "public key is not set");
}

}  // namespace
