// Secure store: encrypted round trip, tampering, wrong keys and a missing key.

#include "engine/storage/secure_store.h"
#include "test_support.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

constexpr const char* kKey = "host-provided key text";

class SecureStoreTest : public enginetest::EngineTest {
 protected:
  fs::path file() const { return writable() / "secure_store.bin"; }
  fs::path aside() const { return writable() / "secure_store.bin.corrupt"; }
  // Leaves a saved file on disk and nothing in memory, so a test that calls this must set a key
  // before it reads anything back.
  void SaveSample() {
    SecureStore::SetKey(kKey);
    SecureStore::SetString("LocalVersion", "1.2.3");
    SecureStore::SetInt("KEY_SERVER_EVENT_GROUP_ID", 42);
    SecureStore::SetFloat("ratio", 0.5f);
    // ASSERT_TRUE returns from the function it stands in, which is why this helper has to return
    // void.
    ASSERT_TRUE(SecureStore::Save());
    SecureStore::Reset();
  }
};

TEST_F(SecureStoreTest, RoundTripThroughAnEncryptedFile) {
  SaveSample();
  SecureStore::SetKey(kKey);
  EXPECT_EQ(SecureStore::GetString("LocalVersion"), "1.2.3");
  EXPECT_EQ(SecureStore::GetInt("KEY_SERVER_EVENT_GROUP_ID"), 42);
  EXPECT_EQ(SecureStore::GetFloat("ratio"), 0.5f);

  const std::string bytes = ReadFile(file());
  EXPECT_EQ(bytes.substr(0, 4), "ZVSS");
  // Neither the names nor the values may appear in the file as plain text.
  EXPECT_EQ(bytes.find("LocalVersion"), std::string::npos);
  EXPECT_EQ(bytes.find("1.2.3"), std::string::npos);
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::others_read, fs::perms::none);
}

TEST_F(SecureStoreTest, EverySaveUsesAFreshNonce) {
  SaveSample();
  const std::string first = ReadFile(file());
  SecureStore::SetKey(kKey);
  SecureStore::SetString("LocalVersion", "1.2.3");  // same content, marked changed
  ASSERT_TRUE(SecureStore::Save());
  const std::string second = ReadFile(file());
  // Equal sizes show that the content is the same, so the differences below come from the
  // encryption.
  ASSERT_EQ(first.size(), second.size());
  // The 12 nonce bytes sit at offsets 5 to 16, after the 4-byte mark and one more header byte.
  EXPECT_NE(first.substr(5, 12), second.substr(5, 12));
  EXPECT_NE(first, second);
}

TEST_F(SecureStoreTest, AlteredFilesAreRejectedAndKeptAside) {
  // One flipped bit in each region: header, nonce, ciphertext, tag.
  SaveSample();
  const std::string original = ReadFile(file());
  // Offset 4 is the last header byte, 8 lies in the nonce (5 to 16), 20 is past it in the
  // ciphertext, and the last byte belongs to the tag.
  for (size_t offset : {size_t{4}, size_t{8}, size_t{20}, original.size() - 1}) {
    SCOPED_TRACE(offset);
    std::string altered = original;
    altered[offset] = static_cast<char>(altered[offset] ^ 0x01);
    WriteFile(file(), altered);
    // Removes the copy from the previous round, so the check below can only find the one set aside
    // in this round.
    fs::remove(aside());
    SecureStore::Reset();
    SecureStore::SetKey(kKey);
    // The altered file is not read in part: the whole store comes up empty.
    EXPECT_FALSE(SecureStore::HasKey("LocalVersion"));
    EXPECT_EQ(ReadFile(aside()), altered);
    EXPECT_FALSE(fs::exists(file()));
  }
  EXPECT_EQ(log().Count(LogType::Error, "unreadable"), 4);
}

TEST_F(SecureStoreTest, AnotherKeyCannotReadTheStore) {
  SaveSample();
  SecureStore::SetKey("some other key");
  // A wrong key does not throw. The store reads as empty and the caller's default comes back.
  EXPECT_EQ(SecureStore::GetString("LocalVersion", "none"), "none");
  EXPECT_EQ(log().Count(LogType::Error, "another key"), 1);
  EXPECT_TRUE(fs::exists(aside()));
  // Key text must not reach the log, neither in a message nor in a stack trace.
  EXPECT_FALSE(log().AnyContains(kKey));
  EXPECT_FALSE(log().AnyContains("some other key"));
}

TEST_F(SecureStoreTest, UsingTheStoreWithoutAKeyIsAnError) {
  EXPECT_EQ(SecureStore::GetString("LocalVersion", "default"), "default");
  SecureStore::SetString("LocalVersion", "9.9");
  EXPECT_FALSE(SecureStore::Save());
  EXPECT_FALSE(fs::exists(file()));
  // The read, the write and the save above all lack a key, and at least two of them must have
  // logged it.
  EXPECT_GE(log().Count(LogType::Error, "call SecureStore::SetKey"), 2);

  SecureStore::SetKey(kKey);
  EXPECT_FALSE(SecureStore::HasKey("LocalVersion"));  // the keyless write did nothing
}

TEST_F(SecureStoreTest, ChangingTheKeySavesPendingChangesUnderTheOldKey) {
  SecureStore::SetKey(kKey);
  SecureStore::SetString("zv_game_evn_key", "{}");
  SecureStore::SetKey("rotated");  // written with kKey first, then read with "rotated"
  EXPECT_FALSE(SecureStore::HasKey("zv_game_evn_key"));
  // Reading with the new key moved the file aside. Putting it back allows the old key to prove
  // that the pending value was really written.
  fs::rename(aside(), file());
  SecureStore::Reset();
  SecureStore::SetKey(kKey);
  EXPECT_EQ(SecureStore::GetString("zv_game_evn_key"), "{}");
}

}  // namespace
