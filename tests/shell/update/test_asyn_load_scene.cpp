// The loading scene of an in-game module update, driven through UpdateManager's pending entries
// against zvserve on loopback: the Lua calls in their order, each download method, the archives
// that lie valid already, the failure paths and the scene load held back until the view allows it.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/scene/scene_manager.h"
#include "formats/version_manifest.h"
#include "local_server.h"
#include "luahost/util.h"
#include "serve_config.h"
#include "shell/lua_checks.h"
#include "support/pump_frames.h"
#include "update/asyn_load_scene.h"
#include "update/update_manager.h"
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;
using ZvFramework::AppConst;
using ZvFramework::AsynLoadSceneGlobe;
using ZvFramework::DownloadType;
using ZvFramework::UpdateManager;

// The scripts' loading view and controller: every call lands in `calls`; the view releases the
// scene load at once when `release` is set, else it keeps the operation in `operation`.
constexpr const char* kLoadingView = R"(
  calls = {}
  release = true
  local function note(name) calls[#calls + 1] = name end
  LoadingCtrl = {
    LoadPanel = function() note('LoadPanel') end,
    UpdateFailure = function()
      note('UpdateFailure')
      failed = true
      if retry_at_once then retry_at_once = false; AsynLoadSceneGlobe.start() end
    end,
  }
  LoadingView = {
    InitSlider = function(slider) note('InitSlider ' .. tostring(slider.value)) end,
    StartDownload = function() note('StartDownload') end,
    StartDecompress = function() note('StartDecompress') end,
    FinishedDownload = function() note('FinishedDownload') end,
    StartLoadingRes = function(op)
      note('StartLoadingRes ' .. op.sceneName .. ' ' .. tostring(op.allowSceneActivation))
      operation = op
      if release then op.allowSceneActivation = true end
    end,
  }
  function journal() return table.concat(calls, ', ') end
)";

// Plays a module update from pending entries to the next scene. PublishModule writes archives into
// the folder of a loopback server and lists them in UpdateManager; entering ModuleLoading then
// downloads and unpacks them and loads Pond. The component reports its steps to the Lua view
// defined above, and tests compare that journal with the server's requests, the files on disk and
// the log. Archives and faults must be in place before Enter, since the scene starts working by
// itself. UpdateManager and AsynLoadSceneGlobe outlive a scene, so loops restore what an earlier
// round changed.
class AsynLoadSceneTest : public zvtest::LuaCheckTest {
 protected:
  // The module code that the archives carry and that hotres asks for. It must not be 0, as code 0
  // skips the update.
  static constexpr int kModule = 4;
  static constexpr int kArchives = 5;

  void SetUp() override {
    LuaCheckTest::SetUp();
    logs = std::make_unique<zvtest::LogCapture>();  // after the engine's reset, which drops handlers
    UpdateManager::Instance().ResetForTests();
    // The managers outlive the scene switches, as they do in the player.
    host->DontDestroyOnLoad();
    auto* dispatcher = engine::SceneObject::Create("Dispatcher");
    dispatcher->AddComponent<engine::MainThreadDispatcher>();
    dispatcher->DontDestroyOnLoad();
    // With this check off the loading scene skips the update even when entries are pending.
    AppConst::UpdateCheck = true;
    // The position in this list is the scene's build index: AppMain 0, ModuleLoading 1, Pond 2.
    // nextSceneIndex = 2 below therefore means Pond, so reordering the list changes where the
    // update leads.
    zvtest::WriteFile(package() / "templates/scenes.json", R"({"scenes": ["AppMain", "ModuleLoading", "Pond"]})");
    zvtest::WriteFile(package() / "templates/AppMain.json", R"({"name": "AppMainRoot"})");
    zvtest::WriteFile(package() / "templates/Pond.json", R"({"name": "PondRoot"})");
    zvtest::WriteFile(package() / "templates/ModuleLoading.json", R"({
      "name": "ModuleLoading",
      "components": [{"type": "AsynLoadScene", "fields": {"loadingSlider": "Bar"}}],
      "children": [{"name": "Bar", "components": [{"type": "Slider"}]}]
    })");
    fs::create_directories(cdn());
    zvserve::ServerOptions options;
    options.cdnDir = cdn();
    options.telemetryLog = m_root / "state/telemetry.jsonl";
    // An empty configuration serves every file without faults; SetFaults swaps it while the server
    // runs.
    options.config = zvserve::ServeConfig::FromJson("{}");
    m_server = std::make_unique<zvserve::LocalServer>(std::move(options));
    m_server->Start();
    // The loading component calls into LoadingCtrl and LoadingView as soon as its scene is up, so
    // both tables must exist before a test enters it.
    ASSERT_TRUE(Run(kLoadingView));
    AsynLoadSceneGlobe::hotres = kModule;
    AsynLoadSceneGlobe::nextSceneIndex = 2;
  }
  void TearDown() override {
    m_server->Stop();
    LuaCheckTest::TearDown();
  }

  fs::path cdn() const { return m_root / "cdn"; }
  fs::path zips() const { return ZvFramework::Util::DataZipPath(); }
  std::string Base() const { return m_server->BaseUrl() + "/cdn/"; }
  // Replaces the whole server configuration, not just one fault: a new list drops the earlier one,
  // and "[]" makes the server answer normally again.
  void SetFaults(const std::string& faults) {
    m_server->SetConfig(zvserve::ServeConfig::FromJson(R"({"cdn": {"faults": )" + faults + "}}"));
  }

  // Five archives of the module, alone and back to back in the data file; the manifests list
  // them (the local one without them) and UpdateManager holds them as pending.
  void PublishModule() {
    std::vector<std::uint8_t> data;
    // The fixed seed gives the same payloads in each run. Random bytes hardly compress, so an
    // archive is about as large as its payload.
    std::mt19937 random(11);
    auto& manager = UpdateManager::Instance();
    for (int i = 0; i < kArchives; ++i) {
      // Archive 1 is the large one with 1200000 bytes; the others hold 2000, 3000, 3500 and 4000.
      // The progress test delays this one to stretch the download.
      std::vector<std::uint8_t> payload(i == 1 ? 1200000 : 2000 + 500 * i);
      for (auto& b : payload) b = static_cast<std::uint8_t>(random());
      const std::string name = Archive(i);
      const auto zip = zvpack::WriteZip({{"mod_" + std::to_string(i), payload}});
      zvtest::WriteFile(cdn() / name, std::string(zip.begin(), zip.end()));
      auto entity = std::make_shared<ZvFramework::FileEntity>();
      entity->fileName = name;
      entity->filePath = (zips() / name).string();
      entity->savePath = ZvFramework::Util::DataPath();
      entity->fileUrl = Base() + name;
      entity->size = static_cast<int64_t>(zip.size());
      // The digest is taken from the published file, so a copy of that file in the zip folder
      // counts as valid and other bytes do not.
      entity->md5 = ZvFramework::Util::md5file((cdn() / name).string());
      entity->module = kModule;
      entity->check = "c" + std::to_string(i);
      // Start and end are positions in the joined data file, and the end is inclusive, as in an
      // HTTP range. A first archive of 2100 bytes would take 0 to 2099 and the next would start at
      // 2100.
      entity->startPos = static_cast<uint32_t>(data.size());
      data.insert(data.end(), zip.begin(), zip.end());
      entity->endPos = static_cast<uint32_t>(data.size() - 1);
      // Both maps share one entity. Installing takes the module out of the pending state, and
      // tests that run several rounds put the entries back into update from remoteEntities.
      manager.update.Set(name, entity);
      manager.remoteEntities.Set(name, entity);
      payloads.push_back(payload);
    }
    zvtest::WriteFile(cdn() / "res_bundle_data.dat", std::string(data.begin(), data.end()));
    manager.hotresUpdateUrl = Base();
  }
  static std::string Archive(int i) { return "mod_" + std::to_string(i) + ".zip"; }
  // Compares the unpacked bytes with the payload, so a file that is cut short or spoiled does not
  // count as extracted.
  bool Extracted(int i) const {
    const fs::path file = fs::path(ZvFramework::Util::DataPath()) / ("mod_" + std::to_string(i));
    return fs::exists(file) && zvtest::ReadFile(file) == std::string(payloads[i].begin(), payloads[i].end());
  }
  void CopyToZips(int i) {
    fs::create_directories(zips());
    fs::copy_file(cdn() / Archive(i), zips() / Archive(i), fs::copy_options::overwrite_existing);
  }

  // Enters the loading scene and steps frames until `until` holds (30 s of wall time at most).
  bool Enter(const std::function<bool()>& until) {
    // The scene switch is started here and the component then works over the following frames, so
    // `until` is tested while frames are pumped.
    if (!engine::SceneManager::LoadScene("ModuleLoading")) return false;
    return PumpUntil(until);
  }
  bool PumpUntil(const std::function<bool()>& until, double seconds = 30) { return zvtest::PumpFrames(until, seconds); }
  static bool InScene(const char* name) { return engine::SceneManager::ActiveSceneName() == name; }
  bool Failed() { return Global<bool>("failed").value_or(false); }
  std::string Journal() { return lua->Vm()->Call<std::string>("journal").value_or("?"); }

  // The server's requests since the last ForgetRequests.
  std::vector<nlohmann::json> Requests() const {
    const auto entries = m_server->Journal().Entries();
    std::vector<nlohmann::json> list;
    // The server's journal keeps growing; entries before m_requestsSeen belong to earlier rounds
    // and are left out.
    for (std::size_t i = m_requestsSeen; i < entries.size(); ++i) list.push_back(entries[i]);
    return list;
  }
  void ForgetRequests() { m_requestsSeen = m_server->Journal().Entries().size(); }

  // The archives asked for one by one, and the bytes of the data file asked for by range.
  std::set<std::string> FilesRequested() const {
    std::set<std::string> names;
    for (const auto& entry : Requests()) {
      const std::string path = entry.value("path", "");
      // Dropping the five characters of "/cdn/" leaves the archive's name, for example
      // "mod_1.zip", which compares directly with Archive(1). Requests for the data file do not
      // match the prefix.
      if (path.rfind("/cdn/mod_", 0) == 0) names.insert(path.substr(5));
    }
    return names;
  }
  std::set<std::string> ArchivesCoveredByRanges() const {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    // Matches a single range with both ends given. Requests without a range, or with an open end,
    // add nothing to the list.
    const std::regex form("bytes=(\\d+)-(\\d+)");
    for (const auto& entry : Requests()) {
      std::smatch m;
      const std::string range = entry.value("range", "");
      if (entry.value("path", "") == "/cdn/res_bundle_data.dat" && std::regex_match(range, m, form))
        ranges.emplace_back(std::stoll(m[1]), std::stoll(m[2]));
    }
    std::set<std::string> covered;
    for (const auto& [name, entity] : UpdateManager::Instance().remoteEntities) {
      const int64_t from = entity->startPos;
      const int64_t to = entity->endPos;
      // An archive counts when one range holds it from first to last byte. A single range may
      // cover several neighbours, but an archive split over two ranges would not be counted.
      if (std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return r.first <= from && to <= r.second; }))
        covered.insert(name);
    }
    return covered;
  }

  std::vector<std::vector<std::uint8_t>> payloads;
  std::unique_ptr<zvserve::LocalServer> m_server;
  std::size_t m_requestsSeen = 0;
  std::unique_ptr<zvtest::LogCapture> logs;
};

// The calls of a complete install in their order. "Pond false" at the end means that the scene
// load reaches the view with its activation still withheld; the view releases it.
const std::string kInstallJournal =
    "LoadPanel, InitSlider 0, StartDownload, StartDecompress, FinishedDownload, StartLoadingRes Pond false";

TEST_F(AsynLoadSceneTest, EachDownloadMethodInstallsThePendingArchivesAndLoadsTheScene) {
  PublishModule();
  for (DownloadType type : {DownloadType::NewDownload, DownloadType::NexoDownload, DownloadType::HttpClientDownload}) {
    SCOPED_TRACE(static_cast<int>(type));
    AppConst::UseDownloadType = type;
    // The previous round installed everything, so the zips, the extracted files and the pending
    // state are all set back. Otherwise the next method would find nothing to do and its checks
    // would pass on the old files.
    fs::remove_all(zips());
    for (int i = 0; i < kArchives; ++i) {
      UpdateManager::Instance().update.Set(Archive(i), UpdateManager::Instance().remoteEntities.Get(Archive(i)));
      fs::remove(fs::path(ZvFramework::Util::DataPath()) / ("mod_" + std::to_string(i)));
    }
    // The previous round ended in Pond. Leaving it first keeps the wait for Pond below from being
    // met by the old scene.
    ASSERT_TRUE(engine::SceneManager::LoadScene("AppMain"));
    StepFrames(1);
    ASSERT_TRUE(Run("calls = {}"));
    ASSERT_TRUE(Enter([] { return InScene("Pond"); })) << Journal();
    EXPECT_EQ(Journal(), kInstallJournal);
    for (int i = 0; i < kArchives; ++i) EXPECT_TRUE(Extracted(i)) << i;
    // Recorded as installed: nothing pending in this run, and the local manifest lists the
    // archives for the next one.
    EXPECT_FALSE(UpdateManager::Instance().NeedUpdate(kModule));
    // Read from disk and not from UpdateManager, because the file is what the next start of the
    // game will know.
    const std::string bytes = zvtest::ReadFile(fs::path(ZvFramework::Util::DataPath()) / AppConst::HotresVersion);
    const auto manifest = ZvFramework::VersionManifest::Read(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    std::set<std::string> listed;
    for (const auto& entry : manifest) listed.insert(entry.fileName);
    for (int i = 0; i < kArchives; ++i) EXPECT_EQ(listed.count(Archive(i)), 1u) << Archive(i);
    EXPECT_EQ(AsynLoadSceneGlobe::loadhandler.Get(), nullptr) << "the loading scene is gone";
  }
  EXPECT_TRUE(logs->Contains("asyn.need update True"));
  EXPECT_TRUE(logs->Contains("asyn.upate size = "));
  EXPECT_TRUE(logs->Contains("DecompressWhenFinish-"));
}

TEST_F(AsynLoadSceneTest, TheRangedMethodFetchesEveryPendingArchiveThePerFileMethodsOnlyTheMissingOnes) {
  PublishModule();
  struct Case {
    DownloadType type;
    bool everything;
  };
  const Case cases[] = {{DownloadType::NewDownload, true},
                        {DownloadType::NexoDownload, false},
                        {DownloadType::HttpClientDownload, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    AppConst::UseDownloadType = c.type;
    fs::remove_all(zips());
    // Two of the five lie valid already, a third is there with other bytes.
    CopyToZips(0);
    CopyToZips(3);
    // The file has the right name but the wrong digest, so it is reported and fetched again like a
    // missing one.
    zvtest::WriteFile(zips() / Archive(2), "left by a broken write");
    for (int i = 0; i < kArchives; ++i)
      UpdateManager::Instance().update.Set(Archive(i), UpdateManager::Instance().remoteEntities.Get(Archive(i)));
    // Forgotten just before the scene is entered, so the request checks below see this round
    // alone.
    ForgetRequests();
    ASSERT_TRUE(engine::SceneManager::LoadScene("AppMain"));
    StepFrames(1);
    ASSERT_TRUE(Run("calls = {}"));
    ASSERT_TRUE(Enter([] { return InScene("Pond"); })) << Journal();
    EXPECT_EQ(Journal(), kInstallJournal);
    // Archives 0 and 3 are valid, so 1, 2 and 4 are counted as missing. The count is 3 for the
    // ranged method too, although its requests cover all five.
    EXPECT_TRUE(logs->Contains("download cnt = 3"));
    EXPECT_TRUE(logs->Contains("check md5 failed .." + (zips() / Archive(2)).string()));
    const std::set<std::string> missing = {Archive(1), Archive(2), Archive(4)};
    std::set<std::string> all;
    for (int i = 0; i < kArchives; ++i) all.insert(Archive(i));
    if (c.everything) {
      // The ranged method reads from the joined data file and asks for no archive by name; the
      // per-file methods do the reverse. Each branch checks both sets.
      EXPECT_EQ(ArchivesCoveredByRanges(), all);
      EXPECT_EQ(FilesRequested(), std::set<std::string>{});
    } else {
      EXPECT_EQ(FilesRequested(), missing);
      EXPECT_EQ(ArchivesCoveredByRanges(), std::set<std::string>{});
    }
    for (int i = 0; i < kArchives; ++i) EXPECT_TRUE(Extracted(i)) << i;
  }
}

TEST_F(AsynLoadSceneTest, NothingToBringUpToDateGoesStraightToTheSceneLoad) {
  PublishModule();
  struct Case {
    const char* name;
    int hotres;
    bool updateCheck;
    bool pendingAfter;
  };
  // Three separate ways past the update: no module asked for, a module without entries, and the
  // check switched off. Entries for kModule stay pending in each case, because none of the rounds
  // installs them.
  const Case cases[] = {
      {"module code 0", 0, true, true},
      {"a module with nothing pending", 8, true, true},
      {"update check off", kModule, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AsynLoadSceneGlobe::hotres = c.hotres;
    AppConst::UpdateCheck = c.updateCheck;
    ForgetRequests();
    ASSERT_TRUE(engine::SceneManager::LoadScene("AppMain"));
    StepFrames(1);
    ASSERT_TRUE(Run("calls = {}"));
    ASSERT_TRUE(Enter([] { return InScene("Pond"); })) << Journal();
    // The journal holds no download or unpacking call, and the server sees no request; the panel
    // and the slider are still set up first.
    EXPECT_EQ(Journal(), "LoadPanel, InitSlider 0, StartLoadingRes Pond false");
    EXPECT_EQ(Requests().size(), 0u);
    EXPECT_EQ(UpdateManager::Instance().NeedUpdate(kModule), c.pendingAfter);
  }
  EXPECT_FALSE(fs::exists(zips() / Archive(0)));
}

TEST_F(AsynLoadSceneTest, AFailedPhaseCallsUpdateFailureAndAStartFromLuaTriesAgain) {
  PublishModule();
  // Without retries the first bad answer ends the download, so the fault reaches the scripts as
  // UpdateFailure.
  AppConst::dowloadRetryTimes = 0;
  struct Case {
    DownloadType type;
    const char* faults;
    const char* journal;
    const char* line;
  };
  // The fault must hit a file that the method asks for: the ranged method reads
  // res_bundle_data.dat, the others the single archives. The expected log line differs in the same
  // way.
  const Case cases[] = {
      {DownloadType::HttpClientDownload, R"([{"path": "mod_1.zip", "mode": "status", "status": 404}])",
       "LoadPanel, InitSlider 0, StartDownload, UpdateFailure", "fail file : "},
      {DownloadType::NexoDownload, R"([{"path": "mod_1.zip", "mode": "status", "status": 404}])",
       "LoadPanel, InitSlider 0, StartDownload, UpdateFailure", "fail file : "},
      {DownloadType::NewDownload, R"([{"path": "res_bundle_data.dat", "mode": "status", "status": 404}])",
       "LoadPanel, InitSlider 0, StartDownload, UpdateFailure", "Download failedlist > 0."},
      // The parallel parts check the digest before the archive takes its name: a spoiled body fails the download.
      {DownloadType::HttpClientDownload, R"([{"path": "mod_0.zip", "mode": "corrupt", "bytes": 4, "offset": 40}])",
       "LoadPanel, InitSlider 0, StartDownload, UpdateFailure", "fail file : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    AppConst::UseDownloadType = c.type;
    fs::remove_all(zips());
    for (int i = 0; i < kArchives; ++i)
      fs::remove(fs::path(ZvFramework::Util::DataPath()) / ("mod_" + std::to_string(i)));
    SetFaults(c.faults);
    ASSERT_TRUE(engine::SceneManager::LoadScene("AppMain"));
    StepFrames(1);
    ASSERT_TRUE(Run("calls = {}; failed = false"));
    ASSERT_TRUE(Enter([this] { return Failed(); })) << Journal();
    // A few more frames after the failure, so that a phase wrongly carried on would show up in the
    // journal.
    StepFrames(5);
    EXPECT_EQ(Journal(), c.journal);
    EXPECT_TRUE(logs->Contains(c.line));
    EXPECT_TRUE(InScene("ModuleLoading"));
    EXPECT_TRUE(UpdateManager::Instance().NeedUpdate(kModule)) << "a failed update is not recorded";
    // Archive 0 is not unpacked in any of the cases, even where just mod_1.zip fails, because
    // unpacking waits until the whole download has succeeded.
    EXPECT_FALSE(Extracted(0));
    // The scripts retry through the static start once the server is well again.
    SetFaults("[]");
    ASSERT_TRUE(Run("calls = {}\nAsynLoadSceneGlobe.start()"));
    ASSERT_TRUE(PumpUntil([] { return InScene("Pond"); })) << Journal();
    // start() runs again inside the scene that is already open, so LoadPanel is not called a
    // second time.
    EXPECT_EQ(Journal(), "InitSlider 0, StartDownload, StartDecompress, FinishedDownload, StartLoadingRes Pond false");
    EXPECT_TRUE(Extracted(0));
    EXPECT_FALSE(UpdateManager::Instance().NeedUpdate(kModule));
    // The retry installed the module, so the entries are made pending again for the next case.
    for (int i = 0; i < kArchives; ++i)
      UpdateManager::Instance().update.Set(Archive(i), UpdateManager::Instance().remoteEntities.Get(Archive(i)));
  }
}

TEST_F(AsynLoadSceneTest, ARetryStartedInsideUpdateFailureReplacesTheFailedRun) {
  PublishModule();
  AppConst::UseDownloadType = DownloadType::HttpClientDownload;
  // "times": 1 limits the fault to one request, so the run started from UpdateFailure gets the
  // archive.
  SetFaults(R"([{"path": "mod_1.zip", "mode": "status", "status": 404, "times": 1}])");
  ASSERT_TRUE(Run("retry_at_once = true"));
  ASSERT_TRUE(Enter([] { return InScene("Pond"); })) << Journal();
  // The script calls start() while the failed run is still inside its UpdateFailure call. The
  // second run starts over from InitSlider, and the single StartLoadingRes shows that the failed
  // one does not go on beside it.
  EXPECT_EQ(Journal(),
            "LoadPanel, InitSlider 0, StartDownload, UpdateFailure, InitSlider 0, StartDownload, StartDecompress, "
            "FinishedDownload, StartLoadingRes Pond false");
  for (int i = 0; i < kArchives; ++i) EXPECT_TRUE(Extracted(i)) << i;
}

// The scene calls the loading view relies on, as the scripts make them.
TEST_F(AsynLoadSceneTest, ScriptsLoadScenesByNameOrIndexAndHoldBackABackgroundLoad) {
  ASSERT_TRUE(Run(R"(
    count = SceneManager.sceneCountInBuildSettings
    pond = SceneManager.BuildIndexOf('Pond')
    byIndex = SceneManager.LoadScene(pond)
    unknownIndex = SceneManager.LoadScene(7)
    unknownAsync = SceneManager.LoadSceneAsync('Nowhere')
  )"));
  // LoadScene answers at once whether the scene is known, but the active scene is looked at after
  // a frame has made the switch. Index 7 is beyond the three listed scenes and gives false; an
  // unknown name gives nil from the async call.
  StepFrames(1);
  ExpectCases(R"(
    check('count', count, 3)
    check('index', pond, 2)
    check('by index', byIndex, true)
    check('unknown index', unknownIndex, false)
    check('unknown async', unknownAsync, nil)
    check('active', SceneManager.GetActiveSceneName(), 'Pond')
    check('active index', SceneManager.GetActiveSceneBuildIndex(), 2)
  )");
  ASSERT_TRUE(Run("op = SceneManager.LoadSceneAsync('AppMain')\nop.allowSceneActivation = false"));
  // With activation withheld, the load stops at a progress of 0.9: the scene is read but not
  // entered, and Pond stays active however many frames pass.
  StepFrames(3);
  ExpectCases(R"(
    check('held', op.isDone, false)
    check('read', op.progress, 0.9)
    check('index', op.buildIndex, 0)
    check('still', SceneManager.GetActiveSceneName(), 'Pond')
  )");
  ASSERT_TRUE(Run("op.allowSceneActivation = true"));
  StepFrames(1);
  ExpectCases("check('done', op.isDone, true)\ncheck('active', SceneManager.GetActiveSceneName(), 'AppMain')");
}

TEST_F(AsynLoadSceneTest, StoppedWhileVerifyingOrExtractingItReportsNothingMore) {
  PublishModule();
  AppConst::UseDownloadType = DownloadType::NexoDownload;
  // Waits for the phase after the download, so that stop() lands while archives are being verified
  // or unpacked. The handler is null until the scene's component is up, hence the check.
  ASSERT_TRUE(Enter([] {
    const auto* comp = AsynLoadSceneGlobe::loadhandler.Get();
    return comp != nullptr && comp->decompressing;
  })) << Journal();
  ASSERT_TRUE(Run("AsynLoadSceneGlobe.stop()"));
  StepFrames(30);
  // Neither FinishedDownload, UpdateFailure nor a scene load follows in the thirty frames after
  // the stop: stopping is not reported as a failure.
  EXPECT_EQ(Journal(), "LoadPanel, InitSlider 0, StartDownload, StartDecompress");
  EXPECT_TRUE(InScene("ModuleLoading"));
  EXPECT_TRUE(UpdateManager::Instance().NeedUpdate(kModule)) << "a stopped update is not recorded";
  // The scene load begins after unpacking, so a run stopped before that point holds no operation.
  EXPECT_EQ(AsynLoadSceneGlobe::loadhandler->operation, nullptr);
}

TEST_F(AsynLoadSceneTest, TheSceneLoadWaitsForTheViewOrForStop) {
  PublishModule();
  AppConst::UseDownloadType = DownloadType::NexoDownload;
  // The view now keeps the operation without releasing it, which leaves the loading scene waiting
  // at the end of its work.
  ASSERT_TRUE(Run("release = false"));
  ASSERT_TRUE(Enter([this] { return Journal().find("StartLoadingRes") != std::string::npos; })) << Journal();
  // The load gets time to finish reading; after that it must stay at 0.9 and not activate by
  // itself. By then updateting is off again, while needUpdate still tells that this visit had an
  // update to do.
  StepFrames(10);
  ExpectCases(R"(
    check('held', operation.allowSceneActivation, false)
    check('read', operation.progress, 0.9)
    check('not done', operation.isDone, false)
    check('handler', AsynLoadSceneGlobe.loadhandler.operation.sceneName, 'Pond')
    check('updateting', AsynLoadSceneGlobe.loadhandler.updateting, false)
    check('needUpdate', AsynLoadSceneGlobe.loadhandler.needUpdate, true)
    check('slider back at 0', AsynLoadSceneGlobe.loadhandler.loadingSlider.value, 0)
  )");
  EXPECT_TRUE(InScene("ModuleLoading"));
  // The static stop releases the load.
  ASSERT_TRUE(Run("AsynLoadSceneGlobe.stop()"));
  ASSERT_TRUE(PumpUntil([] { return InScene("Pond"); }));
  // The script's handle to the operation stays usable after the loading scene is gone and reports
  // the finished load.
  ExpectCases("check('done', operation.isDone, true)\ncheck('progress', operation.progress, 1)");
  // Without a loading scene the statics do nothing.
  EXPECT_TRUE(Run("AsynLoadSceneGlobe.stop()\nAsynLoadSceneGlobe.start()"));
}

TEST_F(AsynLoadSceneTest, ALoadingSceneLeftWhileItHoldsItsLoadReleasesNothing) {
  ASSERT_TRUE(Run("release = false"));
  // Module code 0 skips the download, so the scene goes straight to the load that the view then
  // holds.
  AsynLoadSceneGlobe::hotres = 0;
  ASSERT_TRUE(Enter([this] { return Journal().find("StartLoadingRes") != std::string::npos; })) << Journal();
  // The game goes elsewhere before the view released the load.
  ASSERT_TRUE(engine::SceneManager::LoadScene("AppMain"));
  StepFrames(5);
  EXPECT_TRUE(InScene("AppMain"));
  // A dropped load is marked done but keeps a progress below 1. Scripts that wait on isDone are
  // released, and the progress tells them that the scene did not become active.
  ExpectCases("check('ended', operation.isDone, true)\ncheck('never active', operation.progress < 1, true)");
  EXPECT_EQ(AsynLoadSceneGlobe::loadhandler.Get(), nullptr);
  // The next visit of the loading scene is not held up by the dropped load.
  ASSERT_TRUE(Run("release = true"));
  ASSERT_TRUE(Enter([] { return InScene("Pond"); })) << Journal();
}

TEST_F(AsynLoadSceneTest, WhileUpdatingTheSliderFollowsTheDownloadsProgress) {
  PublishModule();
  AppConst::UseDownloadType = DownloadType::HttpClientDownload;
  // The large archive is slow to come: the download phase lasts long enough to look at it.
  SetFaults(R"([{"path": "mod_1.zip", "mode": "delay", "delay_ms": 1000}])");
  // Returns during the download and not at its end, since updateting is set while the phases run.
  // The delayed archive keeps that state for about a second.
  ASSERT_TRUE(Enter([] {
    const auto* comp = AsynLoadSceneGlobe::loadhandler.Get();
    return comp != nullptr && comp->updateting;
  }));
  auto* comp = AsynLoadSceneGlobe::loadhandler.Get();
  ASSERT_NE(comp->loadingSlider.Get(), nullptr);
  EXPECT_FALSE(comp->decompressing);
  // The frame hook copies the value before the download's routine moves it on.
  UpdateManager::Instance().percent = 0.375f;
  StepFrames(1);
  // Guards the next check: once the download is over the slider no longer follows this value, and
  // a mismatch would say nothing about the copying.
  ASSERT_TRUE(comp->updateting && !comp->decompressing) << "the download ended too soon to look at";
  EXPECT_FLOAT_EQ(comp->loadingSlider->value(), 0.375f);
  // Overwriting percent disturbs the display alone; the update must still run to its end.
  ASSERT_TRUE(PumpUntil([] { return InScene("Pond"); })) << Journal();
}

}  // namespace
