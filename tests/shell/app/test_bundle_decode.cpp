// Bundle files and their three headers.

#include <gtest/gtest.h>

#include "app/game_manager.h"
#include "crypto/bundle_scramble.h"
#include "crypto/cipher_keys.h"
#include "crypto/crypto_util.h"
#include "engine/assets/asset_bundle.h"
#include "luahost/util.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

// Packs one small two-asset bundle in each of the file formats told apart by an 8-byte header, and
// checks that GameManager turns them back into the same bundle. The fixture loads the cipher keys,
// applies them for the decoding side and keeps a copy for its own encoder. Encode builds a file
// from the plain bytes; the tests write it to disk or pass a body straight to Decrypt. Short,
// missing and damaged input is covered too, and a last test gives broken containers to the bundle
// reader directly.
class BundleDecodeTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    keys = CipherKeys::LoadFile(std::string(ZV_SOURCE_DIR) + "/examples/game/package/keys.json");
    CipherKeys::Apply(keys);
    engine::AssetBundleWriter writer;
    writer.AddText("hello.txt", "hello bundle");
    writer.Add("tree.prefab", engine::AssetType::Template, {'{', '}'});
    plain = writer.Write();
  }

  // Copies exactly 8 characters without the terminator, so the text must have at least 8.
  std::vector<uint8_t> Header(const char* text) { return std::vector<uint8_t>(text, text + 8); }

  std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // The AES key is the MD5 text of the secret, not the secret itself; encoder and decoder must
  // derive it alike.
  std::string ResourceKey() { return Util::ToMD5String(keys.ResSecretKey); }

  // What the packer writes for each header.
  std::vector<uint8_t> Encode(const char* header) {
    // Held as a std::string so that == compares the characters; on two const char pointers it
    // would compare addresses.
    const std::string h(header);
    if (h == "QlPusv20") {
      auto body = CryptoUtil::AESEncrypt(plain, ResourceKey());
      // Scrambling comes after encryption, so a decoder has to unscramble before it decrypts. The
      // header is joined last and stays readable, as it selects the decoding.
      Scramble(body, keys.ScrambleOffsetA, keys.ScrambleModulus);
      return Join(Header(header), body);
    }
    if (h == "TmQzxq75") {
      // Only the first 40 bytes are encrypted in this format; the plain bundle must be at least
      // that long, or the iterators below run past its end.
      const std::size_t headLength = 40;
      std::vector<uint8_t> head(plain.begin(), plain.begin() + headLength);
      auto encrypted = CryptoUtil::AESEncrypt(head, ResourceKey());
      // Padding to whole 16-byte blocks makes the encrypted head longer than 40 bytes, so its real
      // size is stored in front. That size has to fit in one byte, at most 255.
      std::vector<uint8_t> body{static_cast<uint8_t>(encrypted.size())};
      body.insert(body.end(), encrypted.begin(), encrypted.end());
      body.insert(body.end(), plain.begin() + headLength, plain.end());
      // The scramble covers the length byte, the encrypted head and the plain rest together, and
      // uses offset B where the fully encrypted format uses offset A.
      Scramble(body, keys.ScrambleOffsetB, keys.ScrambleModulus);
      return Join(Header(header), body);
    }
    return Join(Header(header), plain);
  }

  CipherKeys keys;
  std::vector<uint8_t> plain;
};

TEST_F(BundleDecodeTest, EveryHeaderDecodesToTheSameBundle) {
  // "Other123" stands for an unknown header: its body is taken as plain, just like that of
  // "JpAcyz87".
  for (const char* header : {"JpAcyz87", "QlPusv20", "TmQzxq75", "Other123"}) {
    const auto file = m_root / (std::string("bundle_") + header);
    zvtest::WriteBytes(file, Encode(header));
    auto bundle = GameManager::LoadAndDecode(file.string());
    ASSERT_NE(bundle, nullptr) << header;
    EXPECT_EQ(bundle->LoadText("hello.txt").value_or(""), "hello bundle") << header;
    EXPECT_EQ(bundle->GetAssetType("tree.prefab"), engine::AssetType::Template) << header;
  }
}

TEST_F(BundleDecodeTest, DecryptOfAnEmptyEncryptedHeadReturnsTheRest) {
  // A length byte of 0 means that no encrypted bytes follow, so nothing is decrypted and the three
  // letters come back unchanged.
  std::vector<uint8_t> body{0, 'a', 'b', 'c'};
  Scramble(body, keys.ScrambleOffsetB, keys.ScrambleModulus);
  EXPECT_EQ(GameManager::Decrypt(body, Header("TmQzxq75")), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST_F(BundleDecodeTest, FilesNotLongerThanTheHeaderAreMissing) {
  // A file of 8 bytes has room for a header but no body, and gives nullptr just like an empty or
  // absent one.
  for (std::size_t size : {0u, 5u, 8u}) {
    const auto file = m_root / ("short" + std::to_string(size));
    zvtest::WriteBytes(file, std::vector<uint8_t>(size, 'J'));
    EXPECT_EQ(GameManager::LoadAndDecode(file.string()), nullptr) << size;
  }
  EXPECT_EQ(GameManager::LoadAndDecode((m_root / "absent").string()), nullptr);
}

// Damage inside the body raises an exception, whereas a file that is too short or absent gives
// nullptr; callers have to handle both.
TEST_F(BundleDecodeTest, ABodyThatDoesNotDecryptRaisesTheCipherError) {
  auto bytes = Encode("QlPusv20");
  bytes.back() ^= 0x5A;  // breaks the padding of the last block
  bytes.pop_back();      // and its length
  const auto file = m_root / "damaged";
  zvtest::WriteBytes(file, bytes);
  EXPECT_ANY_THROW(GameManager::LoadAndDecode(file.string()));

  std::vector<uint8_t> tooLong{200, 1, 2, 3};  // head length past the body
  // The length byte is scrambled along with the rest, because Decrypt undoes the scramble before
  // it reads the length.
  Scramble(tooLong, keys.ScrambleOffsetB, keys.ScrambleModulus);
  EXPECT_ANY_THROW(GameManager::Decrypt(tooLong, Header("TmQzxq75")));
}

TEST_F(BundleDecodeTest, PackagedBundlesOpenPastTheirHeader) {
  // This header leaves the body plain, so opening the file 8 bytes in is enough.
  const auto file = m_root / "packaged.assetbundle";
  zvtest::WriteBytes(file, Encode("JpAcyz87"));
  auto bundle = GameManager::LoadFromFile(file.string());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadText("hello.txt").value_or(""), "hello bundle");
  EXPECT_EQ(GameManager::GetBuffKeyLen(), 8);

  // ZvLoadFromFile reads from the first byte, so it gets the bare bundle; both assets added in
  // SetUp must be listed.
  const auto headerless = m_root / "headerless";
  zvtest::WriteBytes(headerless, plain);
  auto raw = GameManager::ZvLoadFromFile(headerless.string());
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->GetAllAssetNames().size(), 2u);
}

TEST(AssetBundleTest, RefusesDamagedContainersWithoutHugeAllocations) {
  engine::AssetBundleWriter writer;
  writer.AddText("a", "aaaa");
  auto bytes = writer.Write();
  // Reused by all three cases; each looks for a different word, so a message left from the case
  // before does not pass for the new one.
  std::string error;

  auto truncated = bytes;
  truncated.resize(truncated.size() - 2);  // the asset's data runs past the end
  EXPECT_EQ(engine::AssetBundle::LoadFromMemory(truncated, &error), nullptr);
  EXPECT_NE(error.find("outside"), std::string::npos);

  auto hugeCount = bytes;
  // Four 0xFF bytes read as 4294967295 in either byte order. The loader must find that the data is
  // too short for such a count instead of reserving room for it.
  hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = 0xFF;
  EXPECT_EQ(engine::AssetBundle::LoadFromMemory(hugeCount, &error), nullptr);
  EXPECT_NE(error.find("truncated"), std::string::npos);

  auto wrongMagic = bytes;
  wrongMagic[0] = 'X';
  EXPECT_EQ(engine::AssetBundle::LoadFromMemory(wrongMagic, &error), nullptr);
  EXPECT_NE(error.find("ZVAB"), std::string::npos);
}

}  // namespace
