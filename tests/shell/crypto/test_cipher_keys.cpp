/*
 * Follows the cipher settings from JSON text to the code that uses them: CipherKeys::FromJson
 * checks presence and type, Apply checks the values and installs them, and Current hands them
 * back. Most tests start from ValidDocument and spoil a field or two to see which step objects and
 * what its message says. Installed settings are shared by the whole process, so tests that depend
 * on them first apply a known set. The scramble tests stand apart and pass offset and modulus
 * directly.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "crypto/bundle_scramble.h"
#include "crypto/cipher_keys.h"
#include "crypto/crypto_error.h"
#include "crypto/crypto_util.h"
#include "crypto/des_encrypt.h"
#include "crypto/u_encrypt.h"
#include "shell/crypto/crypto_test_support.h"

namespace {

using namespace ZvFramework;
using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::ToHex;
using nlohmann::json;

// One generated RSA pair per process; the keys file carries its public half.
struct RsaPair {
  std::string privateKey;
  std::string publicKey;
};

// The pair is made on the first call and kept, because tests call this several times and need
// matching halves: a fresh pair per call would break both the comparison of the public key and the
// decryption with the private one.
const RsaPair& TestRsaPair() {
  static const RsaPair pair = [] {
    RsaPair keys;
    UEncrypt::RSAGenerateKey(keys.privateKey, keys.publicKey);
    return keys;
  }();
  return pair;
}

// The same IV, salt and DES key as the known answers of test_aes.cpp and test_des.cpp.
json ValidDocument() {
  return json{
      {"ResSecretKey", "res-secret-0123456789"},
      {"LuaSecretKey", "lua-secret-0123456789"},
      {"ScrambleOffsetA", 17},
      {"ScrambleOffsetB", 91},
      {"ScrambleModulus", 251},
      {"DesKey", "12345678"},
      {"AesIVBase64", "EBESExQVFhcYGRobHB0eHw=="},
      {"AesSaltBase64", "enZzaGVsbC10ZXN0LXNsdA=="},
      {"RsaPublicKeyXml", TestRsaPair().publicKey},
      {"SecureStoreKey", "store-key-material"},
  };
}

// Only CryptoError is turned into text; another exception type escapes and fails the test. When
// nothing is thrown the placeholder comes back, so a search for an expected fragment fails, but a
// check that something is absent would pass and needs its own test for an error.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CryptoError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(CipherKeysFile, ReadsEveryField) {
  const CipherKeys keys = CipherKeys::FromJson(ValidDocument().dump());
  EXPECT_EQ(keys.ResSecretKey, "res-secret-0123456789");
  EXPECT_EQ(keys.LuaSecretKey, "lua-secret-0123456789");
  EXPECT_EQ(keys.ScrambleOffsetA, 17);
  EXPECT_EQ(keys.ScrambleOffsetB, 91);
  EXPECT_EQ(keys.ScrambleModulus, 251);
  EXPECT_EQ(keys.DesKey, "12345678");
  EXPECT_EQ(keys.AesIVBase64, "EBESExQVFhcYGRobHB0eHw==");
  EXPECT_EQ(keys.AesSaltBase64, "enZzaGVsbC10ZXN0LXNsdA==");
  EXPECT_EQ(keys.RsaPublicKeyXml, TestRsaPair().publicKey);
  EXPECT_EQ(keys.SecureStoreKey, "store-key-material");
}

TEST(CipherKeysFile, MissingOrMistypedKeysAreNamed) {
  const json valid = ValidDocument();
  // `valid` stays untouched while copies are spoiled, since items() refers to the object being
  // walked and must not outlive it.
  for (const auto& [name, value] : valid.items()) {
    json document = ValidDocument();
    document.erase(name);
    const std::string missing = MessageOf([&] { CipherKeys::FromJson(document.dump()); });
    EXPECT_NE(missing.find("\"" + name + "\""), std::string::npos) << missing;
    EXPECT_NE(missing.find("missing"), std::string::npos) << missing;

    document = ValidDocument();
    // Swaps the type while keeping the value plausible: a string field gets the number 5 and an
    // integer field the text "5", which must be refused and not converted.
    document[name] = value.is_string() ? json(5) : json("5");
    const std::string mistyped = MessageOf([&] { CipherKeys::FromJson(document.dump()); });
    EXPECT_NE(mistyped.find("\"" + name + "\""), std::string::npos) << mistyped;
    EXPECT_NE(mistyped.find(value.is_string() ? "must be a string" : "must be an integer"), std::string::npos)
        << mistyped;
  }
  json fractional = ValidDocument();
  fractional["ScrambleModulus"] = 2.5;
  EXPECT_NE(MessageOf([&] { CipherKeys::FromJson(fractional.dump()); }).find("ScrambleModulus"), std::string::npos);
  json huge = ValidDocument();
  // 1 << 40 is 1099511627776, a proper JSON integer that does not fit in 32 bits, so it must be
  // rejected and not cut down.
  huge["ScrambleOffsetA"] = 1LL << 40;
  EXPECT_NE(MessageOf([&] { CipherKeys::FromJson(huge.dump()); }).find("32-bit"), std::string::npos);
  EXPECT_THROW(CipherKeys::FromJson("[1, 2]"), CryptoError);
}

TEST(CipherKeysFile, ErrorsNeverQuoteTheSecrets) {
  // The comma between the two members is missing. The JSON library's own parse error can quote the
  // text it read last, so passing it on unchanged could reveal a key.
  const std::string broken = R"({"DesKey": "s3cr3t!!" "LuaSecretKey": "hidden-lua-secret"})";
  const std::string message = MessageOf([&] { CipherKeys::FromJson(broken); });
  EXPECT_NE(message.find("not valid JSON"), std::string::npos) << message;
  EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
  EXPECT_EQ(message.find("hidden"), std::string::npos) << message;

  json document = ValidDocument();
  // Two values are bad at once, seven characters for the DES key and nine bytes for the IV, so
  // neither may be quoted whichever is checked first.
  document["DesKey"] = "s3cr3t!";
  document["AesIVBase64"] = "c2VjcmV0LWl2";
  const std::string applied = MessageOf([&] { CipherKeys::Apply(CipherKeys::FromJson(document.dump())); });
  EXPECT_NE(applied, "(no error)");
  EXPECT_EQ(applied.find("s3cr3t"), std::string::npos) << applied;
  EXPECT_EQ(applied.find("c2VjcmV0"), std::string::npos) << applied;
}

TEST(CipherKeysFile, LoadFileReadsAFileAndNamesAMissingOne) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zv_keys_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "keys.json").string();
  {
    // The inner block closes the stream, so the text is flushed to disk before LoadFile opens the
    // path.
    std::ofstream file(path);
    file << ValidDocument().dump(2);
  }
  EXPECT_EQ(CipherKeys::LoadFile(path).ScrambleOffsetB, 91);
  const std::string missing = (dir / "nothing.json").string();
  EXPECT_NE(MessageOf([&] { CipherKeys::LoadFile(missing); }).find(missing), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(CipherKeysApply, InstallsTheCipherSettings) {
  CipherKeys::Apply(CipherKeys::FromJson(ValidDocument().dump()));

  EXPECT_EQ(DESEncrypt::KEY, "12345678");
  EXPECT_EQ(DESEncrypt::encrypt("你好，世界"), "qiF7NNiDrB7eyAlRgat4yA==");  // test_des.cpp's answer
  EXPECT_EQ(ToHex(CryptoUtil::AESEncrypt(Bytes(R"(print("hi"))"), "lua密钥")),
            "3e1282572405a198d47b6da11ac83c6a");  // test_aes.cpp's answer
  // Encrypts with the public key that Apply installed, so the round trip works only if that key
  // belongs to this private half.
  EXPECT_EQ(UEncrypt::RSADecrypt(UEncrypt::RSAEncrypt("session"), TestRsaPair().privateKey), Bytes("session"));
  EXPECT_EQ(CipherKeys::Current().ScrambleModulus, 251);
  EXPECT_EQ(CipherKeys::Current().SecureStoreKey, "store-key-material");
}

TEST(CipherKeysApply, ABadValueInstallsNothing) {
  CipherKeys::Apply(CipherKeys::FromJson(ValidDocument().dump()));

  // Each value has the right JSON type and passes FromJson; it is the length, range or content
  // that Apply must refuse.
  const std::pair<std::string, json> bad[] = {
      {"DesKey", "1234567"},
      {"DesKey", "123456789"},
      {"AesIVBase64", "EBESExQVFhcYGRobHB0e"},        // 15 bytes
      {"AesSaltBase64", "enZzaGVsbC10ZXN0LXNsdHg="},  // 17 bytes
      {"AesIVBase64", "not base64!"},
      {"ScrambleModulus", 0},
      {"ScrambleModulus", -5},
      {"RsaPublicKeyXml", "<RSAKeyValue><Exponent>AQAB</Exponent></RSAKeyValue>"},
  };
  for (const auto& [name, value] : bad) {
    json document = ValidDocument();
    document[name] = value;
    // These changes are valid in themselves and reveal a partial install: if Apply set the DES key
    // before refusing a bad IV, KEY would read 87654321 instead of 12345678. In the DesKey cases
    // the bad value itself stays in place.
    document["ScrambleOffsetA"] = 999;
    document["DesKey"] = name == "DesKey" ? value : json("87654321");
    const CipherKeys keys = CipherKeys::FromJson(document.dump());
    const std::string message = MessageOf([&] { CipherKeys::Apply(keys); });
    EXPECT_NE(message.find(name), std::string::npos) << message;
    EXPECT_EQ(DESEncrypt::KEY, "12345678") << name;
    EXPECT_EQ(CipherKeys::Current().ScrambleOffsetA, 17) << name;
  }
}

TEST(CipherKeysApply, CurrentBeforeApplyFails) {
  // In this style the child process starts the test program anew and runs only this test, so no
  // settings applied by an earlier test are present. A plain fork would inherit them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        try {
          CipherKeys::Current();
        } catch (const CryptoError& error) {
          // EXPECT_EXIT matches its pattern against stderr, so the message has to go there. Exit
          // code 3 means the expected error was caught.
          std::fprintf(stderr, "%s\n", error.what());
          std::exit(3);
        }
        std::exit(4);
      },
      testing::ExitedWithCode(3), "not loaded");
}

TEST(BundleScramble, XorsWithTheLowByteOfThePosition) {
  struct Case {
    int offset;
    int modulus;
    std::string maskHex;  // what six zero bytes become
  };
  // The mask byte at index i is the low byte of (offset + i) % modulus. With 254 and 258 the
  // positions run 254, 255, 256, 257, 0, 1, which gives fe ff 00 01 00 01.
  const Case cases[] = {
      {254, 300, "feff00010203"},  // past 255 only the low byte counts
      {254, 258, "feff00010001"},  // the modulus wraps the position
      {0, 3, "000102000102"},
      {-3, 5, "fdfeff000102"},  // a negative remainder keeps its two's-complement low byte
  };
  for (const Case& c : cases) {
    // XOR with zero leaves the mask itself, so the scrambled body can be compared with maskHex
    // directly.
    std::vector<uint8_t> body(6, 0);
    Scramble(body, c.offset, c.modulus);
    EXPECT_EQ(ToHex(body), c.maskHex) << c.offset << " " << c.modulus;
    Unscramble(body, c.offset, c.modulus);
    EXPECT_EQ(body, std::vector<uint8_t>(6, 0));
  }
  std::vector<uint8_t> text = Bytes("plain bundle body bytes");
  const std::vector<uint8_t> original = text;
  Scramble(text, 17, 251);
  EXPECT_NE(text, original);
  Unscramble(text, 17, 251);
  EXPECT_EQ(text, original);
}

TEST(BundleScramble, ModulusMustBePositive) {
  std::vector<uint8_t> body(4, 7);
  EXPECT_THROW(Unscramble(body, 1, 0), CryptoError);
  EXPECT_THROW(Scramble(body, 1, -1), CryptoError);
  // The modulus has to be checked before the first byte is touched, so a refused call leaves the
  // body as it was.
  EXPECT_EQ(body, std::vector<uint8_t>(4, 7));
  std::vector<uint8_t> empty;
  EXPECT_NO_THROW(Unscramble(empty, 1, 1));
}

}  // namespace
