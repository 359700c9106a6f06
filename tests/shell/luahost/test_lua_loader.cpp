// Script lookup in bundles and on search paths, and script decryption.

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "crypto/cipher_keys.h"
#include "crypto/crypto_util.h"
#include "luahost/lua_loader.h"
#include "luahost/util.h"
#include "shell/luahost/bundle_fixture.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

// Checks how Lua scripts are found in bundles or search folders and how encrypted ones become
// plain bytes. The fixture installs the example cipher keys before each test, because both the
// expected key material and the Encrypted helper depend on them. An encrypted script is the
// loader's header followed by an AES body keyed from the script's file name. Tests that depend on
// the mode set LuaBundleMode before building a loader, then put bundles or folders on disk,
// register them, and read scripts through ReadFile.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
// Maps a missing result to the marker <null>, so a comparison can tell "no script" from a script
// that is present but empty.
std::string Text(const std::optional<std::vector<uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<null>");
}

class LuaLoaderTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CipherKeys::Apply(CipherKeys::LoadFile(std::string(ZV_SOURCE_DIR) + "/examples/game/package/keys.json"));
    // With updates on, the data directory resolves to StreamingAssets under data(), which is where
    // the override test writes its newer bundle.
    AppConst::UpdateMode = true;
  }
  std::vector<uint8_t> Encrypted(const std::string& script, const std::string& fileName) {
    // The key is the MD5 text of the file name's key material, so a body made for one name does
    // not open under another.
    auto body = CryptoUtil::AESEncrypt(Bytes(script), Util::ToMD5String(LuaLoader::KeyMaterial(fileName)));
    // The header stays unencrypted in front of the body, because DecryptLuaBytes has to recognise
    // it before it can decrypt.
    std::vector<uint8_t> out = Bytes(LuaLoader::kHeader);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
};

TEST_F(LuaLoaderTest, KeyMaterialEndsWithTheFileNameAsDotLuaDotBytes) {
  const std::string secret = CipherKeys::Current().LuaSecretKey;
  // A bare name gains both suffixes, Login.lua gains the last one and the full form stays as it
  // is, so one script has one key however it is spelled.
  for (const char* name : {"Login", "Login.lua", "Login.lua.bytes"})
    EXPECT_EQ(LuaLoader::KeyMaterial(name), secret + "Login.lua.bytes") << name;
}

TEST_F(LuaLoaderTest, PlainScriptsPassAndEncryptedOnesDecrypt) {
  // Bytes without the header come back unchanged, so plain and encrypted scripts can be mixed.
  EXPECT_EQ(Text(LuaLoader::DecryptLuaBytes(Bytes("print('hi')"), "Main.lua")), "print('hi')");
  EXPECT_EQ(Text(LuaLoader::DecryptLuaBytes(Encrypted("return 42", "Login.lua"), "Login.lua")), "return 42");
  EXPECT_FALSE(LuaLoader::DecryptLuaBytes(std::nullopt, "x").has_value());

  zvtest::LogCapture log;
  // A header with no body yields an empty script, not a missing one, and the log names the file.
  EXPECT_EQ(Text(LuaLoader::DecryptLuaBytes(Bytes(LuaLoader::kHeader), "Empty.lua")), "");
  EXPECT_TRUE(log.Contains("Empty.lua is empty"));
}

TEST_F(LuaLoaderTest, AWrongKeyOrADamagedBodyRaisesTheCipherError) {
  // The header matches, so decryption is attempted with Login.lua's key on a body made for
  // Other.lua; it must raise rather than return garbage.
  EXPECT_ANY_THROW(LuaLoader::DecryptLuaBytes(Encrypted("return 42", "Other.lua"), "Login.lua"));
  auto damaged = Encrypted("return 42", "Login.lua");
  // Losing a single byte at the end is enough to make the call raise instead of returning part of
  // the script.
  damaged.pop_back();
  EXPECT_ANY_THROW(LuaLoader::DecryptLuaBytes(damaged, "Login.lua"));
}

TEST_F(LuaLoaderTest, BundleModeReadsFromTheFolderBundle) {
  AppConst::LuaBundleMode = true;
  LuaLoader loader;
  ASSERT_TRUE(loader.beZip);
  zvtest::WriteTextBundle(package() / "lua.assetbundle", {{"Main.lua", "main"}});
  engine::AssetBundleWriter nested;
  // The entry name must match the name used for encryption, since the loader derives the key from
  // it when reading.
  nested.Add("Login.lua", engine::AssetType::Text, Encrypted("login", "Login.lua"));
  zvtest::WriteBytes(package() / "lua_game_view.assetbundle", zvtest::PlainBundleFile(nested));
  ASSERT_NE(loader.LoadLuaBundle("lua"), nullptr);
  ASSERT_NE(loader.LoadLuaBundle("lua_game_view"), nullptr);

  EXPECT_EQ(Text(loader.ReadFile("Main")), "main");
  EXPECT_EQ(Text(loader.ReadFile("Main.lua")), "main");
  // The folders pick the bundle and the last part picks the entry: Game/View/Login becomes
  // Login.lua in lua_game_view, with the folders lowered and the file name's case kept.
  EXPECT_EQ(Text(loader.ReadFile("Game/View/Login")), "login");
  EXPECT_EQ(Text(loader.ReadFile("Game/Other/Thing")), "<null>");  // no such bundle: silently null

  zvtest::LogCapture log;
  // A name without folders is looked up in the bundle lua, which is loaded here, so the miss is
  // logged, unlike the unknown bundle above.
  EXPECT_EQ(Text(loader.ReadFile("Missing")), "<null>");
  EXPECT_TRUE(log.Contains("LuaFileUtils Load failed luaCode is null fileName = Missing.lua"));
}

TEST_F(LuaLoaderTest, ADataDirectoryBundleWinsOverThePackagedOne) {
  AppConst::LuaBundleMode = true;
  LuaLoader loader;
  zvtest::WriteTextBundle(package() / "lua.assetbundle", {{"Main.lua", "packaged"}});
  // The data directory copy carries no .assetbundle extension, while the packaged one does.
  zvtest::WriteTextBundle(data() / "StreamingAssets/lua", {{"Main.lua", "updated"}});
  loader.LoadLuaBundle("lua");
  EXPECT_EQ(Text(loader.ReadFile("Main")), "updated");

  zvtest::LogCapture log;
  EXPECT_EQ(loader.LoadLuaBundle("lua_nowhere"), nullptr);
  // When neither place has the bundle, the logged path is the packaged one.
  EXPECT_TRUE(log.Contains("load fail " + (package() / "lua_nowhere.assetbundle").string()));
}

TEST_F(LuaLoaderTest, FileModeSearchesThePathsInOrder) {
  AppConst::LuaBundleMode = false;
  LuaLoader loader;
  ASSERT_FALSE(loader.beZip);
  zvtest::WriteFile(m_root / "first/Game/View/Login.lua", "first");
  zvtest::WriteFile(m_root / "second/Game/View/Login.lua", "second");
  zvtest::WriteFile(m_root / "second/Only.lua", "only");
  EXPECT_TRUE(loader.AddSearchPath((m_root / "second").string()));
  // The extra true puts the folder at the front, so first is searched before second although it
  // was added later.
  EXPECT_TRUE(loader.AddSearchPath((m_root / "first").string(), true));
  // A path already in the list is refused with false, so one removal below is enough to drop it.
  EXPECT_FALSE(loader.AddSearchPath((m_root / "first").string()));
  EXPECT_EQ(Text(loader.ReadFile("Game/View/Login")), "first");
  // The first folder lacks this file, so the search goes on to the second.
  EXPECT_EQ(Text(loader.ReadFile("Only.lua")), "only");
  EXPECT_EQ(Text(loader.ReadFile("None")), "<null>");
  loader.RemoveSearchPath((m_root / "first").string());
  EXPECT_EQ(Text(loader.ReadFile("Game/View/Login")), "second");
}

TEST_F(LuaLoaderTest, LoadingTestSwitchReadsFiles) {
  AppConst::LuaBundleMode = true;
  // The loading-test switch overrides bundle mode: with both on, the loader still reads files.
  AppConst::ZvLoadingTest = true;
  LuaLoader loader;
  EXPECT_FALSE(loader.beZip);
}

TEST_F(LuaLoaderTest, AddBundleLowersTheName) {
  LuaLoader loader;
  engine::AssetBundleWriter writer;
  writer.AddText("a.lua", "x");
  // The name is lowered when stored but not when looked up, so ContainsBundle has to be given the
  // lower-case form.
  loader.AddBundle("Lua_Mixed", engine::AssetBundle::LoadFromMemory(writer.Write()));
  EXPECT_TRUE(loader.ContainsBundle("lua_mixed"));
  EXPECT_FALSE(loader.ContainsBundle("Lua_Mixed"));
  // An empty name must be accepted without raising, and a null bundle must leave no entry behind.
  loader.AddBundle("", engine::AssetBundle::LoadFromMemory(writer.Write()));
  loader.AddBundle("ignored", nullptr);
  EXPECT_FALSE(loader.ContainsBundle("ignored"));
}

}  // namespace
