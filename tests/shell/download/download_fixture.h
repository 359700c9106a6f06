#pragma once
// A shell per test with the main-thread dispatcher running and, on demand, the local CDN serving
// a "res_bundle_data.dat" made of real zip archives that lie back to back, as the publisher lays
// them out.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_const.h"
#include "download/downloader.h"
#include "download/file_check.h"
#include "download/i_download_progress_sink.h"
#include "download/request.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/runtime/player.h"
#include "engine/scene/scene_object.h"
#include "formats/file_entity.h"
#include "local_server.h"
#include "serve_config.h"
#include "shell/shell_fixture.h"
#include "support/pump_frames.h"
#include "zip_writer.h"

namespace zvtest {

struct PublishedArchive {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string md5;  // lower case, as the manifest writes it
};

inline std::string LowerMd5(const std::vector<std::uint8_t>& bytes) {
  std::string digest = VuRaRu::FileCheck::Digest(bytes, 0, static_cast<std::int64_t>(bytes.size()));
  for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return digest;
}

// Records what a download reports.
struct RecordingProgressSink : Download::IDownloadProgressSink {
  struct Shown {
    float percent;
    std::string description;
  };
  void OnDownloadBegin(std::int64_t totalBytes, std::int32_t archiveCount) override {
    ++begins;
    total = totalBytes;
    archives = archiveCount;
  }
  void OnDownloadBytes(std::int64_t doneBytes) override { bytes.push_back(doneBytes); }
  void OnDownloadProgress(float percent, const std::string& description) override {
    shown.push_back({percent, description});
  }
  void OnArchiveWritten() override { ++written; }
  void OnDownloadWaiting(int seconds) override { waiting.push_back(seconds); }

  int begins = 0;
  std::int64_t total = -1;
  std::int32_t archives = -1;
  std::vector<std::int64_t> bytes;
  std::vector<Shown> shown;
  int written = 0;
  std::vector<int> waiting;
};

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DownloadTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    engine::SceneObject::Create("Dispatcher")->AddComponent<engine::MainThreadDispatcher>();
    ZvFramework::AppConst::Environment = "DEV";  // LOG lines are silent in production; tests read them
    m_savedMerge = ZvFramework::AppConst::downloadMergeFile;
    m_savedMergeCount = VuRaRu::Downloader::MaxMergeCount;
    m_savedTimeout = VuRaRu::Download::Request::TIMEOUT;
    log = std::make_unique<LogCapture>();  // after the engine reset, which drops handlers
  }
  void TearDown() override {
    log.reset();
    if (m_server) m_server->Stop();
    ZvFramework::AppConst::downloadMergeFile = m_savedMerge;
    VuRaRu::Downloader::MaxMergeCount = m_savedMergeCount;
    VuRaRu::Download::Request::TIMEOUT = m_savedTimeout;
    ShellTest::TearDown();
  }

  // Real zip archives of about the given payload sizes, written back to back into the data file.
  // `gapAfter[i]` bytes of filler follow archive i (none when absent).
  void Publish(const std::vector<std::size_t>& payloads, const std::vector<std::size_t>& gapAfter = {}) {
    archives.clear();
    std::vector<std::uint8_t> data;
    std::mt19937 random(1234);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
      std::vector<std::uint8_t> payload(payloads[i]);
      for (auto& b : payload) b = static_cast<std::uint8_t>(random());
      PublishedArchive archive;
      archive.name = "bundle_" + std::to_string(i) + ".zip";
      archive.bytes = zvpack::WriteZip({{"bundle_" + std::to_string(i), payload}});
      archive.start = static_cast<std::uint32_t>(data.size());
      archive.end = static_cast<std::uint32_t>(data.size() + archive.bytes.size() - 1);
      archive.md5 = LowerMd5(archive.bytes);
      data.insert(data.end(), archive.bytes.begin(), archive.bytes.end());
      if (i < gapAfter.size()) data.insert(data.end(), gapAfter[i], 0xEE);
      archives.push_back(std::move(archive));
    }
    std::filesystem::create_directories(cdn() / "res");
    std::ofstream(cdn() / "res" / "res_bundle_data.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }

  void StartServer(const std::string& configJson = "{}") {
    zvserve::ServerOptions options;
    options.cdnDir = cdn();
    options.telemetryLog = m_root / "state/telemetry.jsonl";
    options.config = zvserve::ServeConfig::FromJson(configJson);
    m_server = std::make_unique<zvserve::LocalServer>(std::move(options));
    m_server->Start();
  }
  // Replaces the CDN's faults, e.g. R"([{"path": "*", "mode": "status", "status": 404}])".
  void SetFaults(const std::string& faultsJson) {
    m_server->SetConfig(zvserve::ServeConfig::FromJson(R"({"cdn": {"faults": )" + faultsJson + "}}"));
  }
  std::string Host() const { return m_server->BaseUrl() + "/cdn/res/"; }

  // Manifest entries of the published archives (all of them, or those given).
  std::vector<ZvFramework::FileEntityPtr> Entities(std::vector<std::size_t> which = {}) const {
    if (which.empty())
      for (std::size_t i = 0; i < archives.size(); ++i) which.push_back(i);
    std::vector<ZvFramework::FileEntityPtr> list;
    for (std::size_t i : which) {
      auto entity = std::make_shared<ZvFramework::FileEntity>();
      entity->fileName = archives[i].name;
      entity->md5 = archives[i].md5;
      entity->size = static_cast<std::int64_t>(archives[i].bytes.size());
      entity->startPos = archives[i].start;
      entity->endPos = archives[i].end;
      list.push_back(entity);
    }
    return list;
  }

  // The CDN's requests for the data file, oldest first.
  nlohmann::json DataRequests() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : m_server->Journal().Entries())
      if (entry["service"] == "cdn" && entry["path"] == "/cdn/res/res_bundle_data.dat") list.push_back(entry);
    return list;
  }

  // Steps frames (calling `perFrame` before each) until `done` holds; false after `seconds` of
  // wall time without it.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 15.0, const std::function<void()>& perFrame = {}) {
    return zvtest::PumpFrames(done, seconds, perFrame);
  }

  // Waits without stepping a frame until `done` holds; false after `seconds` of wall time.
  static bool WaitWithoutFrames(const std::function<bool()>& done, double seconds = 15.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // The names in the zip directory, temporary files included, relative to it.
  std::vector<std::string> ZipDirectory() const {
    std::vector<std::string> names;
    std::error_code ec;
    if (!std::filesystem::exists(zips(), ec)) return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(zips()))
      if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), zips()).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path cdn() const { return m_root / "cdn"; }
  std::filesystem::path zips() const { return m_root / "zips"; }

  std::vector<PublishedArchive> archives;
  std::unique_ptr<LogCapture> log;
  std::unique_ptr<zvserve::LocalServer> m_server;

 private:
  int m_savedMerge = 1;
  std::uint32_t m_savedMergeCount = 0;
  int m_savedTimeout = 60;
};

}  // namespace zvtest
