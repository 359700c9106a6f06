// The hot-resource downloader against the local CDN: archives of a merged unit written as their
// own files, the fault modes of the CDN with the attempts they cost, unsafe archive names, the
// progress it reports to its sink, and the attempt that ends its scene object.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download/hot_res_download_attempt.h"
#include "download/hot_res_downloader.h"
#include "engine/scene/scene_lookup.h"
#include "luahost/util.h"
#include "shell/download/download_fixture.h"
#include "update/verify_compress_files_task.h"

using Download::HotResDownloadAttempt;
using Download::HotResDownloader;
using zvtest::RecordingProgressSink;

namespace {

// Drives HotResDownloader through whole runs and checks three outcomes: the files in the zip
// directory, the calls its progress sink recorded, and the log. A test publishes archives and
// starts the server, may set fault rules, then hands over entities, host and directory, starts the
// run by callback or coroutine, and pumps frames until it ends. Settings such as the merge flag
// and the time-outs are put in place before the run starts. The later tests wrap the downloader in
// a HotResDownloadAttempt held by a routine on a separate host component, and use an engine::Ref
// to see when the downloader's scene object is gone.
class HotResDownloaderTest : public zvtest::DownloadTest {};

TEST_F(HotResDownloaderTest, MergedArchivesAreWrittenAsTheirOwnFiles) {
  // The single request expected below relies on merging, so both settings are in place before
  // SetDownloadFiles.
  ZvFramework::AppConst::downloadMergeFile = 1;
  VuRaRu::Downloader::MaxMergeCount = 524288;
  Publish({3000, 5000, 4000});
  StartServer();
  HotResDownloader* hot = HotResDownloader::Get();
  ASSERT_NE(hot, nullptr);
  EXPECT_EQ(hot->sceneObject()->GetName(), "HotResDownloader");
  // Asking with the scene object must find the component already on it, not add a second one.
  EXPECT_EQ(HotResDownloader::Get(*hot->sceneObject()), hot);

  std::string host = Host();
  host.pop_back();  // the slashes are added
  hot->SetDownloadFiles(Entities(), host, zips().string());
  EXPECT_EQ(hot->HotResUrl(), Host());
  EXPECT_EQ(hot->SaveFilePath(), zips().string() + "/");
  auto sink = std::make_shared<RecordingProgressSink>();
  hot->SetProgressSink(sink);
  std::vector<bool> results;
  // Results are collected in a list rather than a flag, so a second completion call before the
  // check would show up as an extra element.
  hot->StartWithCB([&](bool ok) { results.push_back(ok); });
  ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_TRUE(hot->IsSuccess());

  const auto requests = DataRequests();
  ASSERT_EQ(requests.size(), 1u) << "the three archives lie back to back: one request";
  // An HTTP range names its last byte inclusively, so the end of the last archive is used as it
  // stands, without adding one.
  EXPECT_EQ(requests[0]["range"], "bytes=0-" + std::to_string(archives[2].end));
  std::int64_t total = 0;
  for (const auto& archive : archives) {
    EXPECT_EQ(zvtest::ReadBytes(zips() / archive.name), archive.bytes) << archive.name;
    total += static_cast<std::int64_t>(archive.bytes.size());
  }
  EXPECT_EQ(hot->AllSize(), total);
  EXPECT_EQ(hot->CurrentSize(), total);
  EXPECT_EQ(sink->begins, 1);
  EXPECT_EQ(sink->total, total);
  EXPECT_EQ(sink->archives, 3);
  ASSERT_FALSE(sink->bytes.empty());
  // The last count reported must be the full total; otherwise the bar would stop short although
  // the run succeeded.
  EXPECT_EQ(sink->bytes.back(), total);
  EXPECT_EQ(sink->written, 3);
  ASSERT_FALSE(sink->shown.empty());
  EXPECT_FLOAT_EQ(sink->shown.back().percent, 1.0f);
  // The archives total roughly 12000 bytes, far below 1 MiB, so both sides of the text show the
  // 0.1M minimum.
  EXPECT_EQ(sink->shown.back().description, "0.1M/0.1M");
  // The log counts archives, not merged units: 3 here, although one request fetches them all.
  EXPECT_TRUE(log->Contains("需要下载文件数量：3"));
  EXPECT_TRUE(log->Contains("OnComplete True, cost time "));
}

TEST_F(HotResDownloaderTest, CdnFaultsAndTheAttemptsTheyCost) {
  ZvFramework::AppConst::downloadMergeFile = 1;
  // The unit asked for does not start at byte 0, so a whole-file answer is the wrong bytes.
  Publish({3000, 6000});
  StartServer();
  // The number before the colon in a reason is the unit's running failure count, and the unit is
  // given up at nine. A web error adds one, a failed md5 check adds three. So a constant 404 takes
  // nine requests, a body that is always wrong takes three (3, 6, 9), and two 500s followed by a
  // good answer take three.
  struct Case {
    const char* name;
    const char* faults;
    bool ok;
    std::size_t requests;
    const char* reason;  // the start of a line of the unit's failure reasons
  };
  // A rule without "times" hits every request, one with it wears off after that many. The reset
  // and the stall report 206 because the partial-content status had already arrived when the body
  // broke off.
  const std::vector<Case> cases = {
      {"no fault", "[]", true, 1, ""},
      {"404 every time", R"([{"path": "*.dat", "mode": "status", "status": 404}])", false, 9,
       "9: web request httperror error: 404HTTP/1.1 404 Not Found"},
      {"500 twice", R"([{"path": "*.dat", "mode": "status", "status": 500, "times": 2}])", true, 3,
       "2: web request httperror error: 500HTTP/1.1 500"},
      {"range ignored", R"([{"path": "*.dat", "mode": "ignore-range"}])", false, 3, "9: md5 check failed"},
      {"short body once", R"([{"path": "*.dat", "mode": "truncate", "times": 1}])", true, 2, "3: md5 check failed"},
      {"wrong body once", R"([{"path": "*.dat", "mode": "corrupt", "bytes": 10, "offset": 100, "times": 1}])", true, 2,
       "3: md5 check failed"},
      {"wrong body always", R"([{"path": "*.dat", "mode": "corrupt", "bytes": 1}])", false, 3, "6: md5 check failed"},
      {"reset mid-body once", R"([{"path": "*.dat", "mode": "reset", "times": 1}])", true, 2,
       "1: web request error: 206"},
      {"stall once", R"([{"path": "*.dat", "mode": "stall", "bytes": 100, "stall_ms": 4000, "times": 1}])", true, 2,
       "1: web request error: 206"},
  };
  VuRaRu::Download::Request::TIMEOUT = 1;  // the stall runs into the time-out after a second
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A file left by the previous case would otherwise satisfy the content check or break the
    // check that nothing was written.
    std::filesystem::remove_all(zips());
    SetFaults(c.faults);
    // The server's request list keeps growing across the cases, so each case is measured as a
    // difference.
    const std::size_t before = DataRequests().size();
    HotResDownloader* hot = HotResDownloader::Get();
    hot->SetDownloadFiles(Entities({1}), Host(), zips().string());
    const auto routine = hot->StartRoutine(hot->StartWithCor());
    ASSERT_TRUE(routine);
    ASSERT_TRUE(PumpUntil([&] { return !hot->IsRoutineRunning(routine); }, 20.0));
    EXPECT_EQ(hot->IsSuccess(), c.ok);
    EXPECT_EQ(DataRequests().size() - before, c.requests);
    const std::string& reasons = hot->downloader()->Units().at(0)->FailedReason;
    if (*c.reason) {
      // A newline is put before both strings to tie the match to the start of a line, so "9: ..."
      // cannot match inside "19: ...".
      EXPECT_NE(("\n" + reasons).find(std::string("\n") + c.reason), std::string::npos) << reasons;
    } else {
      EXPECT_EQ(reasons, "");
    }
    if (c.ok) {
      EXPECT_EQ(zvtest::ReadBytes(zips() / archives[1].name), archives[1].bytes);
    } else {
      EXPECT_FALSE(std::filesystem::exists(zips() / archives[1].name));
      EXPECT_TRUE(log->Contains("OnFileError " + Host() + "res_bundle_data.dat, res_bundle_data.dat, "));
    }
  }
}

// A CDN that answers and then sends nothing: each attempt ends once no byte came for the stall
// time (long before the request's own time-out), says so, and the unit's nine attempts end it.
TEST_F(HotResDownloaderTest, AStalledRequestFailsAfterTheStallTimeAndSaysSo) {
  ZvFramework::AppConst::downloadMergeFile = 1;
  Publish({3000, 6000});
  StartServer();
  SetFaults(R"([{"path": "*.dat", "mode": "stall", "bytes": 100, "stall_ms": 60000}])");
  // The request time-out and the server's stall are both a minute, so within the 40 seconds
  // allowed below it is the one-second stall limit that ends each attempt. Nine attempts need
  // about nine seconds.
  VuRaRu::Download::Request::TIMEOUT = 60;
  ZvFramework::AppConst::DownloadStallSeconds = 1;  // ShellTest resets it
  HotResDownloader* hot = HotResDownloader::Get();
  hot->SetDownloadFiles(Entities({1}), Host(), zips().string());
  const auto routine = hot->StartRoutine(hot->StartWithCor());
  ASSERT_TRUE(PumpUntil([&] { return !hot->IsRoutineRunning(routine); }, 40.0))
      << DataRequests().size() << " requests; " << hot->downloader()->Units().at(0)->FailedReason;
  EXPECT_FALSE(hot->IsSuccess());
  EXPECT_EQ(DataRequests().size(), 9u);
  const std::string& reasons = hot->downloader()->Units().at(0)->FailedReason;
  // The leading "9:" shows that a stall costs one failure like other web errors, and the text in
  // brackets tells it apart from a plain broken transfer.
  EXPECT_NE(("\n" + reasons).find("\n9: web request error: 206 (no byte arrived for 1 s)"), std::string::npos)
      << reasons;
  EXPECT_FALSE(std::filesystem::exists(zips() / archives[1].name));
}

// While no byte comes the sink hears how long the download has waited, and 0 once bytes flow.
TEST_F(HotResDownloaderTest, TheSinkHearsThatTheDownloadWaits) {
  Publish({3000});
  StartServer();
  // The stall has to last beyond three seconds, because the first wait reported is 3. At 4.5
  // seconds there is room for that report before bytes flow again and the 0 follows.
  SetFaults(R"([{"path": "*.dat", "mode": "stall", "bytes": 100, "stall_ms": 4500, "times": 1}])");
  HotResDownloader* hot = HotResDownloader::Get();
  hot->SetDownloadFiles(Entities(), Host(), zips().string());
  auto sink = std::make_shared<RecordingProgressSink>();
  hot->SetProgressSink(sink);
  const auto routine = hot->StartRoutine(hot->StartWithCor());
  ASSERT_TRUE(PumpUntil([&] { return !hot->IsRoutineRunning(routine); }, 20.0));
  EXPECT_TRUE(hot->IsSuccess());
  // At least two entries are needed: one for the wait and one for the 0 that ends it.
  ASSERT_GE(sink->waiting.size(), 2u);
  EXPECT_EQ(sink->waiting.front(), 3);
  EXPECT_EQ(sink->waiting.back(), 0);
}

TEST_F(HotResDownloaderTest, ArchiveNamesCannotLeaveTheZipDirectory) {
  Publish({2000, 2000, 2000});
  StartServer();
  auto entities = Entities();
  // Changing the name leaves the byte range alone, so the bytes to expect are still those in
  // archives at the same index.
  entities[0]->fileName = "../escaped.zip";
  // A subfolder inside the zip directory is allowed, and the folder is created when the archive is
  // written.
  entities[1]->fileName = "arts/pathbin.zip";
  HotResDownloader* hot = HotResDownloader::Get();
  hot->SetDownloadFiles(entities, Host(), zips().string());
  auto sink = std::make_shared<RecordingProgressSink>();
  hot->SetProgressSink(sink);
  std::vector<bool> results;
  hot->StartWithCB([&](bool ok) { results.push_back(ok); });
  ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }));
  EXPECT_FALSE(std::filesystem::exists(m_root / "escaped.zip"));
  EXPECT_TRUE(log->Contains("写入失败: refused the archive name \"../escaped.zip\""));
  EXPECT_EQ(zvtest::ReadBytes(zips() / "arts" / "pathbin.zip"), archives[1].bytes);
  EXPECT_EQ(zvtest::ReadBytes(zips() / archives[2].name), archives[2].bytes);
  EXPECT_EQ(sink->written, 2) << "only the archives written count";
}

TEST_F(HotResDownloaderTest, SaveToFile) {
  HotResDownloader* hot = HotResDownloader::Get();
  // No run is started here, so the address is never contacted; the call is needed for the save
  // directory.
  hot->SetDownloadFiles({}, "http://127.0.0.1:9", zips().string());
  // The folder is not empty, so it cannot simply be replaced by a file of the same name.
  std::filesystem::create_directories(zips() / "busy.zip" / "inside");  // a folder in the way
  const std::vector<std::uint8_t> body = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    std::string name;
    bool written;
  };
  // Names are judged by where they end up: in "a/../../up.zip" the first ".." cancels "a" and the
  // second one leaves the zip directory, so it is refused, while "lua/lua_main.zip" stays inside.
  const std::vector<Case> cases = {
      {"plain.zip", true},  {"lua/lua_main.zip", true}, {"", false},   {"/tmp/absolute.zip", false},
      {"../up.zip", false}, {"a/../../up.zip", false},  {"..", false}, {"busy.zip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last two arguments are offset and length: from offset 2, five bytes are 3, 4, 5, 6, 7.
    EXPECT_EQ(hot->SaveToFile(c.name, body, 2, 5), c.written);
    if (c.written) {
      EXPECT_EQ(zvtest::ReadBytes(zips() / c.name), (std::vector<std::uint8_t>{3, 4, 5, 6, 7}));
    }
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.zip"));
  EXPECT_FALSE(std::filesystem::exists(m_root / "up.zip"));
  EXPECT_TRUE(log->Contains("写入失败: "));
  // An existing file is replaced, not written over in place.
  std::ofstream(zips() / "plain.zip") << "a much longer old content";
  // The old content is longer than the two new bytes, so any remainder of it would show in the
  // comparison.
  EXPECT_TRUE(hot->SaveToFile("plain.zip", body, 0, 2));
  EXPECT_EQ(zvtest::ReadBytes(zips() / "plain.zip"), (std::vector<std::uint8_t>{1, 2}));
}

// A disk that fills up while the archives are saved: the write errors are logged, the run still
// reports its downloads, and the verification afterwards finds the archives that did not fit.
TEST_F(HotResDownloaderTest, AFullDiskIsLoggedAndCaughtByTheVerification) {
  std::filesystem::create_directories(zips());
  // 12k is 12288 bytes and the three archives need at least 18000, so they cannot all fit.
  const std::string mount = "mount -t tmpfs -o size=12k tmpfs " + zips().string() + " 2>/dev/null";
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "mounting a small file system needs root";
  // Unmounts on every way out, including a failed ASSERT, which returns early. As a local it is
  // destroyed before the fixture's TearDown runs.
  struct Unmount {
    std::string dir;
    ~Unmount() { std::system(("umount " + dir).c_str()); }
  } unmount{zips().string()};

  ZvFramework::AppConst::downloadMergeFile = 1;
  Publish({6000, 6000, 6000});  // random bytes: the archives stay as large as their payloads
  StartServer();
  HotResDownloader* hot = HotResDownloader::Get();
  hot->SetDownloadFiles(Entities(), Host(), zips().string());
  std::vector<bool> results;
  hot->StartWithCB([&](bool ok) { results.push_back(ok); });
  ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }));
  // A failed write does not turn the run into a failure, so callers have to verify the files
  // afterwards, as is done next.
  EXPECT_EQ(results, std::vector<bool>{true}) << "the download itself succeeded";
  EXPECT_TRUE(log->Contains("写入失败")) << "the full disk is logged";

  auto verify = std::make_shared<ZvFramework::VerifyCompressFilesTask>(Entities());
  // The task looks for each file at filePath, so every entity is pointed at its place in the zip
  // directory.
  for (const auto& entity : verify->updateFiles) entity->filePath = (zips() / entity->fileName).string();
  bool done = false;
  // The lambda takes parameters instead of captures because a coroutine copies its parameters into
  // its frame, whereas captures live in the closure, a temporary that is gone once this statement
  // ends.
  hot->StartRoutine([](std::shared_ptr<ZvFramework::VerifyCompressFilesTask> task, bool& finished) -> engine::Routine {
    co_await task->Run();
    finished = true;
  }(verify, done));
  ASSERT_TRUE(PumpUntil([&] { return done; }));
  EXPECT_FALSE(verify->verify);
  EXPECT_FALSE(verify->FailedFiles().empty());
}

TEST_F(HotResDownloaderTest, ProgressTexts) {
  auto entity = std::make_shared<ZvFramework::FileEntity>();
  entity->fileName = "big.zip";
  entity->size = 52428800;
  entity->startPos = 0;
  // The end position is inclusive: 0 to 52428799 is 52428800 bytes, matching the size.
  entity->endPos = 52428799;
  HotResDownloader* hot = HotResDownloader::Get();
  auto sink = std::make_shared<RecordingProgressSink>();
  hot->SetProgressSink(sink);
  // Nothing listens on port 9 of loopback; the run is stopped at once.
  hot->SetDownloadFiles({entity}, "http://127.0.0.1:9/", zips().string());
  hot->StartWithCB([](bool) {});
  // Starting has already set the total and called the sink's begin. Stopping keeps the refused
  // connection from adding reports to the ones counted below.
  hot->Stop();
  EXPECT_EQ(hot->AllSizeStr(), "5.0");
  EXPECT_EQ(sink->begins, 1);
  EXPECT_EQ(sink->total, 52428800);
  EXPECT_EQ(sink->archives, 1);

  struct Case {
    std::int64_t size;
    float percent;
    const char* text;
  };
  // Each size differs from the one before it, since a repeated count would not reach the loading
  // screen and the check for one shown entry would fail.
  const std::vector<Case> cases = {
      {26214400, 0.5f, "2.5M/5.0M"},
      {500000, 500000.0f / 52428800.0f, "0.1M/5.0M"},  // below 1 MiB shows as 0.1M
      {1048575, 1048575.0f / 52428800.0f, "0.1M/5.0M"},
      {52428800, 1.0f, "5.0M/5.0M"},
      {104857600, 1.0f, "10.0M/5.0M"},  // the bar stops at full
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    sink->shown.clear();
    hot->UpdateProcess(c.size);
    ASSERT_EQ(sink->shown.size(), 1u);
    EXPECT_FLOAT_EQ(sink->shown[0].percent, c.percent);
    EXPECT_EQ(sink->shown[0].description, c.text);
    EXPECT_EQ(hot->CurrentSize(), c.size);
    EXPECT_EQ(sink->bytes.back(), c.size);
  }
  // A repeated equal count is passed on as bytes, but leaves the loading screen alone.
  sink->shown.clear();
  const std::size_t reports = sink->bytes.size();
  // This is the size of the last case again, hence a repeat.
  hot->UpdateProcess(104857600);
  EXPECT_TRUE(sink->shown.empty());
  EXPECT_EQ(sink->bytes.size(), reports + 1);
  // Without a sink the reports go nowhere.
  hot->SetProgressSink(nullptr);
  hot->UpdateProcess(1);
  EXPECT_EQ(hot->CurrentSize(), 1);
}

// Runs the routines from an object of its own, so they outlive the downloader's scene object when
// that is destroyed.
class AttemptHost : public engine::Component {};

// One attempt as the resource update makes it: made, awaited, dropped with the routine's scope.
engine::Routine AwaitAttempt(std::vector<ZvFramework::FileEntityPtr> files, std::string url, std::string dir,
                             std::shared_ptr<RecordingProgressSink> sink, engine::Ref<HotResDownloader>* made,
                             std::optional<bool>* result) {
  // The attempt lives in the coroutine frame, so its destructor runs when the routine finishes and
  // also when it is stopped. The reference is stored before the await so that the caller can look
  // at the downloader during the run.
  HotResDownloadAttempt attempt(files, url, dir, sink);
  *made = engine::Ref<HotResDownloader>(attempt.downloader());
  // Nothing below runs if the routine is stopped here. An empty result therefore means stopped,
  // while false means the attempt ended in failure.
  co_await attempt;
  *result = attempt.IsSuccess();
}

class HotResDownloadAttemptTest : public HotResDownloaderTest {
 protected:
  void SetUp() override {
    HotResDownloaderTest::SetUp();
    host = engine::SceneObject::Create("AttemptHost")->AddComponent<AttemptHost>();
  }
  // Inactive objects are searched too, so one that was merely switched off still counts as left
  // over.
  static bool ObjectLeft() { return engine::SceneLookup::FindIncludingInactive("HotResDownloader") != nullptr; }

  AttemptHost* host = nullptr;
};

TEST_F(HotResDownloadAttemptTest, EveryAttemptEndsWithItsSceneObjectAndARetryMakesANewOne) {
  ZvFramework::AppConst::downloadMergeFile = 1;
  Publish({3000, 5000});
  StartServer();
  // The one unit fails all nine tries of the first attempt; the retry finds the file.
  SetFaults(R"([{"path": "*.dat", "mode": "status", "status": 404, "times": 9}])");
  const std::vector<bool> expected = {false, true};
  engine::Ref<HotResDownloader> previous;
  for (std::size_t round = 0; round < expected.size(); ++round) {
    SCOPED_TRACE(round);
    auto sink = std::make_shared<RecordingProgressSink>();
    engine::Ref<HotResDownloader> made;
    std::optional<bool> result;
    // StartRoutine runs the coroutine up to its first suspension before returning, which is why
    // the reference can be checked on the next line.
    ASSERT_TRUE(host->StartRoutine(AwaitAttempt(Entities(), Host(), zips().string(), sink, &made, &result)));
    ASSERT_TRUE(made);
    EXPECT_FALSE(made == previous);
    EXPECT_EQ(made->sceneObject()->GetName(), "HotResDownloader");
    EXPECT_EQ(made->progressSink(), sink);
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }, 20.0));
    EXPECT_EQ(*result, expected[round]);
    EXPECT_EQ(sink->begins, 1);
    engine::Player::Instance().StepFrame(1.0 / 30);  // a destroy takes effect at the end of the frame
    EXPECT_FALSE(made) << "the attempt's scene object outlived it";
    EXPECT_FALSE(ObjectLeft());
    // The reference is dead by now, yet it is kept so that the next round can show its downloader
    // is a different one.
    previous = made;
  }
  EXPECT_EQ(zvtest::ReadBytes(zips() / archives[1].name), archives[1].bytes);
}

TEST_F(HotResDownloadAttemptTest, AStoppedRoutineStopsTheRunAndEndsTheObject) {
  ZvFramework::AppConst::downloadMergeFile = 1;
  Publish({3000});
  StartServer();
  SetFaults(R"([{"path": "*.dat", "mode": "stall", "bytes": 100, "stall_ms": 4000}])");
  auto sink = std::make_shared<RecordingProgressSink>();
  engine::Ref<HotResDownloader> made;
  std::optional<bool> result;
  const auto routine = host->StartRoutine(AwaitAttempt(Entities(), Host(), zips().string(), sink, &made, &result));
  // Waiting for the request to reach the server makes sure the stop hits a transfer in progress.
  ASSERT_TRUE(PumpUntil([&] { return DataRequests().size() == 1; }));
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->downloader()->IsDownloading());

  // Stopping destroys the coroutine frame and with it the attempt, which at once ends the run and
  // takes the sink out. The scene object itself lasts until the end of the frame.
  host->StopRoutine(routine);
  EXPECT_FALSE(result.has_value());
  ASSERT_TRUE(made) << "the object goes at the end of the frame";
  EXPECT_FALSE(made->downloader()->IsDownloading()) << "the run was left running";
  EXPECT_EQ(made->progressSink(), nullptr) << "the sink stayed installed";
  engine::Player::Instance().StepFrame(1.0 / 30);
  EXPECT_FALSE(made);
  EXPECT_FALSE(ObjectLeft());
  // The count is taken after the stop and compared ten frames later, so an event still queued for
  // the sink would be noticed.
  const std::size_t reports = sink->bytes.size();
  for (int i = 0; i < 10; ++i) engine::Player::Instance().StepFrame(1.0 / 30);
  EXPECT_EQ(sink->bytes.size(), reports);
  EXPECT_EQ(DataRequests().size(), 1u);
}

TEST_F(HotResDownloadAttemptTest, AnObjectDestroyedFromOutsideEndsTheAttemptAsAFailure) {
  Publish({3000});
  StartServer();
  SetFaults(R"([{"path": "*.dat", "mode": "stall", "bytes": 100, "stall_ms": 4000}])");
  engine::Ref<HotResDownloader> made;
  std::optional<bool> result;
  host->StartRoutine(
      AwaitAttempt(Entities(), Host(), zips().string(), std::make_shared<RecordingProgressSink>(), &made, &result));
  ASSERT_TRUE(made);
  // The attempt does not make this call itself, so its await has to notice that the downloader is
  // gone; otherwise the routine would wait forever.
  engine::Object::Destroy(made->sceneObject());  // a scene change, say
  ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }, 5.0)) << "the routine waited for a gone object";
  // The routine ran past its await and stored false, unlike a stopped routine, which leaves the
  // result empty.
  EXPECT_FALSE(*result);
  EXPECT_FALSE(ObjectLeft());
}

}  // namespace
