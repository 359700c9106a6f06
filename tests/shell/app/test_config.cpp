// The configuration document, the override document, endpoint rotation and derived values.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_main.h"
#include "core/app_const.h"
#include "engine/storage/secure_store.h"
#include "engine/storage/stored_settings.h"
#include "shell/shell_fixture.h"

using nlohmann::json;
using ZvFramework::AppConst;
using ZvFramework::AppMain;

namespace {

// Feeds JSON configuration texts to AppMain::InitConfig and checks what ends up in the static
// fields of AppConst. Most tests start from one complete document and add, drop or spoil a key;
// the stored override and the rebuilding of addresses from a server list are checked the same way.
// Further tests call AppConst directly to rotate through that list, whose position lives in the
// stored settings, and to look up channel tables. Since the fields outlast a call, a test that
// configures twice and then reads them resets them to their defaults in between.
json BaseConfig() {
  return json{{"Channel", "GooglePlay"},
              {"UpdateChannel", "gp"},
              {"ChannelCode", "VODO100000"},
              {"LuaBundleMode", "false"},
              {"UpdateMode", "true"},
              {"UpdateCheck", "false"},
              {"UpdateUrl", "http://u.example/UpdateUrl"},
              {"CheckStopServerUrl", "http://c.example/CheckStopServerUrl"},
              {"GameIp", "10.1.1.1"},
              {"GamePort", "9000"},
              {"WebIp", "web.example"},
              {"WebPort", "8080"}};
}

// Adds nothing to the base fixture, but the tests count on finding AppConst at its defaults when
// they start; DefaultVersionText reads them untouched.
class ConfigTest : public zvtest::ShellTest {};

TEST_F(ConfigTest, AppliesEveryKeyAndSwitchesOnlyForExactTrue) {
  json doc = BaseConfig();
  // Only the exact text "true" turns a switch on; other spellings count as off and raise no error.
  doc["GM"] = "True";  // capital T: off
  doc["isGameDotEnable"] = "false";
  doc["Environment"] = "DEV";
  doc["VersionFlag"] = "TEST";
  doc["Version"] = "2.0.0.1";
  doc["DefaultLanguage"] = "vi";
  // Some keys differ from their fields: SubChannel fills ZvSubChannel, and UseConfigGameIp fills
  // ZvUseConfigGameIp.
  doc["SubChannel"] = "sub";
  doc["UseConfigGameIp"] = "false";
  AppMain::InitConfig(doc.dump());

  EXPECT_EQ(AppConst::Channel, "GooglePlay");
  EXPECT_EQ(AppConst::UpdateChannel, "gp");
  EXPECT_EQ(AppConst::ChannelCode, "VODO100000");
  // The default is true, so this shows that "false" in the document really switches it off.
  EXPECT_FALSE(AppConst::LuaBundleMode);
  EXPECT_TRUE(AppConst::ResBundleMode);  // absent: default stays
  EXPECT_TRUE(AppConst::UpdateMode);
  EXPECT_FALSE(AppConst::UpdateCheck);
  EXPECT_FALSE(AppConst::GM);
  EXPECT_FALSE(AppConst::isGameDotEnable);
  EXPECT_EQ(AppConst::UpdateUrl, "http://u.example/UpdateUrl");
  EXPECT_EQ(AppConst::CheckStopServerUrl, "http://c.example/CheckStopServerUrl");
  EXPECT_EQ(AppConst::GameIp, "10.1.1.1");
  EXPECT_EQ(AppConst::WebPort, "8080");
  EXPECT_EQ(AppConst::DefaultLanguage, "vi");
  EXPECT_EQ(AppConst::ZvSubChannel, "sub");
  EXPECT_FALSE(AppConst::ZvUseConfigGameIp);
  // The version text is Version and VersionFlag joined by an underscore; the "DEV" of Environment
  // plays no part in it.
  EXPECT_EQ(AppConst::AppVersion(), "2.0.0.1_TEST");
}

TEST_F(ConfigTest, DefaultVersionText) { EXPECT_EQ(AppConst::AppVersion(), "1.1.21.1208_PROD"); }

// Keys are applied one by one in an order fixed by the code, not by the document: UpdateChannel is
// set before ChannelCode fails, although it sorts after it. There is no rollback, so a failed call
// leaves a mix of new values and defaults.
TEST_F(ConfigTest, FailureStopsAtTheFailingKeyAndKeepsWhatWasApplied) {
  json missing = BaseConfig();
  missing.erase("ChannelCode");
  EXPECT_ANY_THROW(AppMain::InitConfig(missing.dump()));
  EXPECT_EQ(AppConst::Channel, "GooglePlay");  // before the failure point
  EXPECT_EQ(AppConst::UpdateChannel, "gp");
  EXPECT_EQ(AppConst::ChannelCode, "GF0SN10000");  // the failing key keeps its default
  EXPECT_TRUE(AppConst::LuaBundleMode);            // after it: never applied

  // Clears what the first failure left behind, so that the checks below see only the second call.
  AppConst::ResetToDefaults();
  json wrongType = BaseConfig();
  wrongType["GamePort"] = 9000;  // a number where text is read
  EXPECT_ANY_THROW(AppMain::InitConfig(wrongType.dump()));
  EXPECT_EQ(AppConst::GameIp, "10.1.1.1");
  // WebIp is read after GamePort, so it still has its default although the document holds a good
  // value.
  EXPECT_EQ(AppConst::WebIp, "127.0.0.1");
}

TEST_F(ConfigTest, RejectsDocumentsThatAreNotJsonObjects) {
  // "[1,2]" is valid JSON but not an object; the other three do not parse at all.
  for (const char* text : {"", "not json", "[1,2]", "{\"Channel\": }"}) {
    EXPECT_ANY_THROW(AppMain::InitConfig(text)) << text;
  }
}

TEST_F(ConfigTest, WebIpsRebuildBothAddresses) {
  struct Case {
    json webIps;
    std::string updateUrl;
    std::string checkUrl;
  };
  const Case cases[] = {
      {json::array(), "http://u.example/UpdateUrl", "http://c.example/CheckStopServerUrl"},
      {json::array({{{"ip", "1.2.3.4"}, {"port", "81"}}}), "http://1.2.3.4:81/UpdateUrl",
       "http://1.2.3.4:81/CheckStopServerUrl"},
      {json::array({{{"ip", "https://api.example"}, {"port", "81"}}}), "https://api.example/UpdateUrl",
       "https://api.example/CheckStopServerUrl"},
  };
  for (const auto& c : cases) {
    // Otherwise addresses built for one case could still be there in the next and hide a failure.
    AppConst::ResetToDefaults();
    json doc = BaseConfig();
    doc["WebIps"] = c.webIps;
    AppMain::InitConfig(doc.dump());
    EXPECT_EQ(AppConst::UpdateUrl, c.updateUrl) << c.webIps.dump();
    EXPECT_EQ(AppConst::CheckStopServerUrl, c.checkUrl) << c.webIps.dump();
  }
}

TEST_F(ConfigTest, LogFlagSplitsAtEveryCommaKeepingEmptyPieces) {
  json doc = BaseConfig();
  // Two commas always make three pieces; the empty middle one is kept and not skipped.
  doc["LogFlag"] = "load,,ab";
  AppMain::InitConfig(doc.dump());
  EXPECT_EQ(AppConst::LogFlag, (std::vector<std::string>{"load", "", "ab"}));
}

TEST_F(ConfigTest, ReviewVersionParsesDecimalAndChannelV2Wins) {
  json doc = BaseConfig();
  doc["GGReviewVersion"] = "5";
  doc["ChannelV2"] = "7";
  AppMain::InitConfig(doc.dump());
  // Both keys fill this one field; ChannelV2 gives 7 and overrides the 5 from GGReviewVersion.
  EXPECT_EQ(AppConst::ZvGooglePlayReviewVersion, 7);

  // The whole text must be a decimal integer in range: "1.5" fails instead of giving 1, and the
  // last one exceeds 2147483647, the largest 32-bit int.
  for (const char* bad : {"x", "1.5", "", "99999999999"}) {
    json broken = BaseConfig();
    broken["GGReviewVersion"] = bad;
    EXPECT_ANY_THROW(AppMain::InitConfig(broken.dump())) << bad;
  }
}

TEST_F(ConfigTest, OverrideDocumentAppliesVerbatimAndIgnoresBrokenText) {
  engine::SecureStore::SetString(
      "zv_game_evn_key",
      json{{"WebIp", "override.example"}, {"GM", "true"}, {"CheckStopServerUrl", "http://o/c"}}.dump());
  json doc = BaseConfig();
  doc["WebIps"] = json::array({{{"ip", "1.2.3.4"}, {"port", "81"}}});
  AppMain::InitConfig(doc.dump());
  EXPECT_EQ(AppConst::WebIp, "override.example");
  EXPECT_EQ(AppConst::UpdateUrl, "http://1.2.3.4:81/UpdateUrl");  // not rebuilt from the override
  EXPECT_EQ(AppConst::CheckStopServerUrl, "http://o/c");
  EXPECT_TRUE(AppConst::GM);

  AppConst::ResetToDefaults();
  zvtest::LogCapture log;
  // A broken override is logged and skipped, unlike a broken main document, which throws.
  engine::SecureStore::SetString("zv_game_evn_key", "{broken");
  EXPECT_NO_THROW(AppMain::InitConfig(BaseConfig().dump()));
  EXPECT_EQ(AppConst::WebIp, "web.example");
  EXPECT_TRUE(log.Contains("parse error"));
}

class RotationTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Each entry is a host and a port. The third carries its own scheme, so addresses built from
    // it leave out port 3.
    AppConst::WebIps = {{"a.example", "1"}, {"b.example", "2"}, {"https://c.example", "3"}};
  }
};

// Both Next calls share one stored index. Starting at 2, the last entry, the three calls move it
// to 0, 1 and 2, so the update address skips b.example, which the check address took in between.
TEST_F(RotationTest, NextWrapsAroundAndStoresTheIndex) {
  engine::StoredSettings::SetInt("cur_web_ip_index", 2);
  AppConst::NextUpdateUrl();
  EXPECT_EQ(engine::StoredSettings::GetInt("cur_web_ip_index", -1), 0);
  EXPECT_EQ(AppConst::WebIp, "a.example");
  EXPECT_EQ(AppConst::UpdateUrl, "http://a.example:1/UpdateUrl");
  AppConst::NextCheckStopServerUrl();
  EXPECT_EQ(AppConst::CheckStopServerUrl, "http://b.example:2/CheckStopServerUrl");
  AppConst::NextUpdateUrl();
  EXPECT_EQ(AppConst::UpdateUrl, "https://c.example/UpdateUrl");
}

TEST_F(RotationTest, InitStartsFromTheStoredIndex) {
  engine::StoredSettings::SetInt("cur_web_ip_index", 1);
  // Init uses the stored position without advancing it, so entry 1 is taken, not entry 2.
  AppConst::InitWebIp();
  EXPECT_EQ(AppConst::WebIp, "b.example");
  EXPECT_EQ(AppConst::WebPort, "2");
}

TEST_F(RotationTest, AnIndexOutsideTheListIsNeverAdvanced) {
  // Valid positions are 0 to 2, so 3 is the first one past the end. Such an index is neither
  // wrapped nor repaired: the configured host and the stored number both stay.
  for (int stored : {-1, 3, 50}) {
    AppConst::WebIp = "configured";
    engine::StoredSettings::SetInt("cur_web_ip_index", stored);
    AppConst::InitWebIp();
    AppConst::NextWebIp();
    EXPECT_EQ(AppConst::WebIp, "configured") << stored;
    // The fallback 0 differs from the three stored values, so a deleted key would show up as a
    // failure.
    EXPECT_EQ(engine::StoredSettings::GetInt("cur_web_ip_index", 0), stored);
  }
}

TEST_F(RotationTest, EmptyListDoesNothing) {
  AppConst::WebIps.clear();
  AppConst::UpdateUrl = "kept";
  AppConst::NextUpdateUrl();
  AppConst::InitUpdateUrl();
  EXPECT_EQ(AppConst::UpdateUrl, "kept");
  // With no entries the index is not even written, so no position is left for a list that arrives
  // later.
  EXPECT_FALSE(engine::StoredSettings::HasKey("cur_web_ip_index"));
}

// A channel missing from the table falls back to the platform for its request parameter, "ios" or
// "1", and to an empty text for its sub-channel. The two sizes at the end must be changed along
// with the tables.
TEST_F(ConfigTest, ChannelTables) {
  AppConst::Channel = "Samsung";
  EXPECT_EQ(AppConst::BundleType(), "2");
  AppConst::Channel = "not a channel";
  engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(AppConst::getReqParamV(), "ios");
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  EXPECT_EQ(AppConst::getReqParamV(), "1");
  EXPECT_EQ(AppConst::GetCustomSubChannel(), "");
  AppConst::Channel = "GooglePlay2";
  EXPECT_EQ(AppConst::GetCustomSubChannel(), "gp2");
  EXPECT_EQ(AppConst::reqParamV.size(), 15u);
  EXPECT_EQ(AppConst::customSubChannelDict.size(), 4u);
}

}  // namespace
