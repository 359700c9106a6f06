// The boot from the first scene object to StartGame, against a package written by the test.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_main.h"
#include "app/game_manager.h"
#include "app/main.h"
#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "diag/log.h"
#include "dialogs/abonormal.h"
#include "engine/runtime/input.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/storage/secure_store.h"
#include "engine/storage/stored_settings.h"
#include "luahost/util.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Both LOADING and Reporter start inactive here, so a test that finds either one active knows the
// boot switched it on. The paths used in the tests, such as UIRoot/Canvas/FX_NOTICE/LOADING,
// follow this nesting and break if a level is renamed.
const char* kScene = R"({"name": "AppMain", "components": [{"type": "AppMain"}], "children": [
  {"name": "UIRoot", "children": [{"name": "Canvas", "children": [{"name": "FX_NOTICE", "children": [
    {"name": "LOADING", "active": false, "components": [{"type": "Text", "fields": {"text": "LOADING"}}]}]}]}]},
  {"name": "Reporter", "active": false}]})";

// Each test gets a small but complete package from SetUp, changes the config or files it cares
// about, then calls Boot and looks at the scene, the log, the data directory and the recorded
// dialogs.
class StartupTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    zvtest::WriteFile(package() / "templates/AppMain.json", kScene);
    zvtest::WriteFile(package() / "templates/GameManager.json",
                      R"({"name": "GameManager", "components": [{"type": "Main"}]})");
    zvtest::WriteFile(package() / "templates/EventSystem.json", R"({"name": "EventSystem"})");
    // The explicit length is needed: built from the literal alone, the string would stop at the
    // first NUL and the file would be empty instead of four bytes long.
    zvtest::WriteFile(package() / "version.txt", std::string("\0\0\0\0", 4));
    zvtest::WriteFile(package() / "version_num.txt", "7\n");
    // Switches are the strings "true" and "false", not JSON booleans, and overrides in the tests
    // keep that form. UpdateCheck is off here, unlike in the defaults that apply when the config
    // can't be read.
    config = json{{"Channel", "Default"},
                  {"ChannelCode", "GF0SN10000"},
                  {"UpdateMode", "true"},
                  {"UpdateCheck", "false"},
                  {"UpdateUrl", "http://127.0.0.1:1/UpdateUrl"},
                  {"CheckStopServerUrl", "http://127.0.0.1:1/CheckStopServerUrl"},
                  {"GameIp", "127.0.0.1"},
                  {"GamePort", "1"},
                  {"WebIp", "127.0.0.1"},
                  {"WebPort", "1"},
                  {"Environment", "DEV"},
                  {"isGameDotEnable", "false"}};
    // Both lists grow in the same call, so one index names the same dialog in each. The state is
    // copied, which lets a test inspect or call the buttons after the dialog has closed or another
    // has opened.
    m_dialogs = Abonormal::Shown.Add([this](const DialogState& d) {
      dialogs.push_back(d.text);
      shown.push_back(d);
    });
  }

  // The config reaches the disk only here, so a test must change `config` before calling. A failed
  // ASSERT_TRUE leaves just this function: no frames are stepped, but the calling test carries on
  // with its own checks.
  void Boot(int frames = 10) {
    zvtest::WriteFile(package() / "config.txt", config.dump());
    ASSERT_TRUE(engine::SceneManager::LoadScene("AppMain"));
    StepFrames(frames);
  }

  std::string LogFile() { return zvtest::ReadFile(data() / "Log/output_log.txt"); }

  json config;
  std::vector<std::string> dialogs;
  std::vector<DialogState> shown;  // every dialog as it opened, with its buttons
  int m_dialogs = -1;
};

// The index of the first log-file line holding `text`, or -1.
int LineOf(const std::vector<std::string>& lines, const std::string& text) {
  // The first match wins, so a mark that is logged repeatedly counts at its earliest line.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TEST_F(StartupTest, BootsThroughTheStagesInOrderAndStartsTheGame) {
  // Written before the boot so that the check for "old content" can tell an emptied log from one
  // that is appended to.
  zvtest::WriteFile(data() / "Log/output_log.txt", "old content of an earlier run\n");
  Boot();

  EXPECT_TRUE(GameManager::initialize);
  EXPECT_TRUE(dialogs.empty());
  engine::SceneObject* host = engine::SceneObject::Find("GameManager");
  ASSERT_NE(host, nullptr);
  EXPECT_NE(host->GetComponent<Main>(), nullptr);
  // Counts the components on the host that derive from Manager, so adding or dropping one during
  // start-up means changing this number.
  EXPECT_EQ(host->GetComponents<Manager>().size(), 8u);
  EXPECT_NE(engine::SceneObject::Find("EventSystem"), nullptr);

  const auto lines = zvtest::Lines(LogFile());
  EXPECT_EQ(LineOf(lines, "old content"), -1) << "the log file is emptied at start";
  const std::vector<std::string> order = {
      "##MainInit 2",           "##MainInit 3",     "##MainInit 5",          "AppMain LoadConfig CheckInit...",
      "线程:MaxWorkerThreads=", "加载AB清单开始",   "进入更新 InitUpdate()", "apk版本号不同",
      "application init : ",    "StartGame() 开始", "StartGame() 结束"};
  // Starting at -1 makes a missing first mark fail too, because LineOf then gives -1 and -1 is not
  // greater than -1. A missing mark also resets `previous` to -1, so the marks after it are not
  // blamed for its absence. Two marks on one line fail, as the comparison is strict.
  int previous = -1;
  for (const auto& mark : order) {
    const int at = LineOf(lines, mark);
    EXPECT_GT(at, previous) << mark;
    previous = at;
  }
  // Every stage line carries the elapsed times.
  const int stage = LineOf(lines, "StartGame() 开始");
  // Must be an ASSERT: with -1 the next lines would index outside the vector.
  ASSERT_GE(stage, 0);
  EXPECT_NE(lines[stage].find("===> "), std::string::npos);
  EXPECT_NE(lines[stage].find(", 上一阶段耗时: "), std::string::npos);
  EXPECT_NE(lines[stage].find("秒（"), std::string::npos);

  // First start of this package version on a non-Android player: the version files are seeded.
  const fs::path tree = data() / "StreamingAssets";
  EXPECT_EQ(zvtest::ReadFile(tree / "version_num.txt"), "7\n");
  // These are the four bytes of the package's version.txt, stored in the data directory under a
  // different name.
  EXPECT_EQ(zvtest::ReadFile(tree / "version_remote.txt"), std::string("\0\0\0\0", 4));
  EXPECT_EQ(engine::SecureStore::GetString("LocalVersion", ""), AppConst::AppVersion());
  EXPECT_TRUE(AppConst::AppStartUpFirst);

  // The loading text was shown at start and hidden by StartGame.
  engine::SceneObject* root = engine::SceneObject::Find("AppMain");
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->transform().Find("UIRoot/Canvas/FX_NOTICE/LOADING")->sceneObject()->activeSelf());
}

TEST_F(StartupTest, ASecondStartOfTheSameVersionCopiesNothing) {
  // The literal must equal what AppConst::AppVersion() returns; otherwise the boot counts as the
  // first start of a new version and copies the files. Together with the directory below it
  // imitates what an earlier start leaves behind.
  engine::SecureStore::SetString("LocalVersion", "1.1.21.1208_PROD");
  fs::create_directories(data() / "StreamingAssets");
  zvtest::LogCapture log;
  Boot();
  EXPECT_TRUE(log.Contains("版本号相同，不用拷贝包内的lua ab"));
  EXPECT_FALSE(AppConst::AppStartUpFirst);
  // The directory itself was made by the test, so only the absence of a file inside it shows that
  // nothing was copied.
  EXPECT_FALSE(fs::exists(data() / "StreamingAssets/version_num.txt"));
  EXPECT_TRUE(GameManager::initialize);
}

TEST_F(StartupTest, WithoutUpdateModeTheGameStartsFromThePackage) {
  config["UpdateMode"] = "false";
  Boot();
  EXPECT_TRUE(GameManager::initialize);
  // Without update mode the package doubles as the data directory, which is why neither the
  // separate tree nor the stored version may appear.
  EXPECT_EQ(Util::DataPath(), package().string());
  EXPECT_FALSE(fs::exists(data() / "StreamingAssets"));
  EXPECT_FALSE(engine::SecureStore::HasKey("LocalVersion"));
}

TEST_F(StartupTest, AndroidCopiesTheListedBundlesOut) {
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  // Mixes CRLF, LF and blank lines on purpose: the names must come out as lua, lua_game and
  // missing, without a trailing carriage return, and the blank lines must not add to the logged
  // count. No bundle is written for the last name.
  zvtest::WriteFile(package() / "init.txt", "lua\r\n\r\nlua_game\n\nmissing\n");
  zvtest::WriteFile(package() / "lua.assetbundle", "LUA BUNDLE");
  zvtest::WriteFile(package() / "lua_game.assetbundle", "GAME BUNDLE");
  zvtest::WriteFile(data() / "StreamingAssets/stale", "from an older package");
  zvtest::LogCapture log;
  // The checks below do not wait for anything, so the whole copy has to finish within these twenty
  // frames.
  Boot(20);
  const fs::path tree = data() / "StreamingAssets";
  EXPECT_EQ(zvtest::ReadFile(tree / "lua"), "LUA BUNDLE");
  EXPECT_EQ(zvtest::ReadFile(tree / "lua_game"), "GAME BUNDLE");
  // This overload of file_size throws when the file does not exist, so the line checks that the
  // copy was created as well as that it is empty.
  EXPECT_EQ(fs::file_size(tree / "missing"), 0u);  // unreadable source: an empty copy, logged
  EXPECT_TRUE(log.Contains("writePath = " + (tree / "missing").string() + "; 拷贝文件失败，大小为0"));
  EXPECT_FALSE(fs::exists(tree / "stale"));          // the data directory is refilled from scratch
  EXPECT_TRUE(log.Contains("拷贝: 6 lua ab 结束"));  // three listed lines + 3
  EXPECT_EQ(zvtest::ReadFile(tree / "version_num.txt"), "7\n");
  EXPECT_TRUE(GameManager::initialize);
}

TEST_F(StartupTest, DesktopPlayerNeverEmptiesAPackageItUsesAsDataDirectory) {
  // On the desktop player the data directory is the package path with "StreamingAssets"
  // replaced; a package path without it maps onto the package itself.
  engine::Application::SetPlatform(engine::RuntimePlatform::WindowsPlayer);
  config["ChannelCode"] = "VODO000001";
  zvtest::LogCapture log;
  Boot();
  // Both files were in the package before the boot, so emptying the directory would have removed
  // them.
  EXPECT_TRUE(fs::exists(package() / "config.txt"));
  EXPECT_TRUE(fs::exists(package() / "templates/AppMain.json"));
  EXPECT_TRUE(log.Contains("is the package itself; it is not emptied"));
}

TEST_F(StartupTest, UnreadableConfigShowsErrorOneAndGoesOnWithDefaults) {
  // The scene is loaded by hand because Boot would overwrite this broken file with the valid
  // config.
  zvtest::WriteFile(package() / "config.txt", "{ not json");
  ASSERT_TRUE(engine::SceneManager::LoadScene("AppMain"));
  StepFrames(10);
  // Later dialogs may follow: the defaults point the remote checks at an address with no server.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].text, "Error(1): Load Config Fail!");
  ASSERT_EQ(shown[0].buttons.size(), 1u);
  EXPECT_FALSE(AppMain::ConfigError().empty());
  // Defaults: update mode and update check are on, so start-up goes on to the remote checks.
  EXPECT_TRUE(AppConst::UpdateCheck);
  EXPECT_NE(engine::SceneObject::Find("GameManager"), nullptr);

  // The callback is taken from the recorded copy, since a later dialog may have replaced the first
  // one by now.
  shown[0].buttons[0].callback();  // the only button quits
  EXPECT_TRUE(engine::Player::Instance().QuitRequested());
}

TEST_F(StartupTest, MissingConfigFileIsTheSameFailure) {
  // SetUp fills `config` only in memory, so without Boot the package has no config.txt at all.
  ASSERT_TRUE(engine::SceneManager::LoadScene("AppMain"));
  StepFrames(5);
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs[0], "Error(1): Load Config Fail!");
}

TEST_F(StartupTest, MissingTemplateOffersRetryThatCreatesOnlyWhatIsMissing) {
  fs::remove(package() / "templates/EventSystem.json");
  Boot(3);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0], "Error(2): Loading failed, Please try again.");
  engine::SceneObject* gameManager = engine::SceneObject::Find("GameManager");
  ASSERT_NE(gameManager, nullptr);  // created before the failing one

  // Retrying while the template is still missing shows the dialog again.
  EXPECT_TRUE(Abonormal::Press("confirm"));
  // No frame is stepped between the press and this check, so the retry has to run inside Press
  // itself. The count goes from 1 to 2 because the second attempt fails as well.
  EXPECT_EQ(dialogs.size(), 2u);

  zvtest::WriteFile(package() / "templates/EventSystem.json", R"({"name": "EventSystem"})");
  EXPECT_TRUE(Abonormal::Press("confirm"));
  // Still 2: a retry that succeeds opens no further dialog.
  EXPECT_EQ(dialogs.size(), 2u);
  EXPECT_NE(engine::SceneObject::Find("EventSystem"), nullptr);
  // The same pointer as before the retries shows that the existing object was kept and not created
  // a second time.
  EXPECT_EQ(engine::SceneObject::Find("GameManager"), gameManager);
}

TEST_F(StartupTest, ASecondAppMainRemovesItselfAndChangesNothing) {
  Boot();
  engine::SceneObject* first = engine::SceneObject::Find("AppMain");
  AppMain* live = AppMain::Instance();
  engine::SceneObject* second = engine::SceneObject::Create("AppMain2");
  // The raw pointer must not be used once the object is destroyed; the Ref can still be asked and
  // turns false when its target is gone.
  engine::Ref<engine::SceneObject> secondRef(second);
  second->AddComponent<AppMain>();
  StepFrames(1);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(AppMain::Instance(), live);
  EXPECT_EQ(engine::SceneObject::Find("AppMain"), first);
  // The log is shared, so tearing down the duplicate must not close it for the instance that
  // stays.
  EXPECT_TRUE(LOG::IsLogOpen);
}

TEST_F(StartupTest, GmModeShowsTheReporter) {
  config["GM"] = "true";
  Boot(3);
  engine::SceneObject* root = engine::SceneObject::Find("AppMain");
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->transform().Find("Reporter")->sceneObject()->activeSelf());
}

TEST_F(StartupTest, StoredUpdateUrlIndexIsRead) {
  // Has to be stored before Boot, which is when the value is read into AppConst.
  engine::StoredSettings::SetInt("ZvUpdataUrlIndex", 3);
  Boot(3);
  EXPECT_EQ(AppConst::ZvUpdataUrlIndex, 3);
}

TEST_F(StartupTest, ManagersSurviveASceneChange) {
  Boot();
  zvtest::WriteFile(package() / "templates/Lobby.json", R"({"name": "Lobby"})");
  ASSERT_TRUE(engine::SceneManager::LoadScene("Lobby"));
  StepFrames(1);
  EXPECT_NE(engine::SceneObject::Find("GameManager"), nullptr);
  EXPECT_NE(engine::SceneObject::Find("AppMain"), nullptr);
  EXPECT_NE(engine::SceneObject::Find("Lobby"), nullptr);
  // Besides the scene objects, the facade's lookup by name must still find the manager after the
  // change.
  EXPECT_NE(AppFacade::Instance().GetManager<GameManager>(ManagerName::Game), nullptr);
}

TEST_F(StartupTest, DestroyingTheHostLogsAndShutdownClosesTheLog) {
  Boot();
  zvtest::LogCapture log;
  // Destruction completes within this call, so the log line can be checked without stepping a
  // frame. The shutdown below then has to cope with a GameManager that is already gone.
  engine::Object::DestroyImmediate(engine::SceneObject::Find("GameManager"));
  EXPECT_TRUE(log.Contains("~GameManager was destroyed"));
  engine::Player::Instance().Shutdown();
  EXPECT_FALSE(LOG::IsLogOpen);
}

TEST(DeviceInfoTest, ModelTextSelectsTheMaker) {
  struct Case {
    const char* model;
    DEVICE_NAME name;
  };
  const Case cases[] = {
      {"", DEVICE_NAME::OTHERS},
      {"Xiaomi 9", DEVICE_NAME::OTHERS},  // shorter than 10 characters
      {"Xiaomi Redmi Note 8", DEVICE_NAME::XIAOMI},
      {"xiaomi redmi note 8", DEVICE_NAME::OTHERS},  // the match is case-sensitive
      {"Samsung Galaxy S21", DEVICE_NAME::OTHERS},
  };
  // The result is static and the cases run in order, so the lower-case model right after the
  // XIAOMI match also proves that an old match is cleared. The type is ANDROID in each case, even
  // for an empty model.
  for (const auto& c : cases) {
    Main::RecordDeviceInfo(c.model);
    EXPECT_EQ(Util::m_DeviceName, c.name) << c.model;
    EXPECT_EQ(Util::m_DeviceType, DEVICE_TYPE::ANDROID);
  }
}

}  // namespace
