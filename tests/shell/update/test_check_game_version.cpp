// The version check against the local update service: what it sends, the enciphered addresses
// it deciphers, its invalid-reply and network-failure dialogs with the endpoint rotation, and
// the decision between a package update and the resource update.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "dialogs/abonormal.h"
#include "engine/runtime/application.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/player.h"
#include "engine/storage/stored_settings.h"
#include "shell/local_server_fixture.h"
#include "update/check_game_version.h"
#include "update/update_manager.h"

using namespace ZvFramework;
using nlohmann::json;
using Version::CheckGameVersion;

namespace {

// Drives CheckGameVersion against a local server whose JSON configuration sets the reply, so each
// test scripts a reply, runs a check and then inspects what came of it. A check settles in one of
// two ways: a dialog is added to the fixture's list, or a log line starting with "StartHotRes "
// appears. Dialog answers are given through Abonormal::Press, and the effects are read from the
// log, the stored settings, AppConst and the recorded platform calls. The log and the dialog list
// grow through a whole test, so tests that run several checks work with baselines or clear the
// list between them.
class CheckGameVersionTest : public zvtest::LocalServerTest {
 protected:
  void SetUp() override {
    LocalServerTest::SetUp();
    UpdateManager::Instance().hotresUpdateUrl.clear();
    capture = std::make_unique<zvtest::LogCapture>();  // after the engine reset, which drops handlers
  }

  // An update section that answers the client's own version with `extra` keys added.
  std::string Update(const std::string& extra = "") const {
    // The reply repeats the client's own version, so the check finds no newer package and goes on
    // to the resource update. `extra` is pasted in as raw JSON members without a leading comma.
    return R"({"update": {"version": ")" + AppConst::Version + "\"" + (extra.empty() ? "" : ", " + extra) + "}}";
  }

  // Starts a check and steps frames until it shows a dialog or reaches the resource update.
  void Run() {
    check = CheckGameVersion::Create();
    check->Start();
    Settle();
  }
  void Settle() {
    // The dialog baseline is read here, so a dialog counts only if it appears after this call. The
    // resource-update baseline is the count kept from the previous settle, so a start logged
    // between the two calls, for instance by a button press, still ends the wait.
    const std::size_t shown = dialogs.size();
    const int reached = hotRes;
    ASSERT_TRUE(PumpUntil([&] { return dialogs.size() > shown || HotResCount() > reached; }));
    hotRes = HotResCount();
  }
  int HotResCount() const {
    int n = 0;
    // rfind with position 0 can match only at the start of the text, making this a prefix test;
    // its bool result adds 0 or 1.
    for (const auto& t : Log().Texts()) n += t.rfind("StartHotRes ", 0) == 0;
    return n;
  }

  std::unique_ptr<zvtest::LogCapture> capture;
  const zvtest::LogCapture& Log() const { return *capture; }
  std::shared_ptr<CheckGameVersion> check;
  // Number of resource-update starts already accounted for. A test that triggers one outside
  // Settle has to refresh it before the next Run.
  int hotRes = 0;
};

TEST_F(CheckGameVersionTest, TheCurrentVersionGoesToTheResourceUpdateWithTheDecipheredAddress) {
  AppConst::Channel = "ZV001";
  AppConst::ZvGooglePlayReviewVersion = 10;
  AppConst::ZvGPRM = false;
  StartServer(Update(R"("urls": ["http://cdn-a.test/res", "http://cdn-b.test/res"], "apkurl": "http://pkg.test/g.apk",
      "force_update": "0", "clientIp": "10.1.2.3", "down_type": "2", "down_merge": 0, "store_type": "3",
      "enable_install_apk": "1", "gg_review_version": "5")"));
  Run();
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(UpdateManager::Instance().hotresUpdateUrl, "http://cdn-a.test/res");
  EXPECT_TRUE(Log().Contains("StartHotRes http://cdn-a.test/res"));
  EXPECT_TRUE(Log().Contains("apk下载地址：http://pkg.test/g.apk"));
  // The stored index is that of the address just used, while the one in memory has already moved
  // on: 0 was used and saved, 1 is next.
  EXPECT_EQ(engine::StoredSettings::GetInt("ZvUpdataUrlIndex", -1), 0);
  EXPECT_EQ(AppConst::ZvUpdataUrlIndex, 1);
  // The switches of the entry.
  EXPECT_EQ(AppConst::clientIp, "10.1.2.3");
  EXPECT_EQ(AppConst::UseDownloadType, DownloadType::NexoDownload);
  EXPECT_EQ(AppConst::downloadMergeFile, 0);
  EXPECT_EQ(AppConst::ZvStoreType, 3);
  EXPECT_TRUE(AppConst::EnableInstallApk);
  // Set to false before the check, so a true value here comes from the check itself, with 10 on
  // the client side and "5" in the reply.
  EXPECT_TRUE(AppConst::ZvGPRM);
  // The resource update is not there yet: the check must not pretend it succeeded.
  int completions = 0;
  check->OnComplete.Add([&](bool, bool) { ++completions; });
  StepFrames(5);
  EXPECT_EQ(completions, 0);

  const json requests = Requests("update");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "GET");
  // The whole field object is compared, so an additional or missing query field fails as well as a
  // wrong value.
  EXPECT_EQ(requests[0]["fields"], json({{"appv", AppConst::Version},
                                         {"v", AppConst::BundleType()},
                                         {"langCode", "en"},
                                         {"cmd", "version"},
                                         {"param", "ZV001"},
                                         {"type", "Linux"},
                                         {"version", AppConst::AppVersion()}}));
  // Once set, the update channel replaces Channel as `param`. Index 1 below is the second request
  // this test has sent.
  AppConst::UpdateChannel = "UPCH";
  Run();
  EXPECT_EQ(Requests("update")[1]["fields"]["param"], "UPCH");
}

TEST_F(CheckGameVersionTest, TheBaseAddressFollowsTheStoredIndexAndMovesOnEachCheck) {
  StartServer(Update(R"("urls": ["http://a.test", "http://b.test", "http://c.test"])"));
  AppConst::ZvUpdataUrlIndex = 4;  // loaded from the stored settings at start-up
  Run();
  // The index wraps around the list: 4 % 3 = 1, the second address, and the wrapped value 1 is
  // what gets stored.
  EXPECT_EQ(UpdateManager::Instance().hotresUpdateUrl, "http://b.test");
  EXPECT_EQ(engine::StoredSettings::GetInt("ZvUpdataUrlIndex", -1), 1);
  Run();
  EXPECT_EQ(UpdateManager::Instance().hotresUpdateUrl, "http://c.test");
  EXPECT_EQ(engine::StoredSettings::GetInt("ZvUpdataUrlIndex", -1), 2);
  AppConst::ZvUpdataUrlIndex = -1;  // a damaged stored value still picks an address of the list
  Run();
  // -1 has to land on index 2, the last of the three. A plain C++ remainder would not do, since -1
  // % 3 is -1.
  EXPECT_EQ(UpdateManager::Instance().hotresUpdateUrl, "http://c.test");
}

TEST_F(CheckGameVersionTest, InvalidRepliesOfferARetryOfTheSameEndpointOrQuitting) {
  const char* cases[] = {
      R"({"fault": "not-json"})",
      R"({"fault": "missing-keys"})",
      R"({"fault": "missing-keys", "missing": ["error_code"]})",
      R"({"fault": "missing-keys", "missing": ["entry.version"]})",
      R"({"fault": "missing-keys", "missing": ["urls"]})",
      R"({"fault": "missing-keys", "missing": ["apkurl"]})",
      R"({"error_code": 7})",
      R"({"fault": "bad-integer"})",
      R"({"fault": "bad-integer", "bad_key": "store_type"})",
      R"({"fault": "empty-urls"})",
  };
  StartServer();
  for (const char* update : cases) {
    SCOPED_TRACE(update);
    json section = json::parse(update);
    // With the client's own version in the section, a sound reply would go straight to the
    // resource update, so the dialog can only come from the fault under test.
    section["version"] = AppConst::Version;
    SetConfig(json{{"update", section}}.dump());
    dialogs.clear();
    Run();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "Error(1001): Data format invalid");
    // SetUp cleared the address and no case may fill it: a rejected reply must leave nothing
    // behind for the resource update to use.
    EXPECT_TRUE(UpdateManager::Instance().hotresUpdateUrl.empty());
  }
  EXPECT_TRUE(Log().Contains("json parse error "));
  EXPECT_TRUE(Log().Contains("RequestUpdateUrl code 7"));

  // Retry asks the same endpoint again; now the server answers well.
  const std::string endpoint = AppConst::UpdateUrl;
  SetConfig(Update());
  // This answers the dialog left open by the last faulty case. The good reply is configured first
  // because the retry sends its request from that same check, without a new Run.
  ASSERT_TRUE(Abonormal::Press("confirm"));
  Settle();
  EXPECT_EQ(AppConst::UpdateUrl, endpoint);
  EXPECT_FALSE(UpdateManager::Instance().hotresUpdateUrl.empty());

  SetConfig(R"({"update": {"fault": "not-json"}})");
  Run();
  ASSERT_TRUE(Abonormal::Press("cancel"));
  EXPECT_TRUE(engine::Player::Instance().QuitRequested());
}

TEST_F(CheckGameVersionTest, NetworkFailuresMoveToTheNextEndpointBeforeTheAnswer) {
  StartServer();
  // A port nobody listens on: a server that was started and stopped again.
  zvserve::ServerOptions deadOptions;
  deadOptions.telemetryLog = m_root / "dead/telemetry.jsonl";
  zvserve::LocalServer dead(deadOptions);
  // The port is read while the server is up and the server is stopped afterwards, which yields a
  // port number that was just in use and now has no listener.
  dead.Start();
  const int deadPort = dead.Port();
  dead.Stop();

  // The dead endpoint is entry 0 and the live one entry 1, so one rotation is enough to reach a
  // working server.
  AppConst::WebIps = {{"127.0.0.1", std::to_string(deadPort)}, {"127.0.0.1", std::to_string(m_server->Port())}};
  engine::StoredSettings::SetInt("cur_web_ip_index", 0);
  // The stored index must be written before InitWebIp, and the address built after it; the
  // assertion below confirms that the check really starts from the dead endpoint.
  AppConst::InitWebIp();
  AppConst::InitUpdateUrl();
  ASSERT_EQ(AppConst::UpdateUrl, "http://127.0.0.1:" + std::to_string(deadPort) + "/UpdateUrl");
  SetConfig(Update());

  Run();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "Error(1002): Network connection failed");
  EXPECT_EQ(AppConst::UpdateUrl, Url("/UpdateUrl")) << "rotated before the player answers";
  EXPECT_EQ(engine::StoredSettings::GetInt("cur_web_ip_index", -1), 1);
  EXPECT_TRUE(Log().Contains("连接服务器失败，请检查网络 http://127.0.0.1:" + std::to_string(deadPort) + "/UpdateUrl"));
  EXPECT_TRUE(Log().Contains("req.State = Error"));
  EXPECT_TRUE(Log().Contains("version request failed: http://127.0.0.1:" + std::to_string(deadPort) +
                             "/UpdateUrl answered nothing (Error)"));

  ASSERT_TRUE(Abonormal::Press("confirm"));
  // The retry goes to the endpoint chosen by the rotation, so it succeeds without any change to
  // the server's configuration.
  Settle();
  EXPECT_TRUE(Log().Contains("StartHotRes http://127.0.0.1:" + std::to_string(m_server->Port()) + "/cdn"));

  // A status other than 200 or 304 is a network failure too, and rotates back to the first entry.
  SetConfig(R"({"update": {"status": 500}})");
  Run();
  EXPECT_EQ(dialogs.back().text, "Error(1002): Network connection failed");
  EXPECT_TRUE(Log().Contains("version request failed: " + Url("/UpdateUrl") + " answered HTTP 500"));
  // With two entries the rotation wraps: the check ran on entry 1 and the next one is entry 0, the
  // dead port again.
  EXPECT_EQ(AppConst::UpdateUrl, "http://127.0.0.1:" + std::to_string(deadPort) + "/UpdateUrl");
  ASSERT_TRUE(Abonormal::Press("cancel"));
  EXPECT_TRUE(engine::Player::Instance().QuitRequested());
}

TEST_F(CheckGameVersionTest, ANewerPackageIsOfferedAndForceUpdateDecidesWhatCancelDoes) {
  struct Case {
    const char* forceUpdate;  // nullptr: key absent
    const char* cancelCaption;
    bool cancelContinues;
  };
  // The continuing case comes first because QuitRequested() must still read false there, and the
  // loop has no step of its own to clear a request left by a quitting case. An absent or
  // non-numeric value behaves like "0".
  const Case cases[] = {{"1", "bỏ qua", true}, {"0", "hủy", false}, {nullptr, "hủy", false}, {"abc", "hủy", false}};
  StartServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forceUpdate ? c.forceUpdate : "(absent)");
    json section = {{"version", "9.9.9"}, {"size", "52428800"}, {"apkurl", "http://pkg.test/new.apk"}};
    if (c.forceUpdate) section["force_update"] = c.forceUpdate;
    SetConfig(json{{"update", section}}.dump());
    dialogs.clear();
    // Cancelling in the "1" case starts a resource update after Settle has stored its count.
    // Without this refresh the next Settle would see 1 > 0 and stop waiting before the dialog is
    // shown.
    hotRes = HotResCount();
    Run();
    ASSERT_EQ(dialogs.size(), 1u);
    const DialogState& d = dialogs[0];
    EXPECT_EQ(d.title, "Cập nhật phiên bản");
    // The size is given in bytes and shown in units of 1024 * 1024: 52428800 / 1048576 = 50.0.
    EXPECT_EQ(d.text, "Tìm phiên bản mới（50.0M），Cập nhật cho phiên bản mới nhất");
    ASSERT_EQ(d.buttons.size(), 2u);
    EXPECT_EQ(d.buttons[0].caption, "cập nhật");
    EXPECT_EQ(d.buttons[1].caption, c.cancelCaption);

    // Confirm opens the store page and keeps the dialog: the user comes back after installing
    // the new package. This player has no store, so the request is recorded and fails.
    const std::size_t asked = engine::PlatformServices::CallsOf(engine::PlatformServices::OpenMarket).size();
    ASSERT_TRUE(Abonormal::Press("confirm"));
    EXPECT_TRUE(Abonormal::Current().open);
    const auto market = engine::PlatformServices::CallsOf(engine::PlatformServices::OpenMarket);
    // Recorded calls add up over the cases, so the press is checked as one more than the count
    // taken just before it.
    ASSERT_EQ(market.size(), asked + 1);
    EXPECT_EQ(market.back().args,
              (std::vector<std::string>{"market://details?id=com.zvgame.zazudaz", "com.android.vending"}));
    EXPECT_TRUE(Log().Contains("JumpMarketShop: no market application 'com.android.vending'"));
    ASSERT_TRUE(Abonormal::Press("cancel"));
    EXPECT_EQ(HotResCount() > hotRes, c.cancelContinues);
    EXPECT_EQ(engine::Player::Instance().QuitRequested(), !c.cancelContinues);
    EXPECT_TRUE(Log().Contains(c.cancelContinues ? "===> 跳过更新，直接startGame" : "===> 退出程序"));
  }
}

TEST_F(CheckGameVersionTest, WebSubChannelsOfferTheLinkAndMobileDataIsMentioned) {
  AppConst::ZvSubChannel = "web";
  engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  // Size and force_update are JSON numbers here, where the previous test sends strings; both forms
  // have to be accepted.
  StartServer(
      R"({"update": {"version": "9.9.9", "size": 1000, "force_update": 1, "apkurl": "http://pkg.test/web.apk"}})");
  Run();
  ASSERT_EQ(dialogs.size(), 1u);
  // 1000 bytes are about 0.001M, yet the text shows 0.1M, so a tiny package is never announced as
  // 0.0M.
  EXPECT_EQ(dialogs[0].text,
            "Tìm phiên bản mới（0.1M），Cập nhật cho phiên bản mới nhất\n\n<size=30>Bạn đang sử dụng giao thông di "
            "động</size>");
  ASSERT_EQ(dialogs[0].buttons.size(), 3u);
  // The link goes to the clipboard and, without in-app install, to the browser; this player
  // has neither, so both calls are recorded.
  ASSERT_TRUE(Abonormal::Press("btn_copylink"));
  EXPECT_TRUE(Abonormal::Current().open);
  ASSERT_TRUE(Abonormal::Press("btn_ok"));
  EXPECT_TRUE(Log().Contains("===> 浏览器下载apk"));
  EXPECT_TRUE(Abonormal::Current().open);
  const auto& calls = engine::PlatformServices::Calls();
  // Exactly two calls also shows that the store page was not opened for this sub-channel.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].operation, "CopyTextToClipboard");
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"http://pkg.test/web.apk"});
  EXPECT_EQ(calls[1].operation, engine::PlatformServices::OpenUrl);
  EXPECT_EQ(calls[1].args, std::vector<std::string>{"http://pkg.test/web.apk"});
  // force_update is 1, so cancelling skips the package and carries on with the resource update, as
  // in the previous test.
  ASSERT_TRUE(Abonormal::Press("btn_cancel"));
  EXPECT_TRUE(Log().Contains("===> 跳过更新，直接StartHotRes"));
  EXPECT_FALSE(Abonormal::Current().open);
  EXPECT_EQ(HotResCount(), 1);
}

TEST_F(CheckGameVersionTest, OtherReasonsToSkipThePackageUpdate) {
  // The version is newer, but test_model "1" alone is enough to go to the resource update without
  // an offer.
  StartServer(R"({"update": {"version": "9.9.9", "test_model": "1"}})");
  Run();
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(HotResCount(), 1);

  SetConfig(R"({"update": {"version": "9.9.9"}})");
  // The platform stays Windows for the rest of the test, and the reply set above serves all three
  // remaining runs; only the channel code changes between them.
  engine::Application::SetPlatform(engine::RuntimePlatform::WindowsPlayer);
  Run();
  EXPECT_TRUE(dialogs.empty()) << "Windows builds outside the VODO channels never update their package";
  EXPECT_EQ(HotResCount(), 2);

  AppConst::ChannelCode = "VODO0001";
  Run();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Cập nhật phiên bản");
  // Closes the open offer before the next check. The recorded list keeps its entry, which is why
  // the following run expects two dialogs.
  Abonormal::Close();

  AppConst::ChannelCode = "GF";
  Run();
  ASSERT_EQ(dialogs.size(), 2u);
  // With this channel code the same reply gives neither an offer nor a resource update, but the
  // invalid-data dialog.
  EXPECT_EQ(dialogs[1].text, "Error(1001): Data format invalid");
}

}  // namespace
