// Language selection and word lists from the bundle "arts/language".

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "engine/storage/stored_settings.h"
#include "localization/localization_manager.h"
#include "luahost/resource_manager.h"
#include "platform/native_bridge.h"
#include "shell/luahost/bundle_fixture.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

// Runs the language manager against real bundles written into the test's package folder. SetUp
// writes a manifest and the "arts_language" bundle, starts the resource manager, and then adds the
// language manager to its own scene object. A test picks a code, calls UpdateLanguageConfig, which
// reads the main list first and the word list of the chosen language second, and checks the texts
// that come back. Tests of failures replace or remove the bundle after SetUp, before that call.
class LocalizationTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    zvtest::WriteManifestBundle(package() / "StreamingAssets.assetbundle", {{"arts_language", {}}});
    // Each list has its own text for "ok", so that one key shows which list was loaded. Only the
    // English list has "tip_update_error".
    zvtest::WriteTextBundle(package() / "arts_language.assetbundle",
                            {{"main_word_list.json", R"({"default": "en", "list": ["en", "vi", "es"]})"},
                             {"en_cs_word_list.json", R"j({"tip_update_error": "Update failed ({0})", "ok": "OK"})j"},
                             {"vi_cs_word_list.json", R"({"ok": "Đồng ý"})"},
                             {"es_cs_word_list.json", R"({"ok": "Vale"})"}});
    engine::SceneObject* host = engine::SceneObject::Create("GameManager");
    // The language manager finds the resource manager through the registry.
    resources = AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource);
    resources->InitStartUp();
    languages = host->AddComponent<LocalizationManager>();
  }
  // Both point to components that the tests never delete; they are set anew by each SetUp.
  ResourceManager* resources = nullptr;
  LocalizationManager* languages = nullptr;
};

TEST_F(LocalizationTest, StoredLanguagesSelectTheirListOrTheirBaseOrTheDefault) {
  struct Case {
    const char* stored;
    const char* selected;
    const char* ok;
  };
  // "vi" is in the list, "es-MX" is not but its base "es" is, and "fr" has neither, so it ends at
  // the list's default "en".
  for (const Case c : {Case{"vi", "vi", "Đồng ý"}, Case{"es-MX", "es", "Vale"}, Case{"fr", "en", "OK"}}) {
    engine::StoredSettings::SetString(LocalizationManager::LANGUAGE_SETTING_KEY, c.stored);
    // One manager serves all three rounds, so the setter has to replace the code left by the round
    // before.
    languages->SetCurrentLanguageCode(c.stored);
    languages->UpdateLanguageConfig("");
    EXPECT_EQ(languages->GetRealCode(), c.selected) << c.stored;
    EXPECT_EQ(languages->GetString("ok"), c.ok) << c.stored;
  }
  // The last round asked for "fr"; the default still comes from the main list.
  EXPECT_EQ(languages->DefaultCode(), "en");
}

TEST_F(LocalizationTest, FormatsWithTheArgumentAndMissingKeysAreEmpty) {
  languages->UpdateLanguageConfig("en");
  EXPECT_EQ(languages->GetString("tip_update_error", 1003), "Update failed (1003)");
  EXPECT_EQ(languages->GetString("nothing"), "");
  EXPECT_EQ(languages->GetString("nothing", 1), "");
  // The raw getter reports a missing key as null, where GetString gives a text in both of its
  // forms.
  EXPECT_EQ(languages->GetRawString("nothing"), nullptr);
  EXPECT_ANY_THROW(languages->GetRawString(""));
  // Both text assets are released after reading.
  EXPECT_EQ(resources->Bundles().count("arts_language"), 0u);
}

TEST_F(LocalizationTest, StoredCodeIsReadOnceAndKept) {
  engine::StoredSettings::SetString(LocalizationManager::LANGUAGE_SETTING_KEY, "vi");
  EXPECT_EQ(languages->CurrentLanguageCode(), "vi");
  // The setter writes through to the stored settings: the "vi" stored above is replaced without a
  // separate save.
  languages->SetCurrentLanguageCode("es");
  EXPECT_EQ(engine::StoredSettings::GetString(LocalizationManager::LANGUAGE_SETTING_KEY, ""), "es");
}

TEST_F(LocalizationTest, WithoutTheListNothingChanges) {
  // The resource manager is already started and the manifest still names the bundle; only its file
  // is gone.
  std::filesystem::remove(package() / "arts_language.assetbundle");
  zvtest::LogCapture log;
  languages->UpdateLanguageConfig("vi");
  EXPECT_TRUE(log.Contains("Error！mainAssets == null"));
  EXPECT_EQ(languages->GetString("ok"), "");
}

TEST_F(LocalizationTest, AMissingWordListKeepsTheLanguageList) {
  // The new bundle lists "de" but has no de_cs_word_list.json, so the first read succeeds and the
  // second fails.
  zvtest::WriteTextBundle(package() / "arts_language.assetbundle",
                          {{"main_word_list.json", R"({"default": "de", "list": ["de"]})"}});
  zvtest::LogCapture log;
  languages->UpdateLanguageConfig("");
  EXPECT_TRUE(log.Contains("Error！wordListAssets == null, code:de"));
  // The set holds only "de": the new main list was taken over before the word list turned out to
  // be missing.
  EXPECT_EQ(languages->ValidCodes(), (std::set<std::string>{"de"}));
}

// The SDK's version decides between the SDK's locale (1.0.6 and later) and the system culture;
// a version of four parts is no version (0), so the culture is used.
TEST_F(LocalizationTest, TheSdkVersionDecidesWhereTheLanguageComesFrom) {
  struct Case {
    const char* sdkVersion;
    const char* language;
  };
  const char* previous = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer from getenv; afterwards `previous` is only
  // compared with null.
  const std::string saved = previous != nullptr ? previous : "";
  setenv("LC_ALL", "fr_FR.UTF-8", 1);
  for (const Case c :
       {Case{"1.0.6", "vi"}, Case{"2.1", "vi"}, Case{"1.0.5", "fr-FR"}, Case{"1.0.3.4", "fr-FR"}, Case{"", "fr-FR"}}) {
    NativeBridge::ResetForTests();
    zvtest::WriteFile(package() / SdkStandIn::FileName,
                      std::string(R"({"GetSDKVersion": ")") + c.sdkVersion + R"(", "GetLocale": "vi"})");
    engine::SceneObject* sdkHost = engine::SceneObject::Create("NativeBridge");
    sdkHost->AddComponent<NativeBridge>();
    engine::StoredSettings::SetString(LocalizationManager::LANGUAGE_SETTING_KEY, "");
    // A new manager each round, so a code held by an earlier one cannot answer.
    auto* fresh = sdkHost->AddComponent<LocalizationManager>();
    EXPECT_EQ(fresh->CurrentLanguageCode(), c.language) << c.sdkVersion;
    engine::Object::DestroyImmediate(sdkHost);
  }
  // A variable that was unset must be unset again, not left empty. EXPECT_EQ does not leave the
  // test, so a failed case still gets here.
  if (previous != nullptr) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
