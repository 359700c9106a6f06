// The packer's checks before anything is written: config.txt, templates, scripts, names and the
// content the player needs; publishing that refuses versions players would miss; diff and verify
// of CDN trees (also against a server that ignores byte ranges); fresh keys files.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_main.h"
#include "cdn_compare.h"
#include "cdn_publisher.h"
#include "core/app_const.h"
#include "crypto/cipher_keys.h"
#include "crypto/rsa_key_xml.h"
#include "engine/scene/component_registry.h"
#include "game_keys.h"
#include "local_server.h"
#include "pack_error.h"
#include "shell/shell_fixture.h"
#include "starter_tree.h"
#include "tree_check.h"

namespace fs = std::filesystem;
using nlohmann::json;
using zvpack::CheckReport;
using zvpack::Finding;

namespace {

// The one finding whose text holds `text`, or null; fails the test when there are several.
const Finding* FindingWith(const CheckReport& report, const std::string& text) {
  // Stays null when no finding matches. A second match is a test failure but does not stop the
  // loop, so with several matches the last one is returned.
  const Finding* found = nullptr;
  for (const auto& finding : report.findings)
    if (finding.Text().find(text) != std::string::npos) {
      // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot stand in a
      // function that returns one.
      EXPECT_EQ(found, nullptr) << "more than one finding holds " << text;
      found = &finding;
    }
  return found;
}

// Puts each finding on its own line. The tests stream this behind their assertions, so the text is
// built only when one of them fails.
std::string AllFindings(const CheckReport& report) {
  std::string text;
  for (const auto& finding : report.findings) text += finding.Text() + "\n";
  return text;
}

// Adds a game folder under the temporary root of the shell fixture. The checks on single texts
// never touch the disk; the whole-tree tests fill the folder themselves.
class TreeCheckTest : public zvtest::ShellTest {
 protected:
  // Names the folder without creating it; WriteStarterTree or WriteFile does that.
  fs::path game() const { return m_root / "game"; }
};

// ---- config.txt --------------------------------------------------------------------------------

constexpr const char* kGoodConfig = R"({
  "Channel": "Default",
  "ChannelCode": "GF0SN10000",
  "UpdateUrl": "http://127.0.0.1:8700/UpdateUrl",
  "CheckStopServerUrl": "http://127.0.0.1:8700/CheckStopServerUrl",
  "GameIp": "127.0.0.1",
  "GamePort": "8701",
  "WebIp": "127.0.0.1",
  "WebPort": "8700"
})";

// Each text holds exactly one fault, so a case also proves that one mistake does not set off
// further findings.
TEST_F(TreeCheckTest, ConfigFindingsNameTheKeyAndItsLine) {
  struct Case {
    const char* name;
    std::string text;
    Finding::Level level;
    // Counted from 1. 0 stands for a finding about the file as a whole, as when keys are absent
    // and there is no line to point at.
    int line;
    const char* says;
  };
  // Cuts two entries out of the good config by their exact text. If kGoodConfig is reworded, find
  // gives npos and erase throws, so the case cannot quietly test an unchanged file.
  std::string missingTwo = kGoodConfig;
  for (const char* key : {"\"UpdateUrl\": \"http://127.0.0.1:8700/UpdateUrl\",\n", "\"WebPort\": \"8700\""})
    missingTwo.erase(missingTwo.find(key), std::string(key).size());
  // WebPort was the last entry, so its removal leaves the comma after WebIp dangling. That comma
  // is now the last one in the text; left in, it would make this a second case of broken JSON.
  missingTwo.replace(missingTwo.rfind(','), 1, "");
  const Case cases[] = {
      {"broken JSON", "{\n  \"Channel\": \"Default\",\n  \"ChannelCode\" \"x\"\n}", Finding::Level::Error, 3,
       "not valid JSON"},
      {"every missing key at once", missingTwo, Finding::Level::Error, 0,
       "missing required keys \"UpdateUrl\", \"WebPort\""},
      {"an unknown key", std::string(kGoodConfig).replace(1, 0, "\n  \"GamePort2\": 1,"), Finding::Level::Warning, 2,
       "\"GamePort2\" is not read by the player"},
      {"a switch in capitals", std::string(kGoodConfig).replace(1, 0, "\n  \"UpdateMode\": \"True\","),
       Finding::Level::Warning, 2, "a switch is on only for \"true\""},
      {"a switch as a JSON boolean", std::string(kGoodConfig).replace(1, 0, "\n  \"GM\": true,"), Finding::Level::Error,
       2, "\"GM\" must be a string"},
      {"a review version that is no number", std::string(kGoodConfig).replace(1, 0, "\n  \"ChannelV2\": \"7b\","),
       Finding::Level::Error, 2, "must be a decimal whole number"},
      {"a web address list entry without a port",
       std::string(kGoodConfig).replace(1, 0, "\n  \"WebIps\": [{\"ip\": \"a\"}],"), Finding::Level::Error, 2,
       "\"WebIps\"[0]"},
      {"a stall limit out of range", std::string(kGoodConfig).replace(1, 0, "\n  \"DownloadStallSeconds\": \"0\","),
       Finding::Level::Error, 2, "from 1 to 3600"},
      {"not an object", "[1, 2]", Finding::Level::Error, 1, "one JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckReport report;
    zvpack::CheckConfigText(c.text, "package/config.txt", report);
    // ASSERT, because the lines below read findings[0]. For the two absent keys the count of one
    // also shows that they are gathered into one finding instead of one each.
    ASSERT_EQ(report.findings.size(), 1u) << AllFindings(report);
    EXPECT_EQ(report.findings[0].level, c.level);
    EXPECT_EQ(report.findings[0].line, c.line) << report.findings[0].Text();
    EXPECT_NE(report.findings[0].Text().find(c.says), std::string::npos) << report.findings[0].Text();
    // rfind with position 0 can match only at the start, so this asks that the text begins with
    // the file's name.
    EXPECT_EQ(report.findings[0].Text().rfind("package/config.txt", 0), 0u);
  }
  // The control for the table: the text most cases are built from gives no finding itself, not
  // even a warning.
  CheckReport clean;
  zvpack::CheckConfigText(kGoodConfig, "package/config.txt", clean);
  EXPECT_TRUE(clean.findings.empty()) << AllFindings(clean);
}

// The check's list of required keys is the player's: each one left out fails the player's reader,
// and a file with only these keys is read.
TEST_F(TreeCheckTest, TheRequiredKeysAreTheOnesThePlayerCannotDoWithout) {
  // The complete config has to load first. Otherwise the expected exceptions below could come from
  // some other fault and would prove nothing.
  EXPECT_NO_THROW(ZvFramework::AppMain::InitConfig(kGoodConfig));
  const json good = json::parse(kGoodConfig);
  // Equal sizes close the gap the loop leaves open: a key in kGoodConfig that the check does not
  // list as required would show up here.
  ASSERT_EQ(good.size(), zvpack::RequiredConfigKeys().size());
  for (const auto& key : zvpack::RequiredConfigKeys()) {
    SCOPED_TRACE(key);
    // A fresh copy for each key, so exactly one is absent at a time.
    json without = good;
    // Erasing a key that is not there does nothing. A listed key that kGoodConfig lacks would
    // therefore leave a loadable config, and the expected exception would not come.
    without.erase(key);
    EXPECT_ANY_THROW(ZvFramework::AppMain::InitConfig(without.dump()));
  }
  // Every key the check knows is one the player reads: a value of the wrong type fails it.
  for (const auto& key : zvpack::KnownConfigKeys()) {
    SCOPED_TRACE(key);
    // Starts from the loadable config, so a failure can come only from the one key that is
    // overwritten or added.
    json wrong = good;
    // An array holding an object is neither a string nor a number.
    wrong[key] = json::array({json::object()});
    // WebIps does take an array of objects, so the general wrong value could be too close to a
    // right one. Here the entry is the wrong type: a number where an object belongs.
    if (key == "WebIps") wrong[key] = json::array({1});
    EXPECT_ANY_THROW(ZvFramework::AppMain::InitConfig(wrong.dump()));
  }
}

// ---- templates ---------------------------------------------------------------------------------

TEST_F(TreeCheckTest, TemplateFindingsNameTheObjectAndTheFix) {
  struct Case {
    const char* name;
    const char* text;
    const char* says;
  };
  // The expected texts fix how an object is named: by the names from the root down, joined with
  // slashes, so the child "ok" of "Panel" is "Panel/ok". The cases mix engine components such as
  // Text with shell ones such as LoadingMono, since both kinds have their fields checked.
  const Case cases[] = {
      {"a misspelt component type",
       R"({"name": "Panel", "children": [{"name": "ok", "components": [{"type": "Buton"}]}]})",
       "object \"Panel/ok\": unknown component type \"Buton\" (did you mean \"Button\"?)"},
      {"a field the type does not have",
       R"({"name": "Panel", "components": [{"type": "Text", "fields": {"txet": "hi"}}]})",
       "component \"Text\" has no field \"txet\""},
      {"a field of the wrong type",
       R"({"name": "Panel", "components": [{"type": "Text", "fields": {"fontSize": "big"}}]})", "\"fontSize\" must be"},
      {"a field a shell component does not have",
       R"({"name": "Panel", "components": [{"type": "LoadingMono", "fields": {"_goChek": "check"}}]})",
       "component \"LoadingMono\" has no field \"_goChek\""},
      {"a fieldless component given fields",
       R"({"name": "Root", "components": [{"type": "AppMain", "fields": {"a": 1}}]})", "(this type takes no fields)"},
      {"a component without a type", R"({"name": "Root", "components": [{"fields": {}}]})", "needs a \"type\""},
      {"broken JSON", "{\"name\": \"Root\",\n \"components\": [}", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckReport report;
    zvpack::CheckTemplateText(c.text, "assets/Ui/Panel.prefab.json", report);
    // One finding per template. The misspelt "Buton" must not also bring complaints about its
    // fields or its parent.
    ASSERT_EQ(report.findings.size(), 1u) << AllFindings(report);
    // Unlike config.txt, where an unknown key is a warning, an unknown component type or field
    // here is an error.
    EXPECT_EQ(report.findings[0].level, Finding::Level::Error);
    EXPECT_NE(report.findings[0].Text().find(c.says), std::string::npos) << report.findings[0].Text();
  }
  // A template with an engine component, a shell component and a child passes without findings,
  // with an array, a string and a boolean as field values.
  CheckReport clean;
  zvpack::CheckTemplateText(
      R"({"name": "P", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [1, 2]}},
          {"type": "LuaBehaviour", "fields": {"luaScriptName": "Game/P"}}],
          "children": [{"name": "b", "components": [{"type": "Button", "fields": {"interactable": false}}]}]})",
      "t.json", clean);
  EXPECT_TRUE(clean.findings.empty()) << AllFindings(clean);
}

// The types the check allows are exactly those the player registers (the engine's and the shell's).
TEST_F(TreeCheckTest, TheKnownComponentTypesAreThePlayersRegistry) {
  // Read from the live registry, so a component registered later fails this test until the check
  // knows it too.
  std::vector<std::string> registered = engine::ComponentRegistry::Instance().TypeNames();
  // This type is registered but is not in the check's list, so it is taken out before the two are
  // compared.
  std::erase(registered, "MainThreadDispatcher");
  // Comparing vectors compares order as well, so KnownComponentTypes must list the names in the
  // order the registry gives them.
  EXPECT_EQ(zvpack::KnownComponentTypes(), registered);
}

// ---- scripts and names -------------------------------------------------------------------------

TEST_F(TreeCheckTest, ScriptsAreCompiledNotRun) {
  CheckReport report;
  zvpack::CheckScriptText("local a = 1\nfunction Main(\n  x = 2\nend\n", "lua/Main.lua", report);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].line, 3);
  EXPECT_NE(report.findings[0].Text().find("lua/Main.lua:3: Lua syntax error"), std::string::npos)
      << report.findings[0].Text();
  // If this script ran, it would raise an error, or end the whole test program with status 3. An
  // empty report shows that it was compiled and nothing more.
  CheckReport ran;
  zvpack::CheckScriptText("error('this must not run')\nos.exit(3)\n", "lua/Main.lua", ran);
  EXPECT_TRUE(ran.findings.empty()) << AllFindings(ran);
}

TEST_F(TreeCheckTest, NamesMustBePortable) {
  struct Case {
    const char* name;
    // Errors and warnings are counted apart, because one name can earn several findings.
    std::size_t errors;
    std::size_t warnings;
  };
  // Colon and question mark are errors because Windows does not allow them in file names. Spaces,
  // letters outside ASCII and a trailing dot are warnings. Findings go by kind of trouble and not
  // by character: the last name has two spaces and a two-byte letter, yet expects 2.
  const Case cases[] = {{"hall.png", 0, 0},  {"big hall.png", 0, 1}, {"sảnh.png", 0, 1},       {"a:b.txt", 1, 0},
                        {"what?.txt", 1, 0}, {"trailing.", 0, 1},    {"space and ü.txt", 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckReport report;
    // The bare name is what gets judged; the second argument is the path that the findings show.
    zvpack::CheckPortableName(c.name, std::string("assets/") + c.name, report);
    EXPECT_EQ(report.Count(Finding::Level::Error), c.errors) << AllFindings(report);
    EXPECT_EQ(report.Count(Finding::Level::Warning), c.warnings) << AllFindings(report);
  }
}

// ---- whole trees -------------------------------------------------------------------------------

TEST_F(TreeCheckTest, TheStarterTreeAndTheExampleGameAreClean) {
  // The generated starter tree has to pass without even a warning, since the publishing tests
  // below build on it.
  zvpack::WriteStarterTree(game());
  const auto starter = zvpack::CheckTree(game(), std::nullopt);
  EXPECT_TRUE(starter.findings.empty()) << AllFindings(starter);
  // Reads the example game in the source tree itself, so an edit there that brings a mere warning
  // also fails this test.
  const auto example = zvpack::CheckTree(fs::path(ZV_SOURCE_DIR) / "examples" / "game", std::nullopt);
  EXPECT_TRUE(example.findings.empty()) << AllFindings(example);
}

TEST_F(TreeCheckTest, TheSceneListMustNameTemplatesThePackageHas) {
  // Written once for all cases. Each case overwrites the scene list and nothing else, so the rest
  // of the tree stays clean and a finding can come only from the list.
  zvpack::WriteStarterTree(game());
  struct Case {
    const char* list;
    const char* says;  // null: clean
  };
  const Case cases[] = {
      {R"({"scenes": ["AppMain", "GameManager"]})", nullptr},
      {R"({"scenes": ["AppMain", "Lobby"]})", "scene \"Lobby\" has no template package/templates/Lobby.json"},
      {R"({"scenes": "AppMain"})", "\"scenes\" must be an array of template names"},
      {R"({"scenes": ["AppMain", "AppMain"]})", "'AppMain' is listed twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    zvtest::WriteFile(game() / "package" / "templates" / "scenes.json", c.list);
    const auto report = zvpack::CheckTree(game(), std::nullopt);
    // The clean case leaves the loop body here, because the assertions below need a finding to
    // look at.
    if (c.says == nullptr) {
      EXPECT_TRUE(report.findings.empty()) << AllFindings(report);
      continue;
    }
    ASSERT_EQ(report.findings.size(), 1u) << AllFindings(report);
    EXPECT_NE(FindingWith(report, c.says), nullptr) << AllFindings(report);
    EXPECT_EQ(report.findings[0].level, Finding::Level::Error);
  }
}

TEST_F(TreeCheckTest, ATreeMissingWhatThePlayerNeedsIsNamedPartByPart) {
  // The steps below damage different parts of one good tree, to show that the check goes on after
  // the first fault and reports them all in one run.
  zvpack::WriteStarterTree(game());
  fs::remove(game() / "package" / "templates" / "GameManager.json");
  fs::remove(game() / "lua" / "Main.lua");
  fs::remove_all(game() / "assets" / "Prefabs" / "Loading");
  // Valid JSON with a number where the key text belongs, so the complaint is about the keys and
  // not about the syntax.
  zvtest::WriteFile(game() / "package" / "keys.json", "{\"DesKey\": 5}");
  // Replaces the root template by a bare object. Its component is known, so the template check has
  // nothing to say, but the notice layer the player looks for is gone.
  zvtest::WriteFile(game() / "package" / "templates" / "AppMain.json",
                    R"({"name": "AppMain", "components": [{"type": "AppMain"}]})");
  // Lies one folder deeper than the other templates, which shows that subfolders are checked too.
  zvtest::WriteFile(game() / "package" / "templates" / "ui" / "Shop.json",
                    R"({"name": "Shop", "components": [{"type": "Buton"}]})");
  const auto report = zvpack::CheckTree(game(), std::nullopt);
  // Six findings are looked for below but only four errors are counted, so some of what a tree
  // lacks is reported without being an error.
  EXPECT_EQ(report.Count(Finding::Level::Error), 4u) << AllFindings(report);
  EXPECT_NE(FindingWith(report, "package/templates/ui/Shop.json: object \"Shop\": unknown component type"), nullptr);
  EXPECT_NE(FindingWith(report, "package/templates/GameManager.json: missing template \"GameManager\""), nullptr);
  EXPECT_NE(FindingWith(report, "lua/Main.lua: missing"), nullptr);
  EXPECT_NE(FindingWith(report, "package/keys.json: cannot use the keys"), nullptr);
  EXPECT_NE(FindingWith(report, "no notice layer \"UIRoot/Canvas/FX_NOTICE\""), nullptr);
  EXPECT_NE(FindingWith(report, "no loading panel"), nullptr);
}

// ---- publishing --------------------------------------------------------------------------------

class PublishSafetyTest : public TreeCheckTest {
 protected:
  // Every publishing test starts from a starter tree that can be published as it is.
  void SetUp() override {
    TreeCheckTest::SetUp();
    zvpack::WriteStarterTree(game());
  }
  // Not created here: the first successful publish makes it, and a refused one must not.
  fs::path cdn() const { return m_root / "cdn"; }
  // Lets a PackError through to the test. Refusal wraps this for the tests that want the message.
  zvpack::PublishSummary Publish(const std::string& version, bool force = false) {
    zvpack::PublishOptions options;
    options.tree = game();
    options.out = cdn();
    options.version = version;
    options.force = force;
    return zvpack::PublishCdn(options);
  }
  // A real publish and not a dry run: an empty result means that the tree in cdn() has been
  // written or replaced. Exceptions other than PackError are not caught and fail the test.
  std::string Refusal(const std::string& version, bool force = false) {
    try {
      Publish(version, force);
    } catch (const zvpack::PackError& error) {
      return error.what();
    }
    return "";
  }
  // Adds a folder and with it a new bundle. The text is fixed, so a second call changes nothing
  // more.
  void ChangeContent() { zvtest::WriteFile(game() / "assets" / "News" / "today.txt", "double coins"); }
};

TEST_F(PublishSafetyTest, AVersionMustBeAWholeNumberFromOne) {
  // The text must be digits and nothing else: a sign, a leading space or a decimal point is
  // refused even where a lenient number parser would read a value. "00" is all digits but still
  // zero.
  for (const char* version : {"abc", "0", "-5", "", "2.1", " 3", "+4", "00"}) {
    SCOPED_TRACE(version);
    EXPECT_NE(Refusal(version).find("is not a resource version number"), std::string::npos) << Refusal(version);
    // The version is judged before anything is created, so the output folder is absent after each
    // refusal.
    EXPECT_FALSE(fs::exists(cdn()));
  }
  EXPECT_EQ(Refusal("12"), "");
  EXPECT_EQ(zvtest::ReadFile(cdn() / "version_num.txt"), "12");
}

TEST_F(PublishSafetyTest, AReplacedTreeMustNotLoseAVersionPlayersHave) {
  // From here on the calls build on each other, because every accepted publish changes the version
  // that the next one is measured against.
  Publish("3");
  // Kept to tell an untouched tree from a replaced one.
  const std::string manifest = zvtest::ReadFile(cdn() / "version.txt");
  EXPECT_EQ(Refusal("3"), "") << "the same content under the same version is harmless";
  ChangeContent();
  // The message suggests the next free number, 3 + 1 = 4.
  EXPECT_NE(Refusal("3").find("has other content: players already on version 3 would never fetch the change; publish "
                              "it as version 4"),
            std::string::npos)
      << Refusal("3");
  EXPECT_NE(Refusal("2").find("is lower than version 3"), std::string::npos) << Refusal("2");
  EXPECT_EQ(zvtest::ReadFile(cdn() / "version.txt"), manifest) << "a refused publish left the tree as it was";
  // With force the changed content goes out under version 3 after all, which is why the manifest
  // now differs.
  EXPECT_EQ(Refusal("3", true), "");
  EXPECT_NE(zvtest::ReadFile(cdn() / "version.txt"), manifest);
  // Force also allows going back. The tree then says 2, so the last publish, of version 4, is a
  // plain step up and needs no force.
  EXPECT_EQ(Refusal("2", true), "");
  EXPECT_EQ(zvtest::ReadFile(cdn() / "version_num.txt"), "2");
  EXPECT_EQ(Refusal("4"), "");
}

TEST_F(PublishSafetyTest, DiffListsAddedChangedAndRemovedArchivesWithSizes) {
  Publish("1");
  // Moves the first tree out of the way, so version 2 is written to a new folder and both can be
  // read side by side.
  fs::rename(cdn(), m_root / "v1");
  ChangeContent();
  zvtest::WriteFile(game() / "lua" / "Main.lua", "function Main() end\n");
  fs::remove_all(game() / "assets" / "Prefabs" / "Loading");
  Publish("2");
  const auto older = zvpack::ReadCdnTree(m_root / "v1");
  const auto newer = zvpack::ReadCdnTree(cdn());
  // Keyed by archive name, so the test does not depend on the order in which the differences are
  // listed.
  std::map<std::string, zvpack::ArchiveChange> changes;
  for (const auto& change : zvpack::DiffCdnTrees(older, newer)) changes.emplace(change.name, change);
  ASSERT_EQ(changes.size(), 4u);  // the manifest bundle changes with the bundle list
  EXPECT_EQ(changes.at("news.zip").kind, zvpack::ArchiveChange::Kind::Added);
  EXPECT_GT(changes.at("news.zip").newSize, 0);
  EXPECT_EQ(changes.at("lua.zip").kind, zvpack::ArchiveChange::Kind::Changed);
  EXPECT_EQ(changes.at("prefabs_loading.zip").kind, zvpack::ArchiveChange::Kind::Removed);
  EXPECT_GT(changes.at("prefabs_loading.zip").oldSize, 0);
  EXPECT_EQ(changes.at("StreamingAssets.zip").kind, zvpack::ArchiveChange::Kind::Changed);
  // A tree compared with itself has no differences.
  EXPECT_TRUE(zvpack::DiffCdnTrees(newer, newer).empty());
}

TEST_F(PublishSafetyTest, VerifyFindsWhatThePlayersDownloadWouldTripOver) {
  Publish("5");
  // The control: a tree fresh from the publisher has no faults, so the ones found below come from
  // the damage.
  EXPECT_TRUE(zvpack::VerifyCdnTree(cdn(), std::nullopt).empty());

  // Flips bits of one byte in the middle. XOR with a value other than zero is sure to change it,
  // and the size stays the same, so the fault can be noticed only by looking at the content.
  auto data = zvtest::ReadFile(cdn() / "res_bundle_data.dat");
  data[data.size() / 2] ^= 0x5a;
  zvtest::WriteFile(cdn() / "res_bundle_data.dat", data);
  fs::remove(cdn() / "lua.zip");
  const auto faults = zvpack::VerifyCdnTree(cdn(), std::nullopt);
  const std::string joined = ::testing::PrintToString(faults);
  // One fault for the deleted archive and one for the archive whose bytes hold the flipped one.
  // The other archives in the same data file are not blamed.
  ASSERT_EQ(faults.size(), 2u) << joined;
  EXPECT_NE(joined.find("lua.zip: missing (the manifest lists it)"), std::string::npos) << joined;
  EXPECT_NE(joined.find("of res_bundle_data.dat are not this archive"), std::string::npos) << joined;

  zvtest::WriteFile(cdn() / "version_num.txt", "five");
  // Searches all faults together, since the earlier damage is still there and is reported as well.
  EXPECT_NE(::testing::PrintToString(zvpack::VerifyCdnTree(cdn(), std::nullopt)).find("is not a version number"),
            std::string::npos);
  // Without the manifest there is nothing to compare against, so this is an exception and not one
  // more entry in the list.
  fs::remove(cdn() / "version.txt");
  EXPECT_THROW(zvpack::VerifyCdnTree(cdn(), std::nullopt), zvpack::PackError);
}

TEST_F(PublishSafetyTest, VerifyAsksTheServerForByteRanges) {
  Publish("5");
  zvserve::ServerOptions options;
  options.cdnDir = cdn();
  options.telemetryLog = m_root / "telemetry.jsonl";
  zvserve::LocalServer server(options);
  server.Start();
  // The address under which the server offers the folder given as cdnDir.
  const std::string url = server.BaseUrl() + "/cdn";
  // With an address the check also asks the running server. The unaltered server answers as it
  // should, so no fault may appear.
  EXPECT_TRUE(zvpack::VerifyCdnTree(cdn(), url).empty()) << ::testing::PrintToString(zvpack::VerifyCdnTree(cdn(), url));

  // Changes the running server. Just the .dat files are affected: a request for part of such a
  // file gets the whole file with status 200 instead of the part with 206.
  server.SetConfig(
      zvserve::ServeConfig::FromJson(R"({"cdn": {"faults": [{"path": "*.dat", "mode": "ignore-range"}]}})"));
  const auto ignored = zvpack::VerifyCdnTree(cdn(), url);
  ASSERT_FALSE(ignored.empty());
  EXPECT_NE(ignored[0].find("answered 200 with the whole file instead of 206: the server ignores byte ranges"),
            std::string::npos)
      << ignored[0];

  // The new settings replace the old ones as a whole. The range fault is gone with them, so the
  // version mismatch is the one fault left.
  server.SetConfig(zvserve::ServeConfig::FromJson(R"({"update": {"res_version": "4"}})"));
  const auto stale = zvpack::VerifyCdnTree(cdn(), url);
  ASSERT_EQ(stale.size(), 1u) << ::testing::PrintToString(stale);
  EXPECT_NE(stale[0].find("the server says \"4\", the tree \"5\""), std::string::npos) << stale[0];
  server.Stop();
}

// ---- keys --------------------------------------------------------------------------------------

TEST_F(TreeCheckTest, AFreshKeysFileIsUsableAndItsPrivateHalfMatches) {
  // Two sets, to show that the keys are drawn anew on each call.
  const auto first = zvpack::GenerateGameKeys();
  const auto second = zvpack::GenerateGameKeys();
  const auto keys = ZvFramework::CipherKeys::FromJson(first.keysJson);
  // Parsing alone would not show that the values can be used; installing them does.
  EXPECT_NO_THROW(ZvFramework::CipherKeys::Apply(keys));
  // A DES key is 8 bytes long.
  EXPECT_EQ(keys.DesKey.size(), 8u);
  EXPECT_EQ(keys.ResSecretKey.size(), 21u);
  // The modulus is used for a remainder, so zero would be unusable.
  EXPECT_GT(keys.ScrambleModulus, 0);
  EXPECT_NE(first.keysJson, second.keysJson);
  EXPECT_EQ(first.keysJson.find("<D>"), std::string::npos) << "the private exponent must not enter the keys file";
  // The private key the server keeps is the other half of the public key in the keys file.
  const auto privateKey =
      ZvFramework::Crypto::RsaKeyFromXml(first.serverPrivateXml, ZvFramework::Crypto::KeyPart::Private);
  // Compares the XML text and not just the numbers, so both sides must write the public key in
  // exactly the same form.
  EXPECT_EQ(ZvFramework::Crypto::RsaKeyToXml(privateKey.get(), ZvFramework::Crypto::KeyPart::Public),
            keys.RsaPublicKeyXml);
}

}  // namespace
