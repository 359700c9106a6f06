// The download components driven from Lua: ResDownloadComp with each download method and its
// failure callbacks, NexoDownloadComp's request, WWWComp's loads, copies and first-start seeding.

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "download/nexo_download_comp.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/runtime/application.h"
#include "engine/storage/secure_store.h"
#include "local_server.h"
#include "luahost/util.h"
#include "serve_config.h"
#include "shell/lua_checks.h"
#include "support/pump_frames.h"
#include "update/update_manager.h"
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;
using ZvFramework::AppConst;
using ZvFramework::UpdateManager;

class DownloadComponentsTest : public zvtest::LuaCheckTest {
 protected:
  void SetUp() override {
    LuaCheckTest::SetUp();
    engine::SceneObject::Create("Dispatcher")->AddComponent<engine::MainThreadDispatcher>();
    m_type = AppConst::UseDownloadType;
    m_verify = AppConst::ZvZipVerifyMd5;
    fs::create_directories(cdn());
    zvserve::ServerOptions options;
    options.cdnDir = cdn();
    options.telemetryLog = m_root / "state/telemetry.jsonl";
    options.config = zvserve::ServeConfig::FromJson("{}");
    m_server = std::make_unique<zvserve::LocalServer>(std::move(options));
    m_server->Start();
    ASSERT_TRUE(Run("base = '" + Base() + "'"));
  }
  void TearDown() override {
    m_server->Stop();
    AppConst::UseDownloadType = m_type;
    AppConst::ZvZipVerifyMd5 = m_verify;
    LuaCheckTest::TearDown();
  }

  std::string Base() const { return m_server->BaseUrl() + "/cdn/"; }
  fs::path cdn() const { return m_root / "cdn"; }
  void SetFaults(const std::string& faults) {
    m_server->SetConfig(zvserve::ServeConfig::FromJson(R"({"cdn": {"faults": )" + faults + "}}"));
  }

  // Two module archives (module bits 4), each alone and back to back in the data file, listed
  // in UpdateManager's pending entries.
  void PublishModule() {
    std::vector<std::uint8_t> data;
    std::mt19937 random(7);
    for (int i = 0; i < 2; ++i) {
      std::vector<std::uint8_t> payload(i == 0 ? 3000 : 1500000);
      for (auto& b : payload) b = static_cast<std::uint8_t>(random());
      const std::string name = "mod_" + std::to_string(i) + ".zip";
      const auto zip = zvpack::WriteZip({{"mod_" + std::to_string(i), payload}});
      zvtest::WriteFile(cdn() / name, std::string(zip.begin(), zip.end()));
      auto entity = std::make_shared<ZvFramework::FileEntity>();
      entity->fileName = name;
      entity->filePath = (fs::path(ZvFramework::Util::DataZipPath()) / name).string();
      entity->savePath = ZvFramework::Util::DataPath();
      entity->fileUrl = Base() + name;
      entity->size = static_cast<int64_t>(zip.size());
      entity->md5 = ZvFramework::Util::md5file((cdn() / name).string());
      entity->module = 4;
      entity->check = "c" + std::to_string(i);
      entity->startPos = static_cast<uint32_t>(data.size());
      data.insert(data.end(), zip.begin(), zip.end());
      entity->endPos = static_cast<uint32_t>(data.size() - 1);
      UpdateManager::Instance().update.Set(name, entity);
      payloads.push_back(payload);
    }
    zvtest::WriteFile(cdn() / "res_bundle_data.dat", std::string(data.begin(), data.end()));
    UpdateManager::Instance().hotresUpdateUrl = Base();
  }
  void ClearInstalled() {
    std::error_code ec;
    fs::remove_all(ZvFramework::Util::DataZipPath(), ec);
    for (int i = 0; i < 2; ++i) fs::remove(fs::path(ZvFramework::Util::DataPath()) / ("mod_" + std::to_string(i)), ec);
  }
  bool Extracted(int i) {
    const fs::path file = fs::path(ZvFramework::Util::DataPath()) / ("mod_" + std::to_string(i));
    return fs::exists(file) && zvtest::ReadFile(file) == std::string(payloads[i].begin(), payloads[i].end());
  }
  bool PumpUntilGlobal(const std::string& name, double seconds = 30) {
    return zvtest::PumpFrames([&] { return Global<bool>(name).value_or(false); }, seconds);
  }

  std::vector<std::vector<std::uint8_t>> payloads;
  std::unique_ptr<zvserve::LocalServer> m_server;

 private:
  ZvFramework::DownloadType m_type{};
  bool m_verify = true;
};

// Installs callbacks that append to `events` and set `done` at any end.
constexpr const char* kRecorder = R"(
  function record(comp)
    events = {}
    done = false
    comp.onStartDownload = function(count, list)
      events[#events + 1] = 'download ' .. count .. ' of ' .. list.Count
    end
    comp.onStartCompress = function(total) events[#events + 1] = 'compress ' .. total end
    comp.onFinished = function() events[#events + 1] = 'finished'; done = true end
    comp.onDownloadFailed = function(list)
      events[#events + 1] = 'download failed ' .. (list and #list or 'nil'); done = true
    end
    comp.onVerifyFailed = function(list)
      events[#events + 1] = 'verify failed ' .. #list .. ' ' .. list[0].fileName; done = true
    end
    comp.onCompressFailed = function(text) events[#events + 1] = 'compress failed'; done = true end
  end
  comp = ResDownloadComp.ResDownload(SceneObject.Create('Module'))
  record(comp)
)";

TEST_F(DownloadComponentsTest, ResDownloadCompInstallsAModuleWithEachDownloadMethod) {
  PublishModule();
  ASSERT_TRUE(Run(kRecorder));
  const int64_t total =
      UpdateManager::Instance().update.Get("mod_0.zip")->size + UpdateManager::Instance().update.Get("mod_1.zip")->size;
  for (int type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    ClearInstalled();
    ASSERT_TRUE(Run("AppConst.UseDownloadType = " + std::to_string(type) +
                    "\nrecord(comp)\ncomp:StartDownload(4)\nstarted = comp.updateting"));
    ASSERT_TRUE(PumpUntilGlobal("done"));
    ExpectCases(R"(
      check('started', started, true)
      check('needUpdate', comp.needUpdate, true)
      check('events', table.concat(events, ', '), 'download 2 of 2, compress )" +
                std::to_string(total) + R"(, finished')
      check('updateting after', comp.updateting, false)
      check('progress after', comp:GetProgress(), 1)
    )");
    EXPECT_TRUE(Extracted(0));
    EXPECT_TRUE(Extracted(1));
  }
  // Archives already in the zip directory with their MD5 are not fetched again.
  ASSERT_TRUE(Run("record(comp)\ncomp:StartDownload(4)"));
  ASSERT_TRUE(PumpUntilGlobal("done"));
  ExpectCases(("check('events', table.concat(events, ', '), 'compress 0, finished')"));
}

TEST_F(DownloadComponentsTest, ResDownloadCompReportsEachFailureToItsCallback) {
  PublishModule();
  ASSERT_TRUE(Run(kRecorder));
  struct Case {
    int type;
    const char* faults;
    const char* last;
  };
  const Case cases[] = {
      {3, R"([{"path": "mod_1.zip", "mode": "status", "status": 404}])", "download failed 1"},
      {2, R"([{"path": "mod_1.zip", "mode": "status", "status": 404}])", "download failed 1"},
      {1, R"([{"path": "res_bundle_data.dat", "mode": "status", "status": 404}])", "download failed nil"},
      // Both per-file methods check each file's MD5 as they complete it: a spoilt body is a
      // failed download, never an archive left for the verification.
      {3, R"([{"path": "mod_0.zip", "mode": "corrupt", "bytes": 4, "offset": 40}])", "download failed 1"},
      {2, R"([{"path": "mod_0.zip", "mode": "corrupt", "bytes": 4, "offset": 40}])", "download failed 1"},
  };
  AppConst::dowloadRetryTimes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.faults) + " type " + std::to_string(c.type));
    ClearInstalled();
    SetFaults(c.faults);
    ASSERT_TRUE(Run("AppConst.UseDownloadType = " + std::to_string(c.type) + "\nrecord(comp)\ncomp:StartDownload(4)"));
    ASSERT_TRUE(PumpUntilGlobal("done", 60));
    ExpectCases(std::string("check('last', events[#events], '") + c.last + "')\ncheck('finished', done, true)");
    EXPECT_FALSE(Extracted(0));
    EXPECT_FALSE(Extracted(1));
  }
  // An archive that goes missing between its download and the check fails the verification.
  ClearInstalled();
  SetFaults("[]");
  lua->Vm()->SetGlobal("zip0", (fs::path(ZvFramework::Util::DataZipPath()) / "mod_0.zip").string());
  ASSERT_TRUE(Run(R"(
    AppConst.UseDownloadType = 3
    record(comp)
    comp.onStartCompress = function(total)
      events[#events + 1] = 'compress ' .. total
      os.remove(zip0)
    end
    comp:StartDownload(4)
  )"));
  ASSERT_TRUE(PumpUntilGlobal("done", 60));
  ExpectCases("check('last', events[#events], 'verify failed 1 mod_0.zip')");
  EXPECT_FALSE(Extracted(0));
  AppConst::dowloadRetryTimes = 2;
}

TEST_F(DownloadComponentsTest, ResDownloadCompWithNothingPendingOrSkippingExtraction) {
  PublishModule();
  AppConst::UseDownloadType = ZvFramework::DownloadType::HttpClientDownload;
  ASSERT_TRUE(Run(kRecorder));
  // A module with nothing pending finishes at once, inside the call.
  ASSERT_TRUE(Run("comp:StartDownload(8)\nimmediately = done"));
  ExpectCases(R"(
    check('at once', immediately, true)
    check('events', table.concat(events, ', '), 'finished')
    check('needUpdate', comp.needUpdate, false)
  )");
  // With isSkipCompress the archives arrive and nothing is extracted.
  ASSERT_TRUE(Run("record(comp)\ncomp.isSkipCompress = true\ncomp:StartDownload(4)"));
  ASSERT_TRUE(PumpUntilGlobal("done"));
  ExpectCases("check('events', table.concat(events, ', '), 'download 2 of 2, finished')");
  EXPECT_TRUE(fs::exists(fs::path(ZvFramework::Util::DataZipPath()) / "mod_1.zip"));
  EXPECT_FALSE(Extracted(0));
  // Entries handed over by the script itself.
  ClearInstalled();
  ASSERT_TRUE(Run(R"(
    record(comp)
    comp.isSkipCompress = false
    comp:DownloadWithFiles(4, UpdateManager.Instance:GetModuleFileEntity(4))
  )"));
  ASSERT_TRUE(PumpUntilGlobal("done"));
  EXPECT_TRUE(Extracted(0));
  EXPECT_TRUE(Extracted(1));
}

TEST_F(DownloadComponentsTest, ResDownloadCompStoppedWhileCheckingOrExtractingCallsNothing) {
  PublishModule();
  AppConst::UseDownloadType = ZvFramework::DownloadType::NexoDownload;
  ASSERT_TRUE(Run(kRecorder));
  ASSERT_TRUE(
      Run("comp:StartDownload(4)\nfunction watch() if comp.decompressing then comp:Stop(); stopped = true end end"));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Global<bool>("stopped").value_or(false) && !Global<bool>("done").value_or(false) &&
         std::chrono::steady_clock::now() < end) {
    ASSERT_TRUE(Run("watch()"));
    engine::Player::Instance().StepFrame(1.0 / 30);
  }
  ASSERT_TRUE(Global<bool>("stopped").value_or(false)) << "the extraction phase was not seen";
  StepFrames(30);
  ExpectCases(R"(
    check('no end reported', done, false)
    check('last', string.sub(events[#events], 1, 8), 'compress')
    check('updateting', comp.updateting, false)
  )");
}

TEST_F(DownloadComponentsTest, NexoDownloadCompHandsTheFinishedRequestToLuaAndListeners) {
  zvtest::WriteFile(cdn() / "hello.txt", "hello from the cdn");
  ASSERT_TRUE(Run(R"(
    results = {}
    comp = NexoDownloadComp.Get()
    comp.onFinished = function(request)
      results[#results + 1] = request.responseCode .. ' ' .. request.text
      done = true
    end
    comp.url = base .. 'hello.txt'
    comp:Download()
  )"));
  auto* comp = engine::SceneObject::Find("NexoDownloadComp")->GetComponent<VuRaRu::Download::NexoDownloadComp>();
  ASSERT_NE(comp, nullptr);
  std::vector<long> native;
  comp->onCompelete.Add([&](const std::shared_ptr<engine::WebRequest>& r) { native.push_back(r->responseCode()); });
  ASSERT_TRUE(PumpUntilGlobal("done"));
  EXPECT_EQ(native, std::vector<long>{200});
  ASSERT_TRUE(Run("done = false\ncomp.url = base .. 'missing.txt'\ncomp:Download()"));
  ASSERT_TRUE(PumpUntilGlobal("done"));
  ExpectCases(R"(
    check('first', results[1], '200 hello from the cdn')
    check('missing', string.sub(results[2], 1, 3), '404')
    check('calls', #results, 2)
    check('error kept', comp.www.isHttpError, true)
  )");
  EXPECT_EQ(native, (std::vector<long>{200, 404}));
}

TEST_F(DownloadComponentsTest, WWWCompLoadsInOrderAndCopiesFiles) {
  zvtest::WriteFile(cdn() / "a.txt", "alpha");
  zvtest::WriteFile(cdn() / "b.txt", "beta");
  zvtest::WriteFile(package() / "c.txt", "gamma");
  ASSERT_TRUE(Run("package = '" + package().string() + "'\ndata = '" + data().string() + "'"));
  ASSERT_TRUE(Run(R"(
    go = SceneObject.Create('Loads')
    calls = 0
    WWWComp.DownloadFiles(go, {base .. 'a.txt', base .. 'b.txt', package .. '/c.txt'}, function(loads)
      calls = calls + 1
      texts = {}
      for i, load in pairs(loads) do texts[i + 1] = load.text end
      WWWComp.MoveFiles(go, {package .. '/c.txt', base .. 'b.txt'}, {data .. '/copy/c.txt', data .. '/copy/b.txt'},
        function() moved = true end)
    end)
  )"));
  ASSERT_TRUE(PumpUntilGlobal("moved"));
  ExpectCases(R"(
    check('calls', calls, 1)
    check('loads', table.concat(texts, ','), 'alpha,beta,gamma')
  )");
  EXPECT_EQ(zvtest::ReadFile(data() / "copy/c.txt"), "gamma");
  EXPECT_EQ(zvtest::ReadFile(data() / "copy/b.txt"), "beta");
}

TEST_F(DownloadComponentsTest, WWWCompFirstMoveFilesSeedsTheDataDirectory) {
  zvtest::WriteFile(package() / "version.txt", "manifest v1");
  zvtest::WriteFile(package() / "version_num.txt", "1");
  zvtest::WriteFile(package() / "init.txt", "lua/lua\r\n\nlua/lua_game\n");
  zvtest::WriteFile(package() / "lua/lua.assetbundle", "script bundle");
  zvtest::WriteFile(package() / "lua/lua_game.assetbundle", "game bundle");
  const fs::path tree = ZvFramework::Util::DataPath();
  const auto saved = engine::Application::platform();
  for (auto platform : {engine::RuntimePlatform::LinuxPlayer, engine::RuntimePlatform::Android}) {
    SCOPED_TRACE(engine::Application::PlatformName(platform));
    engine::Application::SetPlatform(platform);
    engine::SecureStore::DeleteKey("LocalVersion");
    zvtest::WriteFile(tree / "stale.txt", "from an older package");
    ASSERT_TRUE(
        Run("seeded = false\nWWWComp.FirstMoveFiles(SceneObject.Create('Seed'), function() seeded = true end)"));
    ASSERT_TRUE(PumpUntilGlobal("seeded"));
    EXPECT_FALSE(fs::exists(tree / "stale.txt"));
    EXPECT_EQ(zvtest::ReadFile(tree / "version.txt"), "manifest v1");
    EXPECT_EQ(zvtest::ReadFile(tree / "version_remote.txt"), "manifest v1");
    EXPECT_EQ(zvtest::ReadFile(tree / "version_num.txt"), "1");
    EXPECT_EQ(engine::SecureStore::GetString("LocalVersion", ""), AppConst::AppVersion());
    const bool android = platform == engine::RuntimePlatform::Android;
    EXPECT_EQ(fs::exists(tree / "lua/lua"), android);
    if (android) {
      EXPECT_EQ(zvtest::ReadFile(tree / "lua/lua_game"), "game bundle");
    }
  }
  engine::Application::SetPlatform(saved);
}

}  // namespace
