/*
 * Checks MD5 and SHA-1 digests against published examples and against each other. The one-shot
 * calls are first tied to known values, and their results then serve as the reference for
 * incremental hashing and for hashing files. A hasher is fed by chained Update calls and closed by
 * Final, which also readies it for the next message. Files that cannot be opened or read must
 * raise CryptoError instead of yielding a digest.
 */
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crypto/crypto_error.h"
#include "crypto/digest.h"
#include "shell/crypto/crypto_test_support.h"
#include "support/temp_dir.h"

namespace {

using namespace ZvFramework;
using crypto_test::Bytes;

std::string Upper(std::string text) {
  for (char& c : text) {
    // toupper is undefined for negative values other than EOF, so the character goes through
    // unsigned char first.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

TEST(Md5Digest, Rfc1321SuiteAsTextBytesAndUpperCase) {
  for (const auto& [message, digest] : crypto_test::kRfc1321Suite) {
    EXPECT_EQ(Crypto::Md5Hex(message), digest) << message;
    EXPECT_EQ(Crypto::Md5Hex(Bytes(message)), digest) << message;
    EXPECT_EQ(Crypto::Md5Hex(message, engine::HexCase::Upper), Upper(digest)) << message;
    EXPECT_EQ(engine::ToHex(Crypto::Md5Of(message)), digest) << message;
  }
}

TEST(Md5Digest, IncrementalEqualsOneShotAtEverySplit) {
  // 150 bytes: the splits cross the 64-byte block boundaries and the 56-byte padding limit.
  std::string message;
  for (int i = 0; i < 150; ++i) {
    // The cast keeps the low 8 bits. As 37 is odd, the 150 bytes all differ, so lost or swapped
    // bytes change the message.
    message.push_back(static_cast<char>(i * 37 + 11));
  }
  const Crypto::Md5::Value whole = Crypto::Md5Of(message);
  const std::string_view view(message);
  for (size_t first = 0; first <= message.size(); ++first) {
    // The rest is halved: first = 10 gives second = 10 + 140 / 2 = 80, so pieces of 10, 70 and 70
    // bytes. At first = 0 and first = 150 some pieces are empty and must change nothing.
    const size_t second = first + (message.size() - first) / 2;
    Crypto::Md5 md5;
    md5.Update(view.substr(0, first)).Update(view.substr(first, second - first)).Update(view.substr(second));
    EXPECT_EQ(md5.Final(), whole) << "split at " << first << " and " << second;
  }
  Crypto::Md5 byteByByte;
  for (char c : message) {
    byteByByte.Update(std::string_view(&c, 1));
  }
  EXPECT_EQ(byteByByte.Final(), whole);
}

TEST(Md5Digest, FinalStartsTheNextMessage) {
  Crypto::Md5 md5;
  md5.Update("message ");
  EXPECT_EQ(engine::ToHex(md5.Update("digest").Final()), "f96b697d7cb7938d525a2f31aaf161d0");
  // Without the reset in Final this would be the digest of "message digestabc".
  EXPECT_EQ(engine::ToHex(md5.Update("abc").Final()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(engine::ToHex(md5.Final()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Sha1Digest, FipsExamplesThroughTheSameHasher) {
  // FIPS 180 examples.
  EXPECT_EQ(engine::ToHex(Crypto::Hash(Crypto::DigestAlgorithm::Sha1, {Bytes("abc")})),
            "a9993e364706816aba3e25717850c26c9cd0d89d");
  // The pieces are hashed as one message of 28 + 28 = 56 bytes, one more than fits in a single
  // block with its padding.
  EXPECT_EQ(engine::ToHex(Crypto::Hash(Crypto::DigestAlgorithm::Sha1,
                                       {Bytes("abcdbcdecdefdefgefghfghighij"), Bytes("hijkijkljklmklmnlmnomnopnopq")})),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(Md5FileDigest, FilesOfEverySizeAndFilesThatCannotBeRead) {
  zvtest::TempDir dir;
  zvtest::WriteFile(dir / "empty", "");
  EXPECT_EQ(Crypto::Md5FileHex(dir / "empty"), "d41d8cd98f00b204e9800998ecf8427e");
  zvtest::WriteFile(dir / "abc", "abc");
  EXPECT_EQ(Crypto::Md5FileHex(dir / "abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Crypto::Md5FileHex(dir / "abc", engine::HexCase::Upper), "900150983CD24FB0D6963F7D28E17F72");

  // Larger than the read buffer, and not a multiple of it.
  std::vector<uint8_t> big(200000);
  for (size_t i = 0; i < big.size(); ++i) {
    // The product alone repeats after 256 bytes; the added i >> 9 shifts the pattern by one every
    // 512 bytes, so a chunk read twice or out of order shows.
    big[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  }
  zvtest::WriteBytes(dir / "big.bin", big);
  EXPECT_EQ(Crypto::Md5OfFile(dir / "big.bin"), Crypto::Md5Of(big));

  const std::filesystem::path missing = dir / "missing.bin";
  try {
    Crypto::Md5FileHex(missing);
    // ADD_FAILURE does not leave the test, so the folder check below still runs.
    ADD_FAILURE() << "a missing file has no digest";
  } catch (const CryptoError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot open " + missing.string());
  }
  // A folder opens on Linux but every read fails: no digest of the empty message.
  EXPECT_THROW(Crypto::Md5FileHex(dir.path()), CryptoError);
}

}  // namespace
