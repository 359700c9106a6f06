// Updates of a package with encrypted scripts: a plain script in an update's script bundle is
// found before anything is extracted, and the loader runs no plain script either.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "engine/assets/asset_bundle.h"
#include "formats/bundle_format.h"
#include "formats/script_format.h"
#include "luahost/lua_loader.h"
#include "update/script_guard.h"
#include "update_task_fixture.h"

namespace {

using ZvFramework::ScriptGuard;

// A plain bundle file holding these scripts (name -> text).
std::string BundleFile(const std::vector<std::pair<std::string, std::string>>& scripts) {
  // Puts the plain bundle header in front of the writer's output. AddText runs once per script
  // before Write serialises them, and an empty list still gives a file with a header.
  engine::AssetBundleWriter writer;
  for (const auto& [name, text] : scripts) writer.AddText(name, text);
  std::string file(ZvFramework::BundleFormat::Plain.begin(), ZvFramework::BundleFormat::Plain.end());
  const auto body = writer.Write();
  file.append(body.begin(), body.end());
  return file;
}

// The word after the header is not the output of any cipher, so the cases that accept it need a
// guard that goes by the header and does not try to decrypt.
const std::string kEncrypted = std::string(ZvFramework::ScriptFormat::EncryptedHeader) + "ciphertext";

class ScriptGuardTest : public zvtest::UpdateTaskTest {};

TEST_F(ScriptGuardTest, APlainScriptInAnyBundleOfTheArchiveIsFound) {
  const struct {
    const char* what;
    std::vector<zvtest::ZipItem> items;
    const char* found;  // nullptr: nothing refused
  } cases[] = {
      {"every script encrypted",
       {{"lua_game.assetbundle", BundleFile({{"Main.lua", kEncrypted}, {"notes.txt", "plain text is no script"}})}},
       nullptr},
      {"one plain script",
       {{"lua_game.assetbundle", BundleFile({{"A.lua", kEncrypted}, {"B.lua", "os.exit()"}})}},
       "B.lua in lua_game.assetbundle"},
      {"a plain script in a second bundle",
       {{"readme.txt", "no bundle"}, {"lua.assetbundle", BundleFile({{"Main.lua", "print(1)"}})}},
       "Main.lua in lua.assetbundle"},
      {"no bundle at all", {{"data.bin", "JpAc"}}, nullptr},
  };
  // Each case writes its archive under the same name, so it replaces the one before it.
  for (const auto& c : cases) {
    const auto zip = zipDir / "lua_game.zip";
    zvtest::MakeZip(zip, c.items);
    const auto found = ScriptGuard::PlainScriptIn(zip.string());
    if (c.found == nullptr) {
      // gtest evaluates the streamed message only when the check fails, so an empty optional is
      // not dereferenced here.
      EXPECT_FALSE(found.has_value()) << c.what << ": " << *found;
    } else {
      EXPECT_EQ(found, std::optional<std::string>(c.found)) << c.what;
    }
  }
  // An archive that cannot be opened counts as a finding, so the guard answers "refuse" when it
  // could not look inside.
  zvtest::WriteFile(zipDir / "broken.zip", "not a zip");
  EXPECT_TRUE(ScriptGuard::PlainScriptIn((zipDir / "broken.zip").string()).has_value());
}

TEST(ScriptGuard, ScriptArchivesAreTheLuaBundlesArchives) {
  // Folders in front are ignored, and the file name must be lua.zip or start with lua_ and end in
  // .zip. "luas.zip" fails on the letter after lua, "arts_lua.zip" on what stands before it.
  for (const char* name : {"lua.zip", "lua_game.zip", "sub/lua_game_view.zip"})
    EXPECT_TRUE(ScriptGuard::IsScriptArchive(name)) << name;
  for (const char* name : {"arts_lua.zip", "lua", "lua_game.assetbundle", "luas.zip", "demo_texts.zip"})
    EXPECT_FALSE(ScriptGuard::IsScriptArchive(name)) << name;
}

TEST_F(ScriptGuardTest, ThePackagesLoaderRunsNoPlainScriptWhenItsScriptsAreEncrypted) {
  const std::vector<uint8_t> plain = {'p', 'r', 'i', 'n', 't', '(', '1', ')'};
  // The same bytes go through twice: with the flag still off they come back unchanged, which shows
  // that the refusal below comes from the flag and not from the content.
  EXPECT_EQ(ZvFramework::LuaLoader::DecryptLuaBytes(plain, "Main.lua"), plain);  // a package with plain scripts
  ZvFramework::AppConst::EncryptedScripts = true;                                // reset with the shell after the test
  zvtest::LogCapture log;
  EXPECT_EQ(ZvFramework::LuaLoader::DecryptLuaBytes(plain, "Main.lua"), std::nullopt);
  EXPECT_TRUE(log.Contains("Main.lua is not encrypted: this package runs encrypted scripts only"));
}

}  // namespace
