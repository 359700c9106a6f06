// Expected ciphertexts were made with the OpenSSL command line, for example
//   printf 'abcdefgh' | openssl enc -des-ecb -provider legacy -provider default -K 3132333435363738 | xxd -p
//   printf '你好，世界' | openssl enc -des-cbc -provider legacy -provider default
//       -K 3132333435363738 -iv 3132333435363738 | base64      (one command line)
// ("12345678" is 3132333435363738, "abcdefgh" is 6162636465666768). The raw-key vector is the
// classic worked DES example (key 133457799BBCDFF1, block 0123456789ABCDEF -> 85E813540F0AB405).
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/des_encrypt.h"
#include "crypto/file_encrypt_decrypt.h"
#include "crypto/u_encrypt.h"
#include "shell/crypto/crypto_test_support.h"

namespace {

using namespace ZvFramework;
using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::ToHex;

// The key is raw bytes, not hex, while the message and its ciphertext are lower-case hex. The
// ciphertext includes the padding, so it is 8 to 16 hex digits more than a whole number of message
// blocks would suggest only when the message itself is short of a block.
struct EcbCase {
  std::string key;
  std::string plainHex;
  std::string cipherHex;
};

// The first ciphertext comes back as the last block of the second row: a message of 0 or 8 bytes
// ends in a full block of eight 08 bytes, and ECB turns equal blocks under one key into equal
// ciphertext. The third row is 20 bytes, so 4 bytes of padding make 24, or 48 hex digits.
const EcbCase kEcbCases[] = {
    {"12345678", "", "feb959b7d4642fcb"},
    {"12345678", "6162636465666768", "94d4436bc3b5b693feb959b7d4642fcb"},
    {"12345678", ToHex(Bytes("Hello, socket frame!")), "2a2d3e4c097c9b2eb1a02d95eaf18e999a1de02923567ba8"},
    {std::string("\x13\x34\x57\x79\x9B\xBC\xDF\xF1", 8), "0123456789abcdef", "85e813540f0ab405fdf2e174492922f8"},
};

// The one-shot calls get the key as an argument, so this test needs no SetDesKey and can run in
// any order with the others.
TEST(UEncryptDes, OneShotEcbMatchesKnownAnswers) {
  for (const EcbCase& c : kEcbCases) {
    SCOPED_TRACE(c.plainHex);
    const std::vector<uint8_t> cipher = UEncrypt::DESEncrypt(Hex(c.plainHex), c.key);
    EXPECT_EQ(ToHex(cipher), c.cipherHex);
    EXPECT_EQ(ToHex(UEncrypt::DESDecrypt(cipher, c.key)), c.plainHex);
  }
}

TEST(UEncryptDes, ProviderUsesTheKeyOfSetDesKeyAndPadsEveryLength) {
  UEncrypt::SetDesKey("12345678");
  EXPECT_EQ(UEncrypt::desKey(), "12345678");
  for (const EcbCase& c : kEcbCases) {
    // SetDesKey above installed this one key, so a row made under another key could not match
    // here.
    if (c.key != "12345678") {
      continue;
    }
    // The ByBytes and Direct calls are held to the same table in both directions, so output of one
    // pair can be read by the other.
    EXPECT_EQ(ToHex(UEncrypt::DESEncryptByBytes(Hex(c.plainHex))), c.cipherHex);
    EXPECT_EQ(ToHex(UEncrypt::DirectDESEncrypt(Hex(c.plainHex))), c.cipherHex);
    EXPECT_EQ(ToHex(UEncrypt::DESDecryptByBytes(Hex(c.cipherHex))), c.plainHex);
    EXPECT_EQ(ToHex(UEncrypt::DirectDESDecrypt(Hex(c.cipherHex))), c.plainHex);
  }
  // PKCS #7 always adds 1 to 8 bytes: 0 -> 8, 7 -> 8, 8 -> 16, 17 -> 24.
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 16u, 17u}) {
    const std::vector<uint8_t> plain(n, 0x5A);
    const std::vector<uint8_t> cipher = UEncrypt::DESEncryptByBytes(plain);
    // Integer division makes room for the padding: n = 9 gives 8 * (1 + 1) = 16, and n = 16 gives
    // 8 * (2 + 1) = 24, a whole extra block.
    EXPECT_EQ(cipher.size(), 8 * (n / 8 + 1)) << n;
    EXPECT_EQ(UEncrypt::DESDecryptByBytes(cipher), plain) << n;
  }
}

TEST(UEncryptDes, KeyIsTakenAsUtf8Bytes) {
  // "123456é" is 7 characters but 8 UTF-8 bytes, which is what the socket cipher keys with.
  const std::string key = "123456\xC3\xA9";
  UEncrypt::SetDesKey(key);
  const std::vector<uint8_t> plain = Bytes("frame");
  EXPECT_EQ(UEncrypt::DESEncryptByBytes(plain), UEncrypt::DESEncrypt(plain, key));
  EXPECT_EQ(UEncrypt::DESEncrypt(plain, key), UEncrypt::DESEncrypt(plain, std::string("123456\xC3\xA9")));
  // Replacing the two bytes of the letter with two question marks keeps the length at 8, so both
  // keys are accepted and just the ciphertext can show that the real bytes were used.
  EXPECT_NE(UEncrypt::DESEncrypt(plain, key), UEncrypt::DESEncrypt(plain, "123456??"));
}

// SetDesKey records the text before it reports a bad length. After the throw desKey() therefore
// returns the refused text, while encryption goes on under the last accepted key; callers must not
// take desKey() as proof of the key in use.
TEST(UEncryptDes, BadSetDesKeyStoresTheTextButKeepsTheOldCipher) {
  UEncrypt::SetDesKey("12345678");
  // The last entry has 8 characters but 9 UTF-8 bytes, and the length rule counts bytes.
  for (const std::string bad : {"", "1234567", "123456789", "1234567\xC3\xA9"}) {
    EXPECT_THROW(UEncrypt::SetDesKey(bad), CryptoError) << bad;
    EXPECT_EQ(UEncrypt::desKey(), bad);
    // An empty message encrypts to one block of padding, whose known value under "12345678" shows
    // that the old cipher still works.
    EXPECT_EQ(ToHex(UEncrypt::DESEncryptByBytes({})), "feb959b7d4642fcb");
  }
}

TEST(UEncryptDes, OneShotRejectsKeysThatAreNotEightBytes) {
  for (const std::string bad : {"", "1234567", "123456789"}) {
    EXPECT_THROW(UEncrypt::DESEncrypt(Bytes("x"), bad), CryptoError) << bad;
    // This ciphertext is valid under "12345678", so the error can come from the key length and not
    // from the data.
    EXPECT_THROW(UEncrypt::DESDecrypt(Hex("feb959b7d4642fcb"), bad), CryptoError) << bad;
  }
}

TEST(UEncryptDes, DecryptionRejectsWrongLengthAndBadPadding) {
  UEncrypt::SetDesKey("12345678");
  // The first block alone decrypts to "abcdefgh", whose last byte is no valid padding.
  const std::vector<uint8_t> badPadding = Hex("94d4436bc3b5b693");
  const std::vector<uint8_t> wrongLength = Hex("94d4436bc3b5b693fe");
  const std::vector<uint8_t> noBlock = Hex("94d4436b");
  // The lengths are 8, 9, 4 and 0 bytes. Empty input is refused too, because padding gives even an
  // empty message one block.
  for (const std::vector<uint8_t>& bad : {badPadding, wrongLength, noBlock, std::vector<uint8_t>{}}) {
    EXPECT_THROW(UEncrypt::DESDecryptByBytes(bad), CryptoError) << ToHex(bad);
    EXPECT_THROW(UEncrypt::DESDecrypt(bad, "12345678"), CryptoError) << ToHex(bad);
  }
  try {
    UEncrypt::DESDecryptByBytes(wrongLength);
    FAIL() << "no error";
  } catch (const CryptoError& error) {
    // The text of the error is part of what is tested: a wrong length must be told apart from bad
    // padding, though both are a CryptoError.
    EXPECT_NE(std::string(error.what()).find("multiple of the block size"), std::string::npos) << error.what();
  }
}

TEST(UEncryptDes, EachKeyChangeTakesEffectOnTheNextCallOfTheSameThread) {
  // The thread keeps its contexts keyed between calls; a new key, or an earlier key set again,
  // must replace them before the next message.
  const std::vector<uint8_t> plain = Bytes("the same frame under every key");
  // The order matters: it goes to a second key, back to the first, sets the same key twice, and
  // returns to a key used three steps before.
  for (const std::string key : {"keyAAAAA", "keyBBBBB", "keyAAAAA", "keyAAAAA", "12345678", "keyBBBBB"}) {
    SCOPED_TRACE(key);
    UEncrypt::SetDesKey(key);
    // The reference comes from the one-shot call, which is handed the key directly and so does not
    // depend on the stored key under test.
    const std::vector<uint8_t> expected = UEncrypt::DESEncrypt(plain, key);
    EXPECT_EQ(UEncrypt::DESEncryptByBytes(plain), expected);
    EXPECT_EQ(UEncrypt::DESDecryptByBytes(expected), plain);
  }
}

TEST(UEncryptDes, AFailedDecryptionLeavesNothingBehindForTheNextMessage) {
  UEncrypt::SetDesKey("12345678");
  const std::vector<uint8_t> good = Hex("94d4436bc3b5b693feb959b7d4642fcb");
  // The three inputs fail at different points: 8 bytes fail on the padding, 9 bytes leave one byte
  // over after a block, and 4 bytes never fill one. Bytes left in a reused context would shift the
  // blocks of the next message.
  for (const std::vector<uint8_t>& bad : {Hex("94d4436bc3b5b693"), Hex("94d4436bc3b5b693fe"), Hex("94d4436b")}) {
    SCOPED_TRACE(ToHex(bad));
    EXPECT_THROW(UEncrypt::DESDecryptByBytes(bad), CryptoError);
    EXPECT_EQ(ToHex(UEncrypt::DESDecryptByBytes(good)), "6162636465666768");
    // Encryption is checked after the failure as well, since both directions must still work under
    // the unchanged key.
    EXPECT_EQ(ToHex(UEncrypt::DESEncryptByBytes(Hex("6162636465666768"))), ToHex(good));
  }
}

TEST(UEncryptDes, OneThreadDecryptsWhileAnotherEncryptsAndTheKeyChanges) {
  // The socket thread decrypts frames while the main thread encrypts and sets keys: every
  // message comes out whole under the old key or the new one.
  const std::vector<uint8_t> plain = Bytes("a reply of the game server, three blocks");
  // Both reference ciphertexts are made before the threads start, with the keys passed in, so
  // later key changes cannot affect them.
  const std::vector<uint8_t> underA = UEncrypt::DESEncrypt(plain, "keyAAAAA");
  const std::vector<uint8_t> underB = UEncrypt::DESEncrypt(plain, "keyBBBBB");
  UEncrypt::SetDesKey("keyAAAAA");
  std::atomic<int> wrong{0};
  std::atomic<bool> done{false};
  // What decrypting `cipher` under `key` gives: the bytes, or "error" for bad padding.
  const auto outcome = [](auto decrypt) -> std::string {
    try {
      return ToHex(decrypt());
    } catch (const CryptoError&) {
      return "error";
    }
  };
  // Pairs a ciphertext with the results allowed for it: what it gives under the first key and what
  // it gives under the second. The results are computed and not assumed to be "error", because a
  // wrong key can now and then yield valid padding.
  std::vector<std::pair<std::vector<uint8_t>, std::set<std::string>>> expected;
  for (const std::vector<uint8_t>& cipher : {underA, underB}) {
    std::set<std::string> allowed;
    for (const std::string key : {"keyAAAAA", "keyBBBBB"})
      allowed.insert(outcome([&] { return UEncrypt::DESDecrypt(cipher, key); }));
    expected.emplace_back(cipher, allowed);
  }
  std::thread decrypting([&] {
    // The loop ends after 2000 rounds or as soon as the main thread has finished its key changes,
    // whichever comes first.
    for (int i = 0; i < 2000 && !done; ++i) {
      for (const auto& entry : expected) {
        const auto& cipher = entry.first;  // clang 14 cannot capture a structured binding
        // Which key is current at this moment is not known, so a result is wrong only if neither
        // key explains it.
        if (entry.second.count(outcome([&] { return UEncrypt::DESDecryptByBytes(cipher); })) == 0) ++wrong;
      }
    }
  });
  for (int i = 0; i < 300; ++i) {
    const bool a = i % 2 == 0;
    UEncrypt::SetDesKey(a ? "keyAAAAA" : "keyBBBBB");
    const std::vector<uint8_t> cipher = UEncrypt::DESEncryptByBytes(plain);
    if (cipher != underA && cipher != underB) ++wrong;
  }
  done = true;
  // The lambda refers to local variables by reference, so the thread must be joined before they go
  // out of scope and before the count is read.
  decrypting.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(UEncryptDes, ProviderCallsBeforeSetDesKeyFail) {
  // A fresh process: the provider of this one may already be set by another test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells the outcomes apart: 3 is an error that names SetDesKey, 4 is a CryptoError
  // with other text, and 5 is no error at all. The child's stderr must also match the pattern
  // below.
  EXPECT_EXIT(
      {
        try {
          UEncrypt::DESEncryptByBytes(Bytes("x"));
        } catch (const CryptoError& error) {
          const std::string text = error.what();
          std::fprintf(stderr, "%s\n", error.what());
          std::exit(text.find("SetDesKey") != std::string::npos ? 3 : 4);
        }
        std::exit(5);
      },
      testing::ExitedWithCode(3), "DES key is not set");
}

TEST(UEncryptDes, KeyChangesWhileOtherThreadsEncrypt) {
  // Every message is encrypted whole with either the old or the new key, never a mix.
  UEncrypt::SetDesKey("keyAAAAA");
  const std::vector<uint8_t> plain = Bytes("a frame of the game protocol, several blocks long");
  std::atomic<int> mixed{0};
  std::vector<std::thread> workers;
  // Four workers with 300 messages each give 1200 encryptions, running against the 300 key changes
  // of the main thread.
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        const std::vector<uint8_t> cipher = UEncrypt::DESEncryptByBytes(plain);
        // Both references are made by the one-shot call. A message begun under one key and ended
        // under the other would equal neither.
        if (cipher != UEncrypt::DESEncrypt(plain, "keyAAAAA") && cipher != UEncrypt::DESEncrypt(plain, "keyBBBBB")) {
          ++mixed;
        }
      }
    });
  }
  for (int i = 0; i < 300; ++i) {
    // The first pass sets keyBBBBB, which differs from the key set before the workers started, so
    // from then on each pass is a real change.
    UEncrypt::SetDesKey(i % 2 == 0 ? "keyBBBBB" : "keyAAAAA");
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  EXPECT_EQ(mixed.load(), 0);
}

// Unlike the ECB rows, the message is UTF-8 text, the ciphertext is Base64, and there is an
// initialization vector.
struct CbcCase {
  std::string plain;
  std::string key;
  std::string iv;
  std::string cipherBase64;
};

// Padding counts UTF-8 bytes: the five Chinese characters take 15 bytes, one byte of padding makes
// 16, and Base64 turns these into 24 characters. The empty text still gives one block, 12
// characters long.
const CbcCase kCbcCases[] = {
    {"http://cdn.example.test/res/", "12345678", "12345678", "e4NBXRf/oA0cMJRLRcVrWkCFp2ZBOH9VZOjPlIOeuBw="},
    {"Xin chào thế giới", "12345678", "abcdefgh", "X5Svc0s5JUXTfb/6oXRPwUF+3BaPaxht"},
    {"你好，世界", "12345678", "12345678", "qiF7NNiDrB7eyAlRgat4yA=="},
    {"", "12345678", "12345678", "RDHMAmeVSGY="},
};

class DesEncryptTest : public testing::Test {
 protected:
  // KEY is static and shared by the tests, and one of them clears it, so it is set again before
  // each test.
  void SetUp() override { DESEncrypt::KEY = "12345678"; }
};

TEST_F(DesEncryptTest, KeyIvTextMatchesKnownAnswers) {
  for (const CbcCase& c : kCbcCases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(DESEncrypt::encryptWithKeyIV(c.plain, c.key, c.iv), c.cipherBase64);
    EXPECT_EQ(DESEncrypt::decryptWithKeyIV(c.cipherBase64, c.key, c.iv), c.plain);
  }
}

TEST_F(DesEncryptTest, BuiltInKeyIsKeyAndIv) {
  for (const CbcCase& c : kCbcCases) {
    // encrypt() and decrypt() take no vector and use the built-in key for it, so rows with a
    // separate vector do not apply.
    if (c.iv != c.key) {
      continue;
    }
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(DESEncrypt::encrypt(c.plain), c.cipherBase64);
    EXPECT_EQ(DESEncrypt::decrypt(c.cipherBase64), c.plain);
  }
  for (const std::string text : {"ASCII only", "Xin chào thế giới", "你好，世界"}) {
    EXPECT_EQ(DESEncrypt::decrypt(DESEncrypt::encrypt(text)), text);
  }
}

TEST_F(DesEncryptTest, EmptyIvMeansTheKey) {
  EXPECT_EQ(DESEncrypt::encryptWithKeyIV("download list", "k3y!k3y!", ""),
            DESEncrypt::encryptWithKeyIV("download list", "k3y!k3y!", "k3y!k3y!"));
  // Encrypting with the vector written out and decrypting with it left empty shows that the rule
  // holds for decryption too.
  EXPECT_EQ(DESEncrypt::decryptWithKeyIV(DESEncrypt::encryptWithKeyIV("abc", "k3y!k3y!", "k3y!k3y!"), "k3y!k3y!", ""),
            "abc");
}

TEST_F(DesEncryptTest, KeyAndIvAreAsciiBytes) {
  // A non-ASCII letter counts as one byte '?', as the servers' ASCII encoder makes it.
  EXPECT_EQ(DESEncrypt::encryptWithKeyIV("text", "1234567\xC3\xA9", ""),
            DESEncrypt::encryptWithKeyIV("text", "1234567?", ""));
  // Six digits and three letters become 9 ASCII bytes, one too many.
  EXPECT_THROW(DESEncrypt::encryptWithKeyIV("text", "123456\xC3\xA9\xC3\xA9\xC3\xA9", ""), CryptoError);
}

TEST_F(DesEncryptTest, Errors) {
  EXPECT_THROW(DESEncrypt::encryptWithKeyIV("x", "1234567", ""), CryptoError);
  // The vector has the same length rule as the key; only an empty one is replaced by the key.
  EXPECT_THROW(DESEncrypt::encryptWithKeyIV("x", "12345678", "1234567"), CryptoError);
  EXPECT_THROW(DESEncrypt::decryptWithKeyIV("RDHMAmeVSGY=", "123456789", ""), CryptoError);
  EXPECT_THROW(DESEncrypt::decrypt("not base64!"), CryptoError);
  EXPECT_THROW(DESEncrypt::decrypt("RDHMAmeVSGY"), CryptoError);  // length not a multiple of 4
  EXPECT_THROW(DESEncrypt::decrypt("AAAA"), CryptoError);         // 3 bytes: not a whole block
  // This block decrypts to "abcdefgh" before the vector is applied. With "12345678" as vector the
  // last byte becomes 68 xor 38 = 50 hex, which is not a padding length from 1 to 8.
  EXPECT_THROW(DESEncrypt::decrypt(Base64::Encode(Hex("94d4436bc3b5b693"))), CryptoError);  // bad padding
  // The wrong key almost never yields valid padding; with this pair it does not.
  EXPECT_THROW(DESEncrypt::decryptWithKeyIV("e4NBXRf/oA0cMJRLRcVrWkCFp2ZBOH9VZOjPlIOeuBw=", "87654321", ""),
               CryptoError);
}

TEST_F(DesEncryptTest, BuiltInKeyMustBeInstalled) {
  // An empty key must be an error and not a fallback to some default. SetUp restores it for the
  // next test.
  DESEncrypt::KEY.clear();
  EXPECT_THROW(DESEncrypt::encrypt("x"), CryptoError);
  EXPECT_THROW(DESEncrypt::decrypt("RDHMAmeVSGY="), CryptoError);
}

class FileEncryptDecryptTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders.
    m_dir = std::filesystem::temp_directory_path() / ("zv_crypto_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  static std::string ReadAll(const std::filesystem::path& path) {
    // The files hold raw ciphertext, so they are read in binary mode, without any line-end
    // conversion.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path m_dir;
};

TEST_F(FileEncryptDecryptTest, WritesDesCbcOfTheTextAndReadsItBack) {
  const std::string path = (m_dir / "code.txt").string();
  FileEncryptDecrypt files;
  {
    std::ofstream old(path);
    // The old text is 57 bytes and the new ciphertext 32, so without truncation 25 old bytes would
    // remain at the end. The inner scope closes the stream, which flushes it before Encrypt runs.
    old << "a much longer earlier content that must be truncated away";
  }
  files.Encrypt(path, "http://cdn.example.test/res/", "12345678");
  // The file holds the ciphertext bytes themselves, not Base64. They equal the first CBC row, so
  // the key serves as the vector here too.
  EXPECT_EQ(Base64::Encode(ReadAll(path)), "e4NBXRf/oA0cMJRLRcVrWkCFp2ZBOH9VZOjPlIOeuBw=");
  EXPECT_EQ(files.Decrypt(path, "12345678"), "http://cdn.example.test/res/");

  files.Encrypt(path, "你好，世界", "12345678");
  EXPECT_EQ(files.Decrypt(path, "12345678"), "你好，世界");
}

TEST_F(FileEncryptDecryptTest, BadKeyLeavesTheFileAlone) {
  const std::string path = (m_dir / "code.txt").string();
  FileEncryptDecrypt files;
  files.Encrypt(path, "keep me", "12345678");
  const std::string before = ReadAll(path);
  EXPECT_THROW(files.Encrypt(path, "other", "short"), CryptoError);
  // The key has to be checked before the file is opened for writing, since opening it would
  // already truncate the old content.
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_THROW(files.Decrypt(path, "short"), CryptoError);
  EXPECT_THROW(files.Decrypt((m_dir / "missing.txt").string(), "12345678"), CryptoError);
  // Missing parent folders are an error; Encrypt does not create them.
  EXPECT_THROW(files.Encrypt((m_dir / "no" / "such" / "dir.txt").string(), "x", "12345678"), CryptoError);
}

}  // namespace
