// The version reply's "down_type" picks how a module's archives arrive: the update service
// answers each method, the version check and the start-up resource update run for real (the
// module stays pending), and the script's ResDownloadComp then fetches, verifies and extracts the
// module with that method, from zvserve's CDN and from nginx serving the same tree. What other
// methods left half-done for those archives is gone once they are in place.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_main.h"
#include "core/app_const.h"
#include "crypto/des_encrypt.h"
#include "download/partial_files.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/scene/component.h"
#include "formats/version_manifest.h"
#include "local_server.h"
#include "luahost/util.h"
#include "serve_config.h"
#include "shell/lua_checks.h"
#include "support/nginx_cdn.h"
#include "support/pump_frames.h"
#include "update/check_game_version.h"
#include "update/get_update_files_task.h"
#include "update/update_manager.h"
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;
using VuRaRu::Download::PartialFiles;
using ZvFramework::AppConst;
using ZvFramework::UpdateManager;
using ZvFramework::Util;

constexpr const char* kDesKey = "dT9#kq2W";  // test key material only
constexpr int32_t kModule = 4;

class RoutineHost : public engine::Component {};
RoutineHost* g_host = nullptr;

class DownloadTypeFlowTest : public zvtest::LuaCheckTest {
 protected:
  void SetUp() override {
    LuaCheckTest::SetUp();
    AppConst::Environment = "DEV";
    ZvFramework::DESEncrypt::KEY = kDesKey;
    engine::SceneObject::Create("Dispatcher")->AddComponent<engine::MainThreadDispatcher>();
    g_host = engine::SceneObject::Create("AppMain")->AddComponent<RoutineHost>();
    Version::CheckGameVersion::SetRoutineHost([]() -> engine::Component* { return g_host; });
    UpdateManager::Instance().ResetForTests();
    Publish();
    zvserve::ServerOptions options;
    options.cdnDir = cdn();
    options.desKey = kDesKey;
    options.telemetryLog = m_root / "state/telemetry.jsonl";
    m_server = std::make_unique<zvserve::LocalServer>(std::move(options));
    m_server->Start();
    AppConst::CheckStopServerUrl = m_server->BaseUrl() + "/CheckStopServerUrl";
    AppConst::UpdateUrl = m_server->BaseUrl() + "/UpdateUrl";
  }
  void TearDown() override {
    m_server->Stop();
    Version::CheckGameVersion::SetRoutineHost([]() -> engine::Component* { return ZvFramework::AppMain::Instance(); });
    g_host = nullptr;
    UpdateManager::Instance().ResetForTests();
    LuaCheckTest::TearDown();
  }

  fs::path cdn() const { return m_root / "cdn"; }

  // Version 2 on the CDN: a base archive and a module of three archives (one large enough to be
  // fetched in parallel parts), each also alone under its name, as the publisher lays them out.
  void Publish() {
    std::mt19937 random(99);
    std::vector<ZvFramework::ManifestEntry> entries;
    std::vector<uint8_t> data;
    const std::vector<std::tuple<std::string, std::size_t, int32_t>> archives = {
        {"base", 2000, 0}, {"mod_big", 2600000, kModule}, {"mod_small", 500, kModule}, {"mod_mid", 90000, kModule}};
    for (const auto& [name, size, module] : archives) {
      std::vector<uint8_t> payload(size);
      for (auto& b : payload) b = static_cast<uint8_t>(random());
      const auto zip = zvpack::WriteZip({{name, payload}});
      zvtest::WriteFile(cdn() / (name + ".zip"), std::string(zip.begin(), zip.end()));
      ZvFramework::ManifestEntry entry;
      entry.fileName = name + ".zip";
      entry.md5 = Util::md5file((cdn() / entry.fileName).string());
      entry.size = static_cast<int64_t>(zip.size());
      entry.check = "v2";
      entry.module = module;
      entry.startPos = static_cast<uint32_t>(data.size());
      data.insert(data.end(), zip.begin(), zip.end());
      entry.endPos = static_cast<uint32_t>(data.size() - 1);
      entries.push_back(entry);
      payloads.emplace_back(name, std::move(payload));
    }
    const auto manifest = ZvFramework::VersionManifest::Write(entries);
    zvtest::WriteFile(cdn() / "version.txt", std::string(manifest.begin(), manifest.end()));
    zvtest::WriteFile(cdn() / "res_bundle_data.dat", std::string(data.begin(), data.end()));
    zvtest::WriteFile(cdn() / "version_num.txt", "2");
  }

  // The player's data as version 1 left it: nothing of version 2 fetched yet.
  void ResetLocal() {
    std::error_code ec;
    fs::remove_all(Util::DataPath(), ec);
    fs::remove_all(Util::DataZipPath(), ec);
    fs::create_directories(Util::DataZipPath());
    zvtest::WriteFile(fs::path(Util::DataPath()) / "version_num.txt", "1");
    const auto empty = ZvFramework::VersionManifest::Write({});
    zvtest::WriteFile(fs::path(Util::DataPath()) / "version.txt", std::string(empty.begin(), empty.end()));
    ZvFramework::GetUpdateFilesTask::DropCachedManifest();
    UpdateManager::Instance().ResetForTests();
  }

  bool Extracted(const std::string& name) const {
    for (const auto& [archive, payload] : payloads)
      if (archive == name) {
        const fs::path file = fs::path(Util::DataPath()) / name;
        return fs::exists(file) && zvtest::ReadFile(file) == std::string(payload.begin(), payload.end());
      }
    return false;
  }

  bool Pump(const std::function<bool()>& done, double seconds = 60) { return zvtest::PumpFrames(done, seconds); }

  // The module archives' requests to the CDN since `from`: path and range.
  std::vector<std::pair<std::string, std::string>> ModuleRequests(std::size_t from) const {
    std::vector<std::pair<std::string, std::string>> list;
    const auto entries = m_server->Journal().Entries();
    for (std::size_t i = from; i < entries.size(); ++i) {
      const std::string path = entries[i].value("path", "");
      if (entries[i]["service"] == "cdn" && path.find("/mod_") != std::string::npos)
        list.emplace_back(path, entries[i].value("range", ""));
    }
    return list;
  }

  std::vector<std::pair<std::string, std::vector<uint8_t>>> payloads;
  std::unique_ptr<zvserve::LocalServer> m_server;
};

TEST_F(DownloadTypeFlowTest, TheVersionRepliesDownTypeSelectsTheMethodThatBringsTheModule) {
  zvtest::NginxCdn nginx(m_root / "nginx", cdn());
  std::vector<std::pair<std::string, std::string>> servers{{"zvserve", m_server->BaseUrl() + "/cdn"}};
  if (!nginx.url.empty()) servers.emplace_back("nginx", nginx.url);
  ASSERT_TRUE(Run(R"(
    comp = ResDownloadComp.ResDownload(SceneObject.Create('Module'))
    comp.onStartDownload = function(count) events[#events + 1] = 'download ' .. count end
    comp.onStartCompress = function() events[#events + 1] = 'compress' end
    comp.onFinished = function()
      events[#events + 1] = 'finished'
      UpdateManager.Instance:Complete(4)
      done = true
    end
    comp.onDownloadFailed = function() events[#events + 1] = 'download failed'; done = true end
    comp.onVerifyFailed = function() events[#events + 1] = 'verify failed'; done = true end
    comp.onCompressFailed = function(text) events[#events + 1] = 'compress failed ' .. text; done = true end
  )"));
  for (const auto& [server, base] : servers) {
    for (int type : {1, 2, 3}) {
      SCOPED_TRACE(server + " down_type " + std::to_string(type));
      ResetLocal();
      AppConst::UseDownloadType = ZvFramework::DownloadType::NewDownload;
      m_server->SetConfig(zvserve::ServeConfig::FromJson(nlohmann::json{
          {"update",
           {{"version", AppConst::Version},
            {"down_type", std::to_string(type)},
            {"urls", nlohmann::json::array({base})}}}}.dump()));

      // The version check and the start-up update: the base archive arrives, the module waits.
      auto check = Version::CheckGameVersion::Create();
      std::vector<std::pair<bool, bool>> completions;
      check->OnComplete.Add([&](bool isHotres, bool isSucces) { completions.emplace_back(isHotres, isSucces); });
      check->Start();
      ASSERT_TRUE(Pump([&] { return !completions.empty(); })) << "the start-up update did not end";
      ASSERT_EQ(completions[0], std::make_pair(true, true));
      EXPECT_EQ(static_cast<int>(AppConst::UseDownloadType), type);
      EXPECT_EQ(UpdateManager::Instance().hotresUpdateUrl, base);
      EXPECT_TRUE(Extracted("base"));
      EXPECT_TRUE(UpdateManager::Instance().NeedUpdate(kModule));
      EXPECT_FALSE(Extracted("mod_big"));

      // What the other methods left of an earlier attempt at the module: junk they would resume.
      const auto archivePath = [](const char* name) {
        return (fs::path(Util::DataZipPath()) / (std::string(name) + ".zip")).string();
      };
      std::vector<std::string> planted;
      for (const char* name : {"mod_big", "mod_mid"}) {
        if (type != 2) planted.push_back(PartialFiles::ResumedPath(archivePath(name)));
        if (type != 3) {
          planted.push_back(PartialFiles::RangedPath(archivePath(name)));
          planted.push_back(PartialFiles::RangedRecordPath(archivePath(name)));
        }
      }
      for (const auto& path : planted) zvtest::WriteFile(path, "left by another method");

      // The script brings the module up to date.
      const std::size_t before = m_server->Journal().Entries().size();
      ASSERT_TRUE(Run("events = {}\ndone = false\ncomp:StartDownload(4)"));
      ASSERT_TRUE(Pump([&] { return Global<bool>("done").value_or(false); }));
      ExpectCases("check('events', table.concat(events, ', '), 'download 3, compress, finished')");
      for (const char* name : {"mod_big", "mod_small", "mod_mid"}) EXPECT_TRUE(Extracted(name)) << name;
      EXPECT_FALSE(UpdateManager::Instance().NeedUpdate(kModule));
      for (const auto& path : planted) EXPECT_FALSE(fs::exists(path)) << "left behind: " << path;

      // How the archives were asked for shows the method (the journal sees zvserve's CDN only).
      if (server != "zvserve") continue;
      const auto asked = ModuleRequests(before);
      const auto count = [&](const std::string& path, const std::string& rangePrefix) {
        int n = 0;
        for (const auto& [p, r] : asked) n += p == "/cdn/" + path && r.rfind(rangePrefix, 0) == 0;
        return n;
      };
      if (type == 3) {
        // A length request, then two parallel parts for the large archive.
        EXPECT_EQ(count("mod_big.zip", ""), 3) << nlohmann::json(asked).dump();
        EXPECT_EQ(count("mod_big.zip", "bytes=0-"), 1);
        EXPECT_EQ(count("mod_big.zip", "bytes=1"), 1);
      } else if (type == 2) {
        // One whole request per archive.
        EXPECT_EQ(asked.size(), 3u) << nlohmann::json(asked).dump();
        for (const auto& [p, r] : asked) EXPECT_EQ(r, "") << p;
      } else {
        EXPECT_TRUE(asked.empty()) << "the ranged downloader reads the data file";
      }
    }
  }
  if (nginx.url.empty()) GTEST_LOG_(INFO) << "nginx is not installed: zvserve only";
}

}  // namespace
