// The maintenance notice of start-up against the local maintenance service: every broken reply
// goes on to the version check at once, a notice waits for the player's confirm.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "app/game_manager.h"
#include "app/stop_server_check.h"
#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "dialogs/abonormal.h"
#include "engine/runtime/player.h"
#include "engine/scene/scene_object.h"
#include "localization/localization_manager.h"
#include "luahost/resource_manager.h"
#include "shell/local_server_fixture.h"
#include "shell/luahost/bundle_fixture.h"

using namespace ZvFramework;
using nlohmann::json;

namespace {

int Count(const zvtest::LogCapture& log, const std::string& fragment) {
  const auto texts = log.Texts();
  return static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                        [&](const std::string& t) { return t.find(fragment) != std::string::npos; }));
}

class StopServerCheckTest : public zvtest::LocalServerTest {
 protected:
  // The update service answers the client's own version: the version check then goes straight
  // to the resource update, without a dialog of its own.
  std::string UpdateSection() const { return R"("update": {"version": ")" + AppConst::Version + R"("})"; }

  // Runs the check alone; how often the continuation ran once the reply was handled.
  int RunCheck() {
    continued = 0;
    StopServerCheck::Send([this] { ++continued; });
    EXPECT_TRUE(PumpUntil([&] { return continued > 0 || Abonormal::Current().open; }));
    StepFrames(3);  // a second continuation would show here
    return continued;
  }

  // A "GameManager" scene object whose start-up runs the maintenance check.
  engine::SceneObject* StartGameManager() {
    engine::SceneObject* host = engine::SceneObject::Create("GameManager");
    manager = host->AddComponent<GameManager>();
    return host;
  }

  GameManager* manager = nullptr;
  int continued = 0;
};

TEST_F(StopServerCheckTest, EveryUnreadableOrFailedReplyGoesOnToTheVersionCheckAtOnce) {
  struct Case {
    const char* maintenance;
    const char* logged;  // what the handler says about the reply
  };
  const Case cases[] = {
      {R"({"error_code": 1, "title": "t", "content": "c"})", "===> 不提示玩家，直接更新"},
      {R"({"error_code": 0, "fault": "not-json"})", "CheckStopServerUrl过程出现异常"},
      {R"({"error_code": 0, "fault": "missing-keys"})", "CheckStopServerUrl过程出现异常"},
      {R"({"error_code": 0, "fault": "missing-keys", "missing": ["error_code"]})", "CheckStopServerUrl过程出现异常"},
      {R"({"error_code": 0, "fault": "missing-keys", "missing": ["entry.content"]})", "CheckStopServerUrl过程出现异常"},
      {R"({"error_code": 1, "fault": "empty-array"})", "CheckStopServerUrl过程出现异常"},
      {R"({"error_code": 0, "fault": "wrong-type", "title": "t"})", "CheckStopServerUrl过程出现异常"},
      {R"({"status": 500})", "http请求错误 StatusCode = 500, url = "},
      {R"({"status": 404, "error_code": 0})", "http请求错误 StatusCode = 404, url = "},
  };
  StartServer();
  zvtest::LogCapture log;
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maintenance);
    SetConfig(std::string("{\"maintenance\": ") + c.maintenance + ", " + UpdateSection() + "}");
    ++round;
    const int before = Count(log, c.logged);
    engine::SceneObject* host = StartGameManager();
    // The version check ran and reached its decision; no dialog was shown on the way.
    ASSERT_TRUE(PumpUntil([&] { return Count(log, "StartHotRes http") == round; }));
    EXPECT_EQ(Count(log, c.logged), before + 1);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(Count(log, "访问CheckStopServerUrl结束"), round);
    EXPECT_EQ(Requests("maintenance").size(), static_cast<std::size_t>(round));
    EXPECT_EQ(Requests("update").size(), static_cast<std::size_t>(round));
    engine::Object::DestroyImmediate(host);
  }
  // What the client sent: the query marker and both form fields.
  const json sent = Requests("maintenance")[0];
  EXPECT_EQ(sent["method"], "GET");
  EXPECT_EQ(sent["fields"], json({{"v", "1"}, {"cmd", "stop_notify"}, {"param", ""}}));
}

TEST_F(StopServerCheckTest, ARefusedConnectionIsLoggedWithTheAddressAndGoesOn) {
  StartServer();
  m_server->Stop();  // nothing listens on the port any more
  zvtest::LogCapture log;
  EXPECT_EQ(RunCheck(), 1);
  EXPECT_TRUE(log.Contains("http请求错误 CheckStopServerUrl = " + AppConst::CheckStopServerUrl));
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(StopServerCheckTest, ANoticeIsShownAndTheVersionCheckWaitsForTheConfirm) {
  StartServer(R"({"maintenance": {"error_code": 0, "title": "Bảo trì", "content": "停服维护 02:00"}})");
  EXPECT_EQ(RunCheck(), 0);
  ASSERT_EQ(dialogs.size(), 1u);
  const DialogState& shown = Abonormal::Current();
  EXPECT_TRUE(shown.open);
  EXPECT_EQ(shown.title, "Bảo trì");
  EXPECT_EQ(shown.text, "停服维护 02:00");
  EXPECT_EQ(shown.anchor, TextAnchor::MiddleLeft);
  ASSERT_EQ(shown.buttons.size(), 1u);  // no cancel action
  EXPECT_EQ(shown.buttons[0].caption, "OK");
  EXPECT_EQ(Abonormal::cancelStr, "OK");

  // Through the game manager: the version request goes out only after the confirm.
  SetConfig(R"({"maintenance": {"error_code": 0, "title": "Bảo trì", "content": "停服维护 02:00"}, )" +
            UpdateSection() + "}");
  Abonormal::Close();
  dialogs.clear();
  zvtest::LogCapture log;
  StartGameManager();
  ASSERT_TRUE(PumpUntil([&] { return !dialogs.empty(); }));
  StepFrames(10);
  EXPECT_TRUE(Requests("update").empty());
  EXPECT_FALSE(log.Contains("访问CheckStopServerUrl结束"));
  ASSERT_TRUE(Abonormal::Press("confirm2"));
  EXPECT_TRUE(log.Contains("访问CheckStopServerUrl结束"));
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("StartHotRes http"); }));
  EXPECT_EQ(Requests("update").size(), 1u);
  EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(StopServerCheckTest, TheTestSwitchesDecideWhetherANoticeIsShown) {
  struct Case {
    int errorCode;
    bool testStopServer;
    bool loadingTest;
    bool shown;
  };
  const Case cases[] = {
      {1, true, false, true},   // the stop-server test shows any readable notice
      {0, true, true, true},    // ... also with the loading test on
      {0, false, true, false},  // the loading test alone never stops for a notice
      {0, false, false, true}, {1, false, false, false},
  };
  StartServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.errorCode << " " << c.testStopServer << " " << c.loadingTest);
    SetConfig(R"({"maintenance": {"error_code": )" + std::to_string(c.errorCode) +
              R"(, "title": "t", "content": "c"}})");
    AppConst::ZvTestStopServerUrl = c.testStopServer;
    AppConst::ZvLoadingTest = c.loadingTest;
    dialogs.clear();
    EXPECT_EQ(RunCheck(), c.shown ? 0 : 1);
    EXPECT_EQ(dialogs.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      ASSERT_TRUE(Abonormal::Press("confirm2"));
      EXPECT_EQ(continued, 1);  // the confirm is what goes on
    }
    Abonormal::Close();
  }
}

// The retry dialog after a failed version check, with the localized text of the language lists.
class RetryDialogTest : public StopServerCheckTest {
 protected:
  void SetUp() override {
    StopServerCheckTest::SetUp();
    zvtest::WriteManifestBundle(package() / "StreamingAssets.assetbundle", {{"arts_language", {}}});
    zvtest::WriteTextBundle(package() / "arts_language.assetbundle",
                            {{"main_word_list.json", R"({"default": "en", "list": ["en"]})"},
                             {"en_cs_word_list.json", R"j({"tip_update_error": "Update failed ({0})"})j"}});
    AppConst::UpdateMode = false;  // start from the package: the test calls ShowRetry itself
    engine::SceneObject* host = engine::SceneObject::Create("GameManager");
    AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource);
    AppFacade::Instance().AddManager<LocalizationManager>(ManagerName::Localization);
    manager = host->AddComponent<GameManager>();
    StepFrames(2);
  }
};

TEST_F(RetryDialogTest, ConfirmRunsANewVersionCheckAndCancelQuits) {
  StartServer(std::string("{") + UpdateSection() + "}");
  zvtest::LogCapture log;
  manager->ShowRetry(1003);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "Update failed (1003)");
  ASSERT_EQ(dialogs[0].buttons.size(), 2u);
  EXPECT_TRUE(Requests("maintenance").empty());

  ASSERT_TRUE(Abonormal::Press("confirm"));
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("StartHotRes http"); }));
  EXPECT_EQ(Requests("update").size(), 1u);
  EXPECT_TRUE(Requests("maintenance").empty()) << "the maintenance request is not repeated on retry";
  EXPECT_FALSE(engine::Player::Instance().QuitRequested());

  manager->ShowRetry(1003);
  ASSERT_TRUE(Abonormal::Press("cancel"));
  EXPECT_TRUE(engine::Player::Instance().QuitRequested());
}

TEST_F(RetryDialogTest, TestVersionNumTxtLogsTheOutcome) {
  StartServer(R"({"update": {"res_version": "12"}})");
  zvtest::LogCapture log;
  GameManager::testVersionNumUrl = Url("/cdn/version_num.txt");
  manager->TestVersionNumTxt();
  const auto exactly = [&](const std::string& text) {
    const auto texts = log.Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  ASSERT_TRUE(PumpUntil([&] { return exactly("ok"); }));
  EXPECT_FALSE(log.Contains("error!!!!!!!!!!!!!!"));
  GameManager::testVersionNumUrl = Url("/cdn/missing/version_num.txt");
  manager->TestVersionNumTxt();
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("error!!!!!!!!!!!!!!"); }));
  EXPECT_TRUE(log.Contains("get version num = "));
  GameManager::testVersionNumUrl.clear();
}

}  // namespace
