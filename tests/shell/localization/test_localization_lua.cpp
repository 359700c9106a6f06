// The language manager as the scripts reach it: raw texts, formatted texts with arguments of
// any kind, and the error of an empty key.

#include <gtest/gtest.h>

#include "core/facade.h"
#include "core/manager_name.h"
#include "localization/localization_manager.h"
#include "luahost/resource_manager.h"
#include "shell/lua_checks.h"
#include "shell/luahost/bundle_fixture.h"

using namespace ZvFramework;

namespace {

// Checks the language manager through its Lua binding. SetUp writes an English-only bundle,
// registers the resource and language managers with the facade, where the script's LuaHelper can
// reach the latter, and loads the word list. The single test then runs a table of Lua checks, and
// ExpectCases reports the failed ones by name.
class LocalizationLuaTest : public zvtest::LuaCheckTest {
 protected:
  void SetUp() override {
    LuaCheckTest::SetUp();
    zvtest::WriteManifestBundle(package() / "StreamingAssets.assetbundle", {{"arts_language", {}}});
    zvtest::WriteTextBundle(
        package() / "arts_language.assetbundle",
        {{"main_word_list.json", R"({"default": "en", "list": ["en"]})"},
         {"en_cs_word_list.json", R"j({"tip_update_error": "Update failed ({0})", "coins": "{0:N0} coins"})j"}});
    // The resource manager comes first, because the language manager loads its lists through it.
    AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource)->InitStartUp();
    AppFacade::Instance().AddManager<LocalizationManager>(ManagerName::Localization)->UpdateLanguageConfig("en");
  }
};

TEST_F(LocalizationLuaTest, RawAndFormattedTexts) {
  // Without an argument GetString leaves placeholders alone, so "coins" comes back as '{0:N0}
  // coins'. With 1234567 it becomes '1,234,567 coins'; the grouping works only if the value
  // crosses from Lua as a number and not as text.
  ExpectCases(R"(
    local m = LuaHelper.GetLocalizationManager()
    check('raw text', m:GetRawString('tip_update_error'), 'Update failed ({0})')
    check('raw text of a missing key', m:GetRawString('missing'), nil)
    check_error('raw text of an empty key', 'Key is invalid.', function() return m:GetRawString('') end)
    check('plain text', m:GetString('coins'), '{0:N0} coins')
    check('missing text', m:GetString('missing'), '')
    check('a number argument', m:GetString('tip_update_error', 1003), 'Update failed (1003)')
    check('a number keeps its kind', m:GetString('coins', 1234567), '1,234,567 coins')
    check('a text argument', m:GetString('tip_update_error', 'x'), 'Update failed (x)')
    check('missing key with an argument', m:GetString('missing', 1), '')
    check('the code in use', m:GetRealCode(), 'en')
    check('the stored setting key', LocalizationManager.LANGUAGE_SETTING_KEY, 'LANGUAGE_SETTING_KEY')
  )");
}

}  // namespace
