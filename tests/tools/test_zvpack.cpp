// The packer: a resource tree packed into a package and read back through the shell's own
// loaders, the three bundle encodings decoded by the shell, script encryption, and bad input
// that must leave no package behind.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>
#include <sys/wait.h>

#include "app/game_manager.h"
#include "bundle_encoding.h"
#include "core/app_const.h"
#include "crypto/bundle_scramble.h"
#include "crypto/cipher_keys.h"
#include "crypto/manifest_signature.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/runtime/application.h"
#include "engine/scene/scene_object.h"
#include "luahost/lua_loader.h"
#include "luahost/resource_manager.h"
#include "pack_error.h"
#include "package_writer.h"
#include "resource_tree.h"
#include "script_encryption.h"
#include "shell/shell_fixture.h"

namespace fs = std::filesystem;
using ZvFramework::CipherKeys;
using ZvFramework::GameManager;
using ZvFramework::LuaLoader;

namespace {

// Goes by the string's length, so NULs inside a std::string survive. A literal passed here is cut
// at its first NUL while it becomes a string, which is why Raw exists.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> ReadBytes(const fs::path& file) {
  const std::string text = zvtest::ReadFile(file);
  return Bytes(text);
}

// The bytes of a literal that may hold NULs.
template <std::size_t N>
std::vector<uint8_t> Raw(const char (&literal)[N]) {
  // N counts the closing NUL of the literal, and one is taken off to drop it. "OggS\0\x02" has N =
  // 7 and gives 6 bytes, with the inner NUL kept.
  return std::vector<uint8_t>(literal, literal + N - 1);
}

// Absent bytes print as "<null>", so a failed comparison shows the difference from an empty text.
// A plain vector converts to the optional, so both kinds of value can be passed.
std::string Text(const std::optional<std::vector<uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<null>");
}

// A 3x2 RGBA picture, encoded as PNG.
std::vector<uint8_t> SmallPng() {
  // Two rows of three pixels with four bytes each, 24 in all. The second row has alpha values
  // below 255, so it is a picture with real transparency.
  const uint8_t pixels[3 * 2 * 4] = {255, 0,  0,  255, 0,  255, 0,  255, 0,  0,   255, 255,
                                     10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 120};
  std::vector<uint8_t> png;
  // The encoder hands its output to a callback and may do so in pieces, so the callback appends
  // instead of assigning. It captures nothing, as a C function pointer demands; the vector arrives
  // through the context argument. The last argument is the length of one row in bytes.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &png, 3, 2, 4, pixels, 3 * 4);
  return png;
}

// Lists names that carry the mark of the packer's temporary folders, directly in `folder` and not
// deeper. The iterator throws when the folder does not exist, so callers pass one that does.
std::vector<std::string> LeftoversOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".zvpack-") != std::string::npos)
      names.push_back(entry.path().filename().string());
  return names;
}

// The members are public because the table of bad trees changes a tree from free functions and
// lambdas outside the class.
class ZvpackTest : public zvtest::ShellTest {
 public:
  void SetUp() override {
    ShellTest::SetUp();
    keysFile = fs::path(ZV_SOURCE_DIR) / "examples" / "game" / "package" / "keys.json";
    // The keys are loaded into a member as well as installed: the packer's functions take a key
    // set as an argument, while the shell's loaders use the installed one. Both must be the same
    // set for a round trip to work.
    keys = CipherKeys::LoadFile(keysFile.string());
    CipherKeys::Apply(keys);
  }

  // The tree and the output folder lie side by side under the temporary root, so that root is
  // where a temporary package next to the output would be left behind.
  fs::path tree() const { return m_root / "tree"; }
  fs::path out() const { return m_root / "out"; }

  // Writes `bytes` at tree/`relative` and records it as the asset `asset` of `bundle`.
  void Put(const std::string& relative, const std::vector<uint8_t>& bytes, const std::string& bundle,
           const std::string& asset, engine::AssetType type) {
    zvtest::WriteBytes(tree() / relative, bytes);
    // The record is what the round trip compares the package with, so it must name the bundle and
    // asset that the packer's rules make from the path. A second Put for the same asset replaces
    // the first.
    expected[bundle][asset] = {type, bytes};
  }

  // The least the packer accepts: keys, one script and one asset. It makes the bundles "lua" and
  // "arts_a" plus the manifest bundle. There is no config.txt, which WritePackage does not ask
  // for.
  void MinimalTree() {
    zvtest::WriteFile(tree() / "package" / "keys.json", zvtest::ReadFile(keysFile));
    zvtest::WriteFile(tree() / "lua" / "Main.lua", "print('main')");
    zvtest::WriteFile(tree() / "assets" / "Arts" / "A" / "a.txt", "a");
  }

  // MinimalTree with what the tree check asks of a game: config.txt, the player's templates, the
  // loading and dialog panels and the language list (three more bundles, three more assets).
  void PlayableTree() {
    MinimalTree();
    // Real files of the example game. Its language folder is spelt "arts" while MinimalTree uses
    // "Arts"; bundle names are in lower case, so both spellings can stand side by side as long as
    // the full names, arts_language and arts_a, differ.
    const fs::path game = fs::path(ZV_SOURCE_DIR) / "examples" / "game";
    for (const char* file :
         {"package/config.txt", "package/templates/AppMain.json", "package/templates/GameManager.json",
          "package/templates/EventSystem.json", "assets/Prefabs/Update/AbnormalPanel.prefab.json",
          "assets/Prefabs/Loading/LoadingPanel.prefab.json", "assets/arts/language/main_word_list.json"})
      zvtest::WriteFile(tree() / file, zvtest::ReadFile(game / file));
  }

  // Scripts in the root and in nested folders, every asset type, dependencies, files the
  // packer must leave out.
  void FullTree() {
    using engine::AssetType;
    // Written without Put: package files are copied next to the bundles and are not assets. With
    // the three files below and platform_sdk.json they make the five that the summary must count.
    zvtest::WriteFile(tree() / "package" / "keys.json", zvtest::ReadFile(keysFile));
    for (const char* file : {"config.txt", "templates/AppMain.json", "templates/GameManager.json"})
      zvtest::WriteFile(tree() / "package" / file,
                        zvtest::ReadFile(fs::path(ZV_SOURCE_DIR) / "examples" / "game" / "package" / file));
    // The packer does not have to know a package file to copy it.
    zvtest::WriteFile(tree() / "package" / "platform_sdk.json", "{\"channel\": \"test\"}");

    // The folder path makes the bundle name: scripts directly in lua/ go to "lua", those in
    // lua/Game to "lua_game", those in lua/Game/View to "lua_game_view".
    Put("lua/Main.lua", Bytes("require 'Game/View/Login'\nprint('main')\n"), "lua", "Main.lua", AssetType::Text);
    Put("lua/Util.lua", Bytes("return {}\n"), "lua", "Util.lua", AssetType::Text);
    Put("lua/Game/Model.lua", Bytes("return { score = 0 }\n"), "lua_game", "Model.lua", AssetType::Text);
    Put("lua/Game/View/Login.lua", Bytes("local Login = {}\nreturn Login\n"), "lua_game_view", "Login.lua",
        AssetType::Text);
    // An empty script is a case of its own for encryption: it must come back as zero bytes and not
    // as an error.
    Put("lua/Game/View/Empty.lua", {}, "lua_game_view", "Empty.lua", AssetType::Text);
    // Files that are no scripts, and anything in a folder whose name starts with a dot, must not
    // appear in a bundle. They are not recorded in `expected`, so packing them would fail the
    // comparison of names.
    zvtest::WriteFile(tree() / "lua" / "README.md", "not a script");
    zvtest::WriteFile(tree() / "lua" / ".hidden" / "Secret.lua", "left out");

    // All 256 byte values, including NUL, so an asset of the text type that is treated as a C
    // string or converted on the way shows up.
    std::vector<uint8_t> everyByte(256);
    for (int i = 0; i < 256; ++i) everyByte[i] = static_cast<uint8_t>(i);
    Put("assets/Arts/Common/readme.txt", Bytes("common things"), "arts_common", "readme.txt", AssetType::Text);
    Put("assets/Arts/Common/table.bytes", everyByte, "arts_common", "table.bytes", AssetType::Text);
    Put("assets/Arts/Common/atlas.png", SmallPng(), "arts_common", "atlas.png", AssetType::Texture);
    // A material keeps its whole file name as the asset name, while the template below loses
    // ".prefab.json" and becomes "Login".
    Put("assets/Arts/Common/glow.mat.json",
        Bytes("{\"shader\": \"UI/Glow\", \"properties\": {\"color\": \"#ffcc00\"}}"), "arts_common", "glow.mat.json",
        AssetType::Material);
    zvtest::WriteFile(tree() / "assets" / "Arts" / "Common" / ".DS_Store", "left out");
    Put("assets/Arts/UI/Login.prefab.json", Bytes("{\"name\": \"Login\", \"children\": [{\"name\": \"Button\"}]}"),
        "arts_ui", "Login", AssetType::Template);
    // Settings for the folder's bundle. The file is read for the dependencies and is not packed as
    // an asset.
    zvtest::WriteFile(tree() / "assets" / "Arts" / "UI" / "bundle.json",
                      R"({"dependencies": ["arts_common", "arts_sound"]})");
    // Raw, because the header holds NULs at which Bytes would stop.
    Put("assets/Arts/Sound/click.wav", Raw("RIFF\x24\0\0\0WAVEfmt "), "arts_sound", "click.wav", AssetType::AudioClip);
    // The ending is in capitals: it still marks an audio clip, and the asset keeps its name
    // exactly as written.
    Put("assets/Arts/Sound/theme.OGG", Raw("OggS\0\x02"), "arts_sound", "theme.OGG", AssetType::AudioClip);
    // The literal is split on purpose. A hex escape takes every hex digit that follows, so \x18
    // directly before the f of "ftyp" would be read as \x18f.
    Put("assets/Arts/Video/intro.mp4",
        Raw("\0\0\0\x18"
            "ftypmp42"),
        "arts_video", "intro.mp4", AssetType::VideoClip);
    zvtest::WriteFile(tree() / "assets" / "Arts" / "Video" / "bundle.json", R"({"dependencies": ["arts_sound"]})");
    Put("assets/Arts/Language/main_word_list.json", Bytes("[\"en\", \"zh\"]"), "arts_language", "main_word_list.json",
        AssetType::Text);
    // Bundles without an entry have no dependencies. The round trip looks names up with
    // operator[], which gives an empty list for them.
    dependencies = {{"arts_ui", {"arts_common", "arts_sound"}}, {"arts_video", {"arts_sound"}}};
  }

  // Leaves options.keys unset, so the tree's own package/keys.json is used. That is a copy of the
  // set installed in SetUp, which the shell needs to read the result.
  zvpack::PackageSummary Pack(bool encrypt) {
    zvpack::PackageOptions options;
    options.tree = tree();
    options.out = out();
    options.encryptScripts = encrypt;
    return zvpack::WritePackage(options);
  }

  // What the shell must give back for one asset: its type and the bytes before any encryption.
  struct Expected {
    engine::AssetType type;
    std::vector<uint8_t> bytes;
  };
  fs::path keysFile;
  CipherKeys keys;
  std::map<std::string, std::map<std::string, Expected>> expected;
  std::map<std::string, std::vector<std::string>> dependencies;
};

// ---- the whole package, read back through the shell -------------------------------------------

class ZvpackRoundTrip : public ZvpackTest, public ::testing::WithParamInterface<bool> {};

// Runs once with plain and once with encrypted scripts. One pack is checked in stages: the
// summary, the assets bundle by bundle, decoded objects, the manifest, the loose files, and
// finally the player's own path through LuaLoader and ResourceManager.
TEST_P(ZvpackRoundTrip, EveryAssetReadsBackThroughTheShellsLoaders) {
  const bool encrypt = GetParam();
  FullTree();
  const auto summary = Pack(encrypt);

  std::size_t assetCount = 0;
  for (const auto& [bundle, assets] : expected) assetCount += assets.size();
  // One more than recorded, for the manifest bundle: 8 + 1 = 9. The asset count below has no such
  // extra, so the generated script list and the manifest are not counted as assets.
  EXPECT_EQ(summary.bundles, expected.size() + 1);
  EXPECT_EQ(summary.scriptBundles, 3u);
  EXPECT_EQ(summary.assets, assetCount);
  EXPECT_EQ(summary.packageFiles, 5u);
  EXPECT_TRUE(LeftoversOf(m_root.path()).empty());

  for (const auto& [bundleName, assets] : expected) {
    SCOPED_TRACE(bundleName);
    const fs::path file = out() / (bundleName + ".assetbundle");
    // The eight-byte mark of the plain encoding. Encrypting the scripts does not change it,
    // because encryption works on the single scripts inside the bundle.
    EXPECT_EQ(zvtest::ReadFile(file).substr(0, 8), "JpAcyz87");
    auto bundle = GameManager::LoadFromFile(file.string());
    ASSERT_NE(bundle, nullptr);
    // Compared as sets, so the order of the assets in a bundle does not matter, but an asset too
    // many or too few does.
    std::set<std::string> names;
    for (const auto& [name, asset] : assets) names.insert(name);
    // The packer adds this list of the other script bundles to the root script bundle.
    if (bundleName == "lua") names.insert("luabundle.txt");
    const auto stored = bundle->GetAllAssetNames();
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), names);

    for (const auto& [name, asset] : assets) {
      SCOPED_TRACE(name);
      EXPECT_EQ(bundle->GetAssetType(name), asset.type);
      const auto bytes = bundle->LoadBytes(name);
      ASSERT_TRUE(bytes.has_value());
      // True for the three script bundles. No asset folder in this tree makes a bundle name that
      // begins with "lua".
      if (encrypt && bundleName.rfind("lua", 0) == 0) {
        // An encrypted script starts with a 16-byte mark in readable form.
        EXPECT_EQ(Text(std::vector<uint8_t>(bytes->begin(), bytes->begin() + 16)), "---@zvgamelua---");
        // The asset name takes part in the decryption, so a script stored under a wrong name would
        // fail here even if its bytes were right.
        EXPECT_EQ(LuaLoader::DecryptLuaBytes(bytes, name), asset.bytes);
      } else {
        EXPECT_EQ(*bytes, asset.bytes);
      }
    }
  }

  auto common = GameManager::LoadFromFile((out() / "arts_common.assetbundle").string());
  auto* texture = common->LoadAsset<engine::Texture2D>("atlas.png");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 2);
  // Byte 17 of the pixel data: pixel 4 is the second in the second row, and offset 1 is its green
  // value, 60 in SmallPng. This catches swapped rows and swapped channels.
  EXPECT_EQ(texture->pixels()[4 * 4 + 1], 60);
  auto* material = common->LoadAsset<engine::Material>("glow.mat.json");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->shader(), "UI/Glow");

  auto luaBundle = GameManager::LoadFromFile((out() / "lua.assetbundle").string());
  // The root bundle "lua" does not list itself: the list is read out of it, so it is already
  // loaded.
  EXPECT_EQ(zvtest::Lines(luaBundle->LoadText("luabundle.txt").value_or("")),
            (std::vector<std::string>{"lua_game", "lua_game_view"}));

  auto manifestBundle = GameManager::LoadFromFile((out() / "StreamingAssets.assetbundle").string());
  ASSERT_NE(manifestBundle, nullptr);
  auto* manifest = manifestBundle->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  std::vector<std::string> bundleNames;
  // The map is walked in sorted order, so the manifest has to list the bundles sorted by name. Its
  // own bundle is not among them.
  for (const auto& [name, assets] : expected) bundleNames.push_back(name);
  EXPECT_EQ(manifest->GetAllAssetBundles(), bundleNames);
  for (const auto& name : bundleNames) EXPECT_EQ(manifest->GetDirectDependencies(name), dependencies[name]) << name;

  // init.txt has the same order with the manifest bundle at the end, and names without the
  // .assetbundle ending.
  auto initList = bundleNames;
  initList.push_back("StreamingAssets");
  EXPECT_EQ(zvtest::Lines(zvtest::ReadFile(out() / "init.txt")), initList);
  EXPECT_EQ(zvtest::ReadFile(out() / "init.txt").back(), '\n');
  for (const auto& line : initList) EXPECT_TRUE(fs::is_regular_file(out() / (line + ".assetbundle"))) << line;

  for (const char* file : {"keys.json", "templates/AppMain.json", "templates/GameManager.json", "platform_sdk.json"})
    EXPECT_EQ(zvtest::ReadFile(out() / file), zvtest::ReadFile(tree() / "package" / file)) << file;
  // config.txt is the tree's, with the mark of encrypted scripts when they are.
  auto config = nlohmann::json::parse(zvtest::ReadFile(tree() / "package" / "config.txt"));
  // Written as the string "true" and not as a JSON boolean, since switches in config.txt are
  // strings.
  if (GetParam()) config["EncryptedScripts"] = "true";
  // Compared as JSON, because the packer may lay out the text in another way. The files above must
  // match byte for byte.
  EXPECT_EQ(nlohmann::json::parse(zvtest::ReadFile(out() / "config.txt")), config);
  // Default for a tree without a version.txt: four zero bytes. The count is given explicitly
  // because a literal of NULs would become an empty string.
  EXPECT_EQ(zvtest::ReadFile(out() / "version.txt"), std::string(4, '\0'));
  EXPECT_EQ(zvtest::ReadFile(out() / "version_num.txt"), "1\n");
  EXPECT_FALSE(fs::exists(out() / "README.md"));

  // The script loader finds every module by its path, decrypted; the bundle manager loads a
  // template together with the dependencies the manifest names.
  ZvFramework::AppConst::UpdateMode = false;  // the game runs from the package
  // The loader is to read from bundles, and the package path set next tells it where they are.
  // Both come before the first bundle is loaded.
  ZvFramework::AppConst::LuaBundleMode = true;
  engine::Application::SetPackageDataPath(out().string());
  LuaLoader loader;
  // The root bundle comes first, since its luabundle.txt names the others to load.
  ASSERT_NE(loader.LoadLuaBundle("lua"), nullptr);
  for (const auto& name : zvtest::Lines(luaBundle->LoadText("luabundle.txt").value_or("")))
    ASSERT_NE(loader.LoadLuaBundle(name), nullptr) << name;
  // Modules are asked for by path with and without the .lua ending, and both must lead to the same
  // naming of bundle and asset that the packer used.
  EXPECT_EQ(loader.ReadFile("Main"), expected["lua"]["Main.lua"].bytes);
  EXPECT_EQ(loader.ReadFile("Game/Model"), expected["lua_game"]["Model.lua"].bytes);
  EXPECT_EQ(loader.ReadFile("Game/View/Login.lua"), expected["lua_game_view"]["Login.lua"].bytes);
  EXPECT_EQ(loader.ReadFile("Game/View/Empty"), std::vector<uint8_t>{});

  auto* resources = engine::SceneObject::Create("resources")->AddComponent<ZvFramework::ResourceManager>();
  // The manager has to be started before the first load, which relies on the manifest for the
  // dependencies.
  resources->InitStartUp();
  // The folder is given as it is spelt in the tree, and the manager turns it into "arts_ui", just
  // as the packer did.
  auto* prefab = resources->LoadPrefab("Arts/UI", "Login", false);
  ASSERT_NE(prefab, nullptr);
  EXPECT_EQ(prefab->templateObject().name(), "Login");
  for (const char* loaded : {"arts_ui", "arts_common", "arts_sound"})
    EXPECT_EQ(resources->Bundles().count(loaded), 1u) << loaded;
  // Nothing asked for the video bundle. It depends on arts_sound, but a dependency is followed in
  // one direction only.
  EXPECT_EQ(resources->Bundles().count("arts_video"), 0u);
  auto* words = resources->LoadText("arts/language", "main_word_list.json");
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->text(), "[\"en\", \"zh\"]");
}

// Readable endings for the test names instead of the numbers 0 and 1.
INSTANTIATE_TEST_SUITE_P(PlainAndEncryptedScripts, ZvpackRoundTrip, ::testing::Bool(),
                         [](const auto& testInfo) { return testInfo.param ? "Encrypted" : "Plain"; });

// Files the tree brings win over the packer's defaults, except for init.txt, which is always made
// from the bundles.
TEST_F(ZvpackTest, TheTreesVersionFilesAndWarningsAreKept) {
  MinimalTree();
  // Six bytes with a tail no default would have, so a rewritten or shortened file is noticed.
  zvtest::WriteBytes(tree() / "package" / "version.txt", {2, 0, 0, 0, 9, 9});
  zvtest::WriteFile(tree() / "package" / "version_num.txt", "17\n");
  zvtest::WriteFile(tree() / "package" / "init.txt", "stale\n");
  zvtest::WriteFile(tree() / "lua" / "notes.txt", "not a script");
  const auto summary = Pack(false);
  EXPECT_EQ(ReadBytes(out() / "version.txt"), (std::vector<uint8_t>{2, 0, 0, 0, 9, 9}));
  EXPECT_EQ(zvtest::ReadFile(out() / "version_num.txt"), "17\n");
  // The stale list from the tree is gone and the fresh one names what was really packed.
  EXPECT_EQ(zvtest::Lines(zvtest::ReadFile(out() / "init.txt")),
            (std::vector<std::string>{"arts_a", "lua", "StreamingAssets"}));
  // The warnings come in a fixed order, scripts before package files, and the two lines below rely
  // on it.
  ASSERT_EQ(summary.warnings.size(), 2u);
  EXPECT_NE(summary.warnings[0].find("lua/notes.txt"), std::string::npos);
  EXPECT_NE(summary.warnings[1].find("package/init.txt"), std::string::npos);
}

// ---- the output folder ------------------------------------------------------------------------

TEST_F(ZvpackTest, AnEarlierPackageIsReplacedWholeAndKeptWhenPackingFails) {
  MinimalTree();
  // The earlier package. The second Pack below succeeds over it because the folder already holds a
  // package.
  Pack(false);
  // Belongs to no bundle of the tree. If the packer merely wrote its files into the old folder,
  // this one would survive.
  zvtest::WriteFile(out() / "stale.assetbundle", "from an older tree");
  zvtest::WriteFile(tree() / "assets" / "Arts" / "B" / "b.txt", "b");
  Pack(false);
  EXPECT_FALSE(fs::exists(out() / "stale.assetbundle"));
  EXPECT_TRUE(fs::exists(out() / "arts_b.assetbundle"));
  // Kept to prove after the failed pack that the old package is still the one in place.
  const std::string initList = zvtest::ReadFile(out() / "init.txt");

  // The template fails to decode only while the bundles are written, after the temporary
  // package was started.
  zvtest::WriteFile(tree() / "assets" / "Arts" / "C" / "Broken.prefab.json", "{not json");
  // The failure must surface as a PackError. The old package is swapped out only after a complete
  // new one exists, so it stays usable, and the temporary folder is removed on the way out.
  EXPECT_THROW(Pack(false), zvpack::PackError);
  EXPECT_EQ(zvtest::ReadFile(out() / "init.txt"), initList);
  EXPECT_TRUE(fs::exists(out() / "arts_b.assetbundle"));
  EXPECT_FALSE(fs::exists(out() / "arts_c.assetbundle"));
  EXPECT_TRUE(LeftoversOf(m_root.path()).empty());
}

TEST_F(ZvpackTest, AFolderThatHoldsNoPackageIsNeverReplaced) {
  MinimalTree();
  // A single foreign file makes the folder something other than a package, and replacing the
  // folder would destroy that file.
  zvtest::WriteFile(out() / "notes.txt", "mine");
  try {
    Pack(false);
    // Reached only when Pack returns normally; without it, a test in which nothing is thrown would
    // pass the try block in silence.
    FAIL() << "packed over a folder that is no package";
  } catch (const zvpack::PackError& error) {
    EXPECT_NE(std::string(error.what()).find("holds no package"), std::string::npos) << error.what();
  }
  EXPECT_EQ(zvtest::ReadFile(out() / "notes.txt"), "mine");

  fs::remove(out() / "notes.txt");  // an empty folder is fine
  Pack(false);
  EXPECT_TRUE(fs::exists(out() / "lua.assetbundle"));
}

// ---- bad input --------------------------------------------------------------------------------

struct BadTree {
  const char* name;
  // Receives the fixture to damage the tree and the options to change paths. A case needs just one
  // of the two as a rule.
  std::function<void(ZvpackTest&, zvpack::PackageOptions&)> spoil;
  // A part of the expected message, enough to tell that the pack failed for this reason and not
  // for another.
  const char* message;
};

// Found by the test library when it prints a parameter. Without it, a failing case would be shown
// as a dump of raw bytes.
void PrintTo(const BadTree& bad, std::ostream* out) { *out << bad.name; }

class ZvpackBadInput : public ZvpackTest, public ::testing::WithParamInterface<BadTree> {};

// Each case spoils one thing in a tree that packs, so the error can be traced to that one change.
TEST_P(ZvpackBadInput, FailsWithOneLineAndWritesNothing) {
  MinimalTree();
  zvpack::PackageOptions options;
  options.tree = tree();
  options.out = out();
  // Runs after the defaults are set, so that a case can replace the tree, the keys or the output
  // path.
  GetParam().spoil(*this, options);
  try {
    zvpack::WritePackage(options);
    FAIL() << "packed a bad tree";
  } catch (const zvpack::PackError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // An error message may end up in a log, so it must not quote the secret.
    EXPECT_EQ(message.find(keys.LuaSecretKey), std::string::npos);
  }
  // Uses options.out and not out(), because one case moves the output into the tree. The leftovers
  // are looked for in two places for the same reason: a temporary package lies beside its output.
  EXPECT_FALSE(fs::exists(options.out));
  EXPECT_TRUE(LeftoversOf(m_root.path()).empty());
  EXPECT_TRUE(LeftoversOf(options.out.parent_path()).empty());
}

void Write(ZvpackTest& test, const std::string& relative, const std::string& text) {
  zvtest::WriteFile(test.tree() / relative, text);
}

// The first field becomes the name of the test, so it must be unique and made of letters and
// digits. Each tree breaks one rule of naming, of dependencies, of keys or of file content.
// TwoFoldersMakeOneBundle needs a file system that tells "Arts/A" from "arts/a"; elsewhere both
// would be one folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZvpackBadInput,
    ::testing::Values(
        BadTree{"MissingTree", [](ZvpackTest& test, auto& o) { o.tree = test.tree() / "absent"; }, "does not exist"},
        BadTree{"NoKeys", [](ZvpackTest& test, auto&) { fs::remove(test.tree() / "package" / "keys.json"); },
                "no keys"},
        BadTree{"KeysFileGivenButMissing", [](ZvpackTest& test, auto& o) { o.keys = test.tree() / "elsewhere.json"; },
                "elsewhere.json does not exist"},
        BadTree{"UnusableKeys",
                [](ZvpackTest& test, auto&) { Write(test, "package/keys.json", R"({"ResSecretKey": "x"})"); },
                "cannot use the keys"},
        BadTree{"TwoFilesMakeOneAsset",
                [](ZvpackTest& test, auto&) {
                  // The template loses its ending and becomes "Login", the very name that the
                  // second file, which has no ending at all, already has.
                  Write(test, "assets/Arts/A/Login.prefab.json", R"({"name": "Login"})");
                  Write(test, "assets/Arts/A/Login", "text");
                },
                "both make the asset \"Login\" of the bundle \"arts_a\""},
        BadTree{"TwoFoldersMakeOneBundle", [](ZvpackTest& test, auto&) { Write(test, "assets/arts/a/b.txt", "b"); },
                "both make the bundle \"arts_a\""},
        BadTree{"AssetFolderTakesAScriptBundle",
                [](ZvpackTest& test, auto&) {
                  // The script folder makes "lua_game" through the "lua" prefix, and the asset
                  // folder Lua/Game reaches the same name by plain joining and lower case.
                  Write(test, "lua/Game/Model.lua", "return 1");
                  Write(test, "assets/Lua/Game/x.txt", "x");
                },
                "both make the bundle \"lua_game\""},
        BadTree{"AssetFolderTakesTheManifestName",
                [](ZvpackTest& test, auto&) { Write(test, "assets/StreamingAssets/x.txt", "x"); },
                "clashes with the manifest bundle"},
        BadTree{"PackageFileTakesABundleName",
                [](ZvpackTest& test, auto&) { Write(test, "package/arts_a.assetbundle", "x"); },
                "package/arts_a.assetbundle and the bundle"},
        BadTree{"UnknownDependency",
                [](ZvpackTest& test, auto&) {
                  // The tree has the bundle arts_a but no assets/Arts/B, so the name leads
                  // nowhere.
                  Write(test, "assets/Arts/A/bundle.json", R"({"dependencies": ["arts_b"]})");
                },
                "the dependency \"arts_b\" is no bundle of this tree"},
        BadTree{"DependencyOnItself",
                [](ZvpackTest& test, auto&) {
                  Write(test, "assets/Arts/A/bundle.json", R"({"dependencies": ["arts_a"]})");
                },
                "cannot depend on itself"},
        BadTree{"BundleSettingsNotAnObject",
                [](ZvpackTest& test, auto&) { Write(test, "assets/Arts/A/bundle.json", "[\"arts_a\"]"); },
                "assets/Arts/A/bundle.json is not a JSON object"},
        BadTree{"FileDirectlyInAssets", [](ZvpackTest& test, auto&) { Write(test, "assets/loose.txt", "x"); },
                "assets/loose.txt lies directly in assets/"},
        BadTree{"UnreadableFile",
                [](ZvpackTest& test, auto&) {
                  // A link whose target does not exist: the folder lists the entry, but it cannot
                  // be read as a file.
                  fs::create_symlink(test.tree() / "gone.png", test.tree() / "assets/Arts/A/pic.png");
                },
                "assets/Arts/A/pic.png is not a readable regular file"},
        BadTree{"TextureThatDoesNotDecode",
                [](ZvpackTest& test, auto&) { Write(test, "assets/Arts/A/pic.png", "not a picture"); },
                "assets/Arts/A/pic.png: texture \"pic.png\" is not a PNG or JPEG"},
        BadTree{"MaterialThatDoesNotDecode",
                [](ZvpackTest& test, auto&) { Write(test, "assets/Arts/A/m.mat.json", "[]"); },
                "material \"m.mat.json\" is not a JSON object"},
        BadTree{"OutputInsideTheTree", [](ZvpackTest& test, auto& o) { o.out = test.tree() / "assets" / "out"; },
                "lies inside the tree's assets/"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- bundle encodings and script encryption ----------------------------------------------------

TEST_F(ZvpackTest, EveryEncodingDecodesThroughTheShell) {
  // A container with a long text and a binary asset. The 300 letters make it longer than the
  // longest head tried below, 239, so in each head case some of the container follows the
  // encrypted part.
  engine::AssetBundleWriter writer;
  writer.AddText("first.txt", std::string(300, 'a'));
  writer.Add("table.bytes", engine::AssetType::Text, SmallPng());
  const auto container = writer.Write();
  ASSERT_GT(container.size(), 300u);

  using zvpack::BundleEncoding;
  struct Case {
    BundleEncoding encoding;
    std::size_t headLength;
    const char* header;
    // Encryption pads to the next full block of 16 bytes and adds a whole block when the length
    // already fits: 15 becomes 16, 239 becomes 240, and 64 becomes 80. A head of 0 is not
    // encrypted at all and stays 0.
    std::size_t encryptedHead;  // the length byte of Head
  };
  for (const Case& c :
       {Case{BundleEncoding::Plain, 64, "JpAcyz87", 0}, Case{BundleEncoding::Full, 64, "QlPusv20", 0},
        Case{BundleEncoding::Head, 64, "TmQzxq75", 80}, Case{BundleEncoding::Head, 0, "TmQzxq75", 0},
        Case{BundleEncoding::Head, 15, "TmQzxq75", 16}, Case{BundleEncoding::Head, 239, "TmQzxq75", 240}}) {
    SCOPED_TRACE(std::string(c.header) + " head " + std::to_string(c.headLength));
    const auto file = zvpack::EncodeBundleFile(container, c.encoding, keys, c.headLength);
    EXPECT_EQ(Text(std::vector<uint8_t>(file.begin(), file.begin() + 8)), c.header);
    const fs::path path = m_root / "encoded";
    zvtest::WriteBytes(path, file);
    // The path says nothing about the encoding, so the shell can tell the three apart only by the
    // file's contents.
    auto bundle = GameManager::LoadAndDecode(path.string());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->LoadText("first.txt").value_or(""), std::string(300, 'a'));
    EXPECT_EQ(bundle->LoadBytes("table.bytes"), SmallPng());

    // Everything after the eight-byte header.
    std::vector<uint8_t> body(file.begin() + 8, file.end());
    if (c.encoding == BundleEncoding::Plain) {
      EXPECT_EQ(body, container);
    } else if (c.encoding == BundleEncoding::Full) {
      EXPECT_NE(Text(std::vector<uint8_t>(body.begin(), body.begin() + 4)), "ZVAB");
      // The container is encrypted as a whole and padded, so the length is a multiple of the
      // cipher block.
      EXPECT_EQ(body.size() % 16, 0u);
    } else {
      // After the encrypted head the rest of the container follows as it is, only scrambled.
      ZvFramework::Unscramble(body, keys.ScrambleOffsetB, keys.ScrambleModulus);
      // One length byte, then the encrypted head, then the rest. With a head of 64 the byte says
      // 80, and the bytes from 81 on are the container's from 64 on.
      EXPECT_EQ(body[0], c.encryptedHead);
      EXPECT_EQ(std::vector<uint8_t>(body.begin() + 1 + c.encryptedHead, body.end()),
                std::vector<uint8_t>(container.begin() + static_cast<std::ptrdiff_t>(c.headLength), container.end()));
    }
  }

  // A head longer than the container is the whole container.
  engine::AssetBundleWriter tiny;
  // One asset with a one-letter name and text, so the container is shorter than the head of 200
  // asked for below. The length must be cut to the container's size instead of reading past its
  // end.
  tiny.AddText("t", "t");
  const fs::path path = m_root / "tiny";
  zvtest::WriteBytes(path, zvpack::EncodeBundleFile(tiny.Write(), BundleEncoding::Head, keys, 200));
  auto bundle = GameManager::LoadAndDecode(path.string());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadText("t").value_or(""), "t");

  // A head of 240 would be padded to 256, which no longer fits into the single length byte. 239 is
  // therefore the longest head, and the next one must be refused rather than stored as 0.
  EXPECT_THROW(zvpack::EncodeBundleFile(container, BundleEncoding::Head, keys, 240), zvpack::PackError);
}

TEST_F(ZvpackTest, ScriptKeysComeFromTheBareFileName) {
  const auto script = Bytes("return 'login'");
  const auto encrypted = zvpack::EncryptScript(script, "Login.lua", keys);
  EXPECT_EQ(Text(std::vector<uint8_t>(encrypted.begin(), encrypted.begin() + 16)), "---@zvgamelua---");
  EXPECT_EQ(LuaLoader::DecryptLuaBytes(encrypted, "Login.lua"), script);
  // The folder and everything from the first ending on are dropped before the key is made. Equal
  // bytes also show that encryption is repeatable: the same script, name and keys give the same
  // output.
  for (const char* name : {"Login", "Login.lua.bytes", "Game/View/Login.lua"})
    EXPECT_EQ(zvpack::EncryptScript(script, name, keys), encrypted) << name;
  // Another name is another key: the loader cannot read it under this name.
  const auto other = zvpack::EncryptScript(script, "Logout.lua", keys);
  EXPECT_NE(other, encrypted);
  // A wrong key is an error and not a garbled script handed on to Lua.
  EXPECT_ANY_THROW(LuaLoader::DecryptLuaBytes(other, "Login.lua"));
}

TEST_F(ZvpackTest, TheKeysOfTheCallAreTheOnesUsed) {
  // Another keys set is installed; the packer must encrypt with the set it was given.
  CipherKeys otherKeys = keys;
  otherKeys.LuaSecretKey = "another secret of 21ch";
  otherKeys.ResSecretKey = "another resource key";
  otherKeys.AesSaltBase64 = "AAECAwQFBgcICQoLDA0ODw==";
  // Installed while the two calls below encrypt. A packer function that used the installed set
  // instead of its argument would produce bytes that cannot be decrypted with `keys`.
  CipherKeys::Apply(otherKeys);
  const auto script = zvpack::EncryptScript(Bytes("return 1"), "A.lua", keys);
  engine::AssetBundleWriter writer;
  writer.AddText("a", "a");
  const auto file = zvpack::EncodeBundleFile(writer.Write(), zvpack::BundleEncoding::Full, keys);
  // Back to the first set before decrypting, because the shell's functions below take no key set
  // and use the installed one.
  CipherKeys::Apply(keys);
  EXPECT_EQ(LuaLoader::DecryptLuaBytes(script, "A.lua"), Bytes("return 1"));
  // The first 8 bytes are the file header and are not encrypted. Write is called a second time for
  // the comparison, so it must give the same bytes for the same content.
  EXPECT_EQ(GameManager::Decrypt(std::vector<uint8_t>(file.begin() + 8, file.end()), GameManager::buffKey1),
            writer.Write());
}

// Plain functions of a name, with no files and no keys, so the fixture is not needed.
TEST(ZvpackNames, FoldersAndFileEndingsNameBundlesAndAssets) {
  using engine::AssetType;
  EXPECT_EQ(zvpack::FolderBundleName("Arts/Language"), "arts_language");
  // The empty path is the lua/ folder itself, and it gets no trailing underscore.
  EXPECT_EQ(zvpack::ScriptBundleName(""), "lua");
  EXPECT_EQ(zvpack::ScriptBundleName("Game/View"), "lua_game_view");
  struct Case {
    const char* file;
    const char* asset;
    AssetType type;
  };
  // The ending decides the type, whatever its case, and only ".prefab.json" is cut from the name.
  // The last two cases have no dot before the would-be ending, so "prefab.json" is an ordinary
  // JSON text and "png" a text file without an ending.
  for (const Case& c :
       {Case{"Login.prefab.json", "Login", AssetType::Template},
        Case{"Glow.mat.json", "Glow.mat.json", AssetType::Material}, Case{"a.png", "a.png", AssetType::Texture},
        Case{"b.JPG", "b.JPG", AssetType::Texture}, Case{"c.jpeg", "c.jpeg", AssetType::Texture},
        Case{"d.wav", "d.wav", AssetType::AudioClip}, Case{"e.ogg", "e.ogg", AssetType::AudioClip},
        Case{"f.Mp3", "f.Mp3", AssetType::AudioClip}, Case{"g.mp4", "g.mp4", AssetType::VideoClip},
        Case{"h.webm", "h.webm", AssetType::VideoClip}, Case{"words.json", "words.json", AssetType::Text},
        Case{"paths.bytes", "paths.bytes", AssetType::Text}, Case{"prefab.json", "prefab.json", AssetType::Text},
        Case{"png", "png", AssetType::Text}}) {
    const auto naming = zvpack::NameAsset(c.file);
    EXPECT_EQ(naming.name, c.asset) << c.file;
    EXPECT_EQ(naming.type, c.type) << c.file;
  }
}

// ---- the command line -------------------------------------------------------------------------

int RunZvpack(const std::string& arguments, const fs::path& folder, std::string* out, std::string* err) {
  // Paths are put in quotes for the shell. Both streams go to files in `folder`, which the next
  // run overwrites, so a test sees the output of the latest run alone.
  const std::string command = std::string("\"") + ZVPACK_EXE + "\" " + arguments + " >\"" +
                              (folder / "stdout").string() + "\" 2>\"" + (folder / "stderr").string() + "\"";
  const int status = std::system(command.c_str());
  *out = zvtest::ReadFile(folder / "stdout");
  *err = zvtest::ReadFile(folder / "stderr");
  // std::system returns a wait status and not the exit code, so the code has to be taken out of
  // it. A process that was ended by a signal has none and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ZvpackTest, TheCommandPrintsASummaryOrOneLineAndExitCode2) {
  // The command checks the tree before it packs, which MinimalTree would not pass.
  PlayableTree();
  // This local hides the member function of the same name, hence this->tree() in the rest of the
  // test.
  const std::string tree = "--tree \"" + this->tree().string() + "\"";
  const std::string outArgument = " --out \"" + out().string() + "\"";
  std::string stdoutText, stderrText;

  EXPECT_EQ(RunZvpack("package " + tree + outArgument + " --encrypt-scripts", m_root.path(), &stdoutText, &stderrText),
            0)
      << stderrText;
  // lua, arts_a, the two panel folders and the language folder make 5 bundles, and the manifest
  // bundle makes 6. Each of the five holds one asset.
  EXPECT_NE(stdoutText.find("6 bundles written"), std::string::npos) << stdoutText;
  EXPECT_NE(stdoutText.find("5 assets"), std::string::npos) << stdoutText;
  auto lua = GameManager::LoadFromFile((out() / "lua.assetbundle").string());
  ASSERT_NE(lua, nullptr);
  EXPECT_EQ(LuaLoader::DecryptLuaBytes(lua->LoadBytes("Main.lua"), "Main.lua"), Bytes("print('main')"));
  // The player learns that its scripts are encrypted, so it refuses plain ones from an update.
  EXPECT_NE(zvtest::ReadFile(out() / "config.txt").find("\"EncryptedScripts\": \"true\""), std::string::npos)
      << zvtest::ReadFile(out() / "config.txt");

  // The same tree without its keys. The output goes to a new folder, so its absence afterwards
  // shows that nothing was written.
  fs::remove(this->tree() / "package" / "keys.json");
  const fs::path other = m_root / "other";
  EXPECT_EQ(RunZvpack("package " + tree + " --out \"" + other.string() + "\"", m_root.path(), &stdoutText, &stderrText),
            2);
  // The tree check names the file and the fix, then says that nothing was written.
  EXPECT_EQ(zvtest::Lines(stderrText).size(), 2u) << stderrText;
  EXPECT_EQ(stderrText.rfind("zvpack: error: package/keys.json: no keys", 0), 0u) << stderrText;
  EXPECT_NE(stderrText.find("nothing was written"), std::string::npos) << stderrText;
  EXPECT_FALSE(fs::exists(other));

  // With the keys given on the command line, the same tree packs. They are used for packing but
  // not copied into the package, and the warning says so.
  EXPECT_EQ(RunZvpack("package --keys \"" + keysFile.string() + "\" " + tree + " --out \"" + other.string() + "\"",
                      m_root.path(), &stdoutText, &stderrText),
            0)
      << stderrText;
  EXPECT_NE(stderrText.find("warning: the package gets no keys.json"), std::string::npos) << stderrText;

  // Wrong usage ends with the same code 2 as a bad tree.
  EXPECT_EQ(RunZvpack("package " + tree, m_root.path(), &stdoutText, &stderrText), 2);  // --out missing
  EXPECT_EQ(RunZvpack("", m_root.path(), &stdoutText, &stderrText), 2);                 // no command
}

// A key pair from `zvpack keys`, a version signed with it, and a key file never replaced.
TEST_F(ZvpackTest, KeysMakeAPairThatSignsAPublishedVersion) {
  PlayableTree();
  const fs::path key = m_root / "signing.pem";
  std::string stdoutText, stderrText;
  // ASSERT, because everything after this needs the key file.
  ASSERT_EQ(RunZvpack("keys --out \"" + key.string() + "\"", m_root.path(), &stdoutText, &stderrText), 0) << stderrText;
  // Read and write for the owner and nothing for anyone else, since the file holds the private
  // half. The mask leaves out the special bits.
  EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto marker = stdoutText.find("\"ManifestPublicKey\": \"");
  ASSERT_NE(marker, std::string::npos) << stdoutText;
  // 22 is the length of the marker, from its first quote to the one that opens the value. The key
  // is what lies between there and the next quote.
  const std::string publicKey = stdoutText.substr(marker + 22, stdoutText.find('"', marker + 22) - marker - 22);
  // Base64 turns 32 bytes into 44 characters, padding included.
  EXPECT_EQ(publicKey.size(), 44u) << publicKey;

  const std::string firstKey = zvtest::ReadFile(key);
  // The second run must fail and leave the file alone: with the old private key overwritten,
  // nothing more could be signed for players who hold its public half.
  EXPECT_EQ(RunZvpack("keys --out \"" + key.string() + "\"", m_root.path(), &stdoutText, &stderrText), 2);
  EXPECT_NE(stderrText.find("never replaced"), std::string::npos) << stderrText;
  EXPECT_EQ(zvtest::ReadFile(key), firstKey);

  const fs::path cdn = m_root / "cdn";
  ASSERT_EQ(RunZvpack("publish --tree \"" + tree().string() + "\" --out \"" + cdn.string() +
                          "\" --version 5 --sign \"" + key.string() + "\"",
                      m_root.path(), &stdoutText, &stderrText),
            0)
      << stderrText;
  const std::string manifest = zvtest::ReadFile(cdn / "version.txt");
  // The signature covers the version number and the manifest together, each exactly as it lies in
  // the published tree, so changing either one breaks it.
  EXPECT_TRUE(ZvFramework::ManifestSignature::Verify(publicKey, zvtest::ReadFile(cdn / "version_num.txt"),
                                                     Bytes(manifest), zvtest::ReadFile(cdn / "version.sig")));

  // A key that is not one refuses the publish with one line and leaves no tree.
  const fs::path other = m_root / "cdn2";
  // A readable file that holds a script and no key, so the failure comes from the content and not
  // from the path.
  EXPECT_EQ(RunZvpack("publish --tree \"" + tree().string() + "\" --out \"" + other.string() +
                          "\" --version 5 --sign \"" + (tree() / "lua" / "Main.lua").string() + "\"",
                      m_root.path(), &stdoutText, &stderrText),
            2);
  // A single line here, while the failed package run above prints two: the finding and the note
  // that nothing was written.
  EXPECT_EQ(zvtest::Lines(stderrText).size(), 1u) << stderrText;
  EXPECT_FALSE(fs::exists(other / "version.txt"));
}

}  // namespace
