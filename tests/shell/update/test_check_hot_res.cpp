// The start-up resource update against the local CDN and telemetry service: the stage marks and
// dots in their order, the retry dialog that checks again from the version number, the
// mobile-data question, and the downloader's scene object ending with each attempt.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cdn_task_fixture.h"
#include "core/app_const.h"
#include "dialogs/abonormal.h"
#include "dialogs/dialog_answer.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/runtime/application.h"
#include "engine/runtime/player.h"
#include "engine/scene/scene_lookup.h"
#include "engine/web/http_client.h"
#include "formats/version_manifest.h"
#include "local_server.h"
#include "platform/web_post.h"
#include "serve_config.h"
#include "update/check_game_version.h"
#include "update/update_manager.h"
#include "update/update_progress.h"

using namespace ZvFramework;
using nlohmann::json;
using Version::CheckGameVersion;
namespace fs = std::filesystem;

namespace {

// The mark logged when a check starts from the version number. Counting it tells how many times
// the check ran: two with a retry, one when the player quits.
constexpr const char* kVersionStage = "访问UpdateUrl结束，hotres模块判断开始，下载";
constexpr const char* kDownloadFailed = "Mạng không ổn định. Lỗi tải tập tin này. Xin hãy thử lại?";

// Publishes a small update on the local CDN, runs the real update routine against it, and lets
// tests answer its dialogs by button name. Results are read from four places: the completions, the
// open dialog, the log, and the dots the telemetry service stored.
class CheckHotResTest : public zvtest::CdnTaskTest {
 protected:
  // The base goes first because the lines below need its server and folders. The address and the
  // published files must be in place before a test calls Start.
  void SetUp() override {
    CdnTaskTest::SetUp();
    engine::SceneObject::Create("Dispatcher")->AddComponent<engine::MainThreadDispatcher>();
    WebPost::Instance().MainThreadId = std::this_thread::get_id();
    AppConst::isGameDotEnable = true;
    AppConst::WebIp = server->BaseUrl();  // the loading dots go to the local telemetry service
    UpdateManager::Instance().hotresUpdateUrl = server->BaseUrl() + "/cdn";
    Publish();
  }
  void TearDown() override {
    CdnTaskTest::TearDown();
    WebPost::ResetForTests();
  }

  // Version 2 on the CDN: two archives back to back in the data file; version 1 locally, with
  // an empty manifest.
  void Publish() {
    // An entry's positions are byte offsets into the joined data file, so they depend on the order
    // in which archives are appended.
    std::vector<ManifestEntry> entries;
    std::string data;
    for (const std::string name : {"demo_news", "demo_texts"}) {
      const fs::path zip = m_root / "scratch" / (name + ".zip");
      zvtest::MakeZip(zip, {{name + ".txt", "the new " + name}});
      const std::string bytes = zvtest::ReadFile(zip);
      ManifestEntry entry;
      entry.fileName = name + ".zip";
      entry.md5 = zvtest::Md5Of(bytes);
      entry.size = static_cast<int64_t>(bytes.size());
      entry.check = "v2";
      // Taken before this archive is appended, so it is the offset of its first byte. The end is
      // inclusive: archives of 100 and 50 bytes would get 0 to 99 and 100 to 149.
      entry.startPos = static_cast<uint32_t>(data.size());
      entry.endPos = static_cast<uint32_t>(data.size() + bytes.size() - 1);
      entries.push_back(entry);
      data += bytes;
    }
    const auto manifest = VersionManifest::Write(entries);
    zvtest::WriteFile(cdn / "version.txt", std::string(manifest.begin(), manifest.end()));
    zvtest::WriteFile(cdn / "res_bundle_data.dat", data);
    // The expected mark holds the total size of both archives, so it can be built only after the
    // loop.
    files = "下载zip开始，下载数量 = 2, size = " + std::to_string(data.size());
    // The remote number 2 against the local 1 is what makes an update due.
    zvtest::WriteFile(cdn / "version_num.txt", "2");
    zvtest::WriteFile(dataDir / "version_num.txt", "1");
    // With no entries in the local manifest, both archives count as new, which gives the download
    // count of 2 in the expected mark.
    const auto empty = VersionManifest::Write({});
    zvtest::WriteFile(dataDir / "version.txt", std::string(empty.begin(), empty.end()));
  }
  // The argument is spliced into the config as raw JSON, so it must be a complete array, brackets
  // included.
  void SetFaults(const std::string& faultsJson) {
    server->SetConfig(zvserve::ServeConfig::FromJson(R"({"cdn": {"faults": )" + faultsJson + "}}"));
  }

  // Starts the update on the host component, as CheckHotRes does on AppMain.
  void Start() {
    check = CheckGameVersion::Create();
    // The handler is attached before the routine starts, so a completion in its very first step
    // would still be recorded.
    check->OnComplete.Add([this](bool isHotres, bool isSucces) { completions.emplace_back(isHotres, isSucces); });
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(host->StartRoutine(check->HotResUpdate()));
  }
  bool DialogOpen() const { return Abonormal::Current().open; }
  // Ends on whichever comes first: a dialog, a completion or a quit request. A true result doesn't
  // tell which, so callers check that next. Waiting for all three keeps an unexpected outcome from
  // holding up the test.
  bool WaitForDialogOrEnd() {
    return PumpUntil(
        [&] { return DialogOpen() || !completions.empty() || engine::Player::Instance().QuitRequested(); });
  }
  // Inactive objects are searched too, so a downloader that was merely switched off still counts
  // as left behind.
  static bool DownloaderLeft() { return engine::SceneLookup::FindIncludingInactive("HotResDownloader") != nullptr; }

  // Counts log texts that contain the fragment; a text holding it twice counts once.
  int Count(const std::string& fragment) const {
    const auto texts = Log().Texts();
    return static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                          [&](const std::string& t) { return t.find(fragment) != std::string::npos; }));
  }
  // The loading dots in the order they were made (by their sequence number), as "step:msg".
  std::vector<std::string> Dots() {
    // Dots travel as HTTP requests, so the file is read after the last active one has ended;
    // otherwise late dots could be missing.
    PumpUntil([] { return engine::HttpClient::ActiveCount() == 0; });
    std::vector<std::pair<int64_t, std::string>> made;
    std::ifstream in(m_root / "state/telemetry.jsonl");
    for (std::string line; std::getline(in, line);) {
      // With exceptions off, a malformed line gives a discarded value, which is not an object and
      // is skipped below.
      const json report = json::parse(line, nullptr, false);
      if (!report.is_object() || report.value("path", "") != "/log/store") continue;
      // The field holds JSON as a string, hence a second parse. This one throws on bad text, which
      // fails the test.
      const json param = json::parse(report["fields"]["param"].get<std::string>());
      // For a stage mark like "===> 5: abc, 上一阶段耗时 3" the first ": " is at 6, so the cut starts at
      // 8 and takes 3 characters, "abc". Without the time part, find gives npos and the cut runs
      // to the end of the text.
      std::string msg = param.value("msg", "");
      // A stage mark carries its times; the stage's name is what counts.
      if (const auto at = msg.find(": "); msg.rfind("===> ", 0) == 0 && at != std::string::npos)
        msg = msg.substr(at + 2, msg.find(", 上一阶段耗时") - at - 2);
      // The number comes first in the pair so that sorting goes by it. A dot without a number gets
      // -1 and sorts to the front.
      made.emplace_back(param.value("count", int64_t{-1}), std::to_string(param.value("step", -1)) + ":" + msg);
    }
    // Requests may reach the service in another order than they were made, so the file's line
    // order is not relied on.
    std::sort(made.begin(), made.end());
    std::vector<std::string> dots;
    for (auto& [count, text] : made) dots.push_back(std::move(text));
    return dots;
  }
  static std::string Step(int32_t step, const std::string& msg) { return std::to_string(step) + ":" + msg; }
  static std::string Dot(const std::string& msg) { return Step(WebPost::TYPE_LOADING_COMMON_DOT, msg); }

  std::string files;  // the stage mark of the download
  std::shared_ptr<CheckGameVersion> check;
  // One (isHotres, isSucces) pair for each time OnComplete fires; empty means the update has not
  // reported an end.
  std::vector<std::pair<bool, bool>> completions;
};

TEST_F(CheckHotResTest, AFailedDownloadOffersARetryThatChecksAgainFromTheVersionNumber) {
  // Every one of the nine tries of the first attempt fails; the retry finds the file.
  SetFaults(R"([{"path": "*.dat", "mode": "status", "status": 404, "times": 9}])");
  Start();
  ASSERT_TRUE(WaitForDialogOrEnd());
  ASSERT_TRUE(DialogOpen());
  EXPECT_EQ(Abonormal::Current().text, kDownloadFailed);
  EXPECT_EQ(UpdateProgress::phase(), UpdatePhase::Failed);
  EXPECT_TRUE(completions.empty());
  // One frame is stepped before looking, so that an object whose destruction is due at the end of
  // a frame is gone.
  engine::Player::Instance().StepFrame(1.0 / 30);
  EXPECT_FALSE(DownloaderLeft()) << "the failed attempt left its scene object";

  ASSERT_TRUE(Abonormal::Press("confirm"));
  ASSERT_TRUE(WaitForDialogOrEnd());
  EXPECT_FALSE(DialogOpen());
  // A single pair: the failed first attempt did not fire OnComplete, and the retry reported
  // success.
  EXPECT_EQ(completions, (std::vector<std::pair<bool, bool>>{{true, true}}));
  EXPECT_EQ(UpdateProgress::phase(), UpdatePhase::Done);
  engine::Player::Instance().StepFrame(1.0 / 30);
  EXPECT_FALSE(DownloaderLeft()) << "the retried attempt left its scene object";
  EXPECT_EQ(zvtest::ReadFile(dataDir / "demo_news.txt"), "the new demo_news");
  EXPECT_EQ(zvtest::ReadFile(dataDir / "demo_texts.txt"), "the new demo_texts");
  EXPECT_EQ(Count(kVersionStage), 2);
  EXPECT_EQ(dialogs.size(), 1u);

  const std::string answer = "req.State = Finished; resp.StatusCode = 200";
  // The first attempt stops at the download mark, so the md5 and unzip marks appear once, after
  // the second download mark. The failure report repeats the download mark as the stage that
  // failed.
  const std::vector<std::string> expected = {
      Dot(kVersionStage), Dot("下载version_num.txt返回, " + answer), Dot("生成3列表开始。必须要下，非必须下载，解压。"),
      Dot("生成3列表结束"), Dot(files),
      // The retry is reported once its check has started.
      Dot(kVersionStage), Step(WebPost::TYPE_HOT_UPDATE_FAILED, "2 fail download: " + files),
      Dot("下载version_num.txt返回, " + answer), Dot("生成3列表开始。必须要下，非必须下载，解压。"),
      Dot("生成3列表结束"), Dot(files), Dot("验证md5(zip)开始"), Dot("解压zip开始"),
      Step(WebPost::TYPE_HOT_UPDATE_SUCCESS, "")};
  EXPECT_EQ(Dots(), expected);
}

TEST_F(CheckHotResTest, QuittingFromTheRetryDialogReportsItAndEndsTheAttempt) {
  // No "times" is given here, unlike in the retry test, since this test doesn't need the file to
  // become available.
  SetFaults(R"([{"path": "*.dat", "mode": "status", "status": 404}])");
  Start();
  ASSERT_TRUE(WaitForDialogOrEnd());
  ASSERT_TRUE(Abonormal::Press("cancel"));
  ASSERT_TRUE(PumpUntil([] { return engine::Player::Instance().QuitRequested(); }));
  EXPECT_TRUE(completions.empty());
  EXPECT_FALSE(DownloaderLeft());
  const auto dots = Dots();
  ASSERT_FALSE(dots.empty());
  EXPECT_EQ(dots.back(), Dot("下载zip失败用户选择退出"));
  EXPECT_EQ(Count(kVersionStage), 1);
}

TEST_F(CheckHotResTest, OnMobileDataTheDownloadWaitsForThePlayersYes) {
  engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  Start();
  ASSERT_TRUE(WaitForDialogOrEnd());
  ASSERT_TRUE(DialogOpen());
  // Three frames give a downloader that ignored the open question time to show up.
  StepFrames(3);
  EXPECT_FALSE(DownloaderLeft()) << "the download started before the answer";
  ASSERT_TRUE(Abonormal::Press("confirm"));
  ASSERT_TRUE(PumpUntil([&] { return !completions.empty(); }));
  EXPECT_EQ(completions, (std::vector<std::pair<bool, bool>>{{true, true}}));
  const auto dots = Dots();
  const auto asked = std::find(dots.begin(), dots.end(), Dot("用户是蜂窝移动数据"));
  // Stops the test before the iterator is read when the question's dot was not made.
  ASSERT_NE(asked, dots.end());
  EXPECT_EQ(*std::next(asked), Dot(files)) << "the download follows the answer";
}

TEST_F(CheckHotResTest, OnMobileDataANoQuitsWithoutDownloading) {
  engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  Start();
  ASSERT_TRUE(WaitForDialogOrEnd());
  ASSERT_TRUE(Abonormal::Press("cancel"));
  ASSERT_TRUE(PumpUntil([] { return engine::Player::Instance().QuitRequested(); }));
  EXPECT_TRUE(completions.empty());
  EXPECT_FALSE(DownloaderLeft());
  EXPECT_EQ(Dots().back(), Dot("用户是蜂窝移动数据, 选择退出"));
  // The dots show that the quit was reported; this count shows that the download stage was not
  // entered.
  EXPECT_EQ(Count("下载zip开始"), 0);
}

TEST_F(CheckHotResTest, AMissingVersionNumberEndsTheUpdateWithoutADialog) {
  fs::remove(cdn / "version_num.txt");
  Start();
  ASSERT_TRUE(WaitForDialogOrEnd());
  // Neither flag is set, yet OnComplete does fire, so whoever waits for the update is told that it
  // ended.
  EXPECT_EQ(completions, (std::vector<std::pair<bool, bool>>{{false, false}}));
  EXPECT_TRUE(dialogs.empty());
  const auto dots = Dots();
  // The request itself finished; it is the 404 status that makes the check stop before the list
  // building.
  EXPECT_EQ(dots, (std::vector<std::string>{Dot(kVersionStage),
                                            Dot("下载version_num.txt返回, req.State = Finished; resp.StatusCode = 404"),
                                            Dot("version_num.txt下载失败")}));
}

class DialogAnswerTest : public zvtest::ShellTest {};

TEST_F(DialogAnswerTest, TheDialogsButtonsRecordTheFirstAnswer) {
  // Both buttons are tried in turn. The second round opens a new dialog through the same Abonormal
  // state, which the first round must have closed.
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    auto answer = DialogAnswer::Show("Retry?");
    const DialogState& dialog = Abonormal::Current();
    ASSERT_TRUE(dialog.open);
    EXPECT_EQ(dialog.text, "Retry?");
    ASSERT_EQ(dialog.buttons.size(), 2u) << "confirm and cancel, as Abonormal::Show with both actions";
    EXPECT_FALSE(answer->IsDone());
    ASSERT_TRUE(Abonormal::Press(confirm ? "confirm" : "cancel"));
    EXPECT_FALSE(Abonormal::Current().open);
    EXPECT_TRUE(answer->IsDone());
    EXPECT_EQ(answer->Result(), confirm);
    // A late, opposite answer must not change the result: after "confirm" it stays true, after
    // "cancel" it stays false.
    answer->Answer(!confirm);
    EXPECT_EQ(answer->Result(), confirm);
  }
}

}  // namespace
