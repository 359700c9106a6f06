// Archives fetched from their own addresses: the parallel ranged parts of DownloadFilesTask and
// the one-at-a-time NexoDownloadFilesTask with its resume, against zvserve (with its faults)
// and nginx.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/app_const.h"
#include "download_fixture.h"
#include "support/nginx_cdn.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "update/download_files_task.h"
#include "update/nexo_download_files_task.h"
#include "update/update_manager.h"

namespace {

namespace fs = std::filesystem;
using ZvFramework::DownloadFilesTask;
using ZvFramework::DownloadTask;
using ZvFramework::FileEntityPtr;
using ZvFramework::NexoDownloadFilesTask;
using ZvFramework::NexoDownloadTask;

class TaskHost : public engine::Component {};

class PerFileDownloadTest : public zvtest::DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    m_retries = ZvFramework::AppConst::dowloadRetryTimes;
    m_timeout = DownloadTask::TIMEOUT;
    host = engine::SceneObject::Create("Tasks")->AddComponent<TaskHost>();
  }
  void TearDown() override {
    ZvFramework::AppConst::dowloadRetryTimes = m_retries;
    DownloadTask::TIMEOUT = m_timeout;
    DownloadTest::TearDown();
  }

  // Archives of about these payload sizes, each also published alone under its name.
  void PublishFiles(const std::vector<std::size_t>& payloads) {
    Publish(payloads);
    for (const auto& archive : archives)
      std::ofstream(cdn() / "res" / archive.name, std::ios::binary)
          .write(reinterpret_cast<const char*>(archive.bytes.data()),
                 static_cast<std::streamsize>(archive.bytes.size()));
  }
  std::vector<FileEntityPtr> Files(const std::string& base) {
    auto list = Entities();
    for (auto& e : list) {
      e->fileUrl = base + e->fileName;
      e->filePath = (zips() / e->fileName).string();
    }
    return list;
  }
  template <class Task>
  std::shared_ptr<Task> RunTask(std::vector<FileEntityPtr> files, double seconds = 30) {
    auto task = std::make_shared<Task>(std::move(files));
    EXPECT_TRUE(host->StartRoutine(task->Run()));
    EXPECT_TRUE(PumpUntil([&] { return task->isFinish(); }, seconds)) << "the task did not end";
    return task;
  }
  // The archive on disk is byte for byte the published one.
  void ExpectInstalled(std::size_t i) {
    EXPECT_EQ(zvtest::ReadBytes(zips() / archives[i].name), archives[i].bytes) << archives[i].name;
  }
  std::vector<std::string> RangesAsked(const std::string& name) const {
    std::vector<std::string> ranges;
    for (const auto& entry : m_server->Journal().Entries())
      if (entry["path"] == "/cdn/res/" + name) ranges.push_back(entry.value("range", ""));
    return ranges;
  }

  TaskHost* host = nullptr;

 private:
  int m_retries = 2;
  double m_timeout = 240;
};

TEST(DownloadTaskSplit, PartsCoverTheFileInAtMostFiveRangesOfAtLeastOneMebibyte) {
  using Parts = std::vector<std::pair<int64_t, int64_t>>;
  EXPECT_EQ(DownloadTask::SplitParts(3500000), (Parts{{0, 1166665}, {1166666, 2333331}, {2333332, 3499999}}));
  EXPECT_EQ(DownloadTask::SplitParts(200), (Parts{{0, 199}}));
  const int64_t mib = 1048576;
  EXPECT_EQ(DownloadTask::SplitParts(20 * mib), (Parts{{0, 4 * mib - 1},
                                                       {4 * mib, 8 * mib - 1},
                                                       {8 * mib, 12 * mib - 1},
                                                       {12 * mib, 16 * mib - 1},
                                                       {16 * mib, 20 * mib - 1}}));
  EXPECT_EQ(DownloadTask::SplitParts(2 * mib + 1), (Parts{{0, mib - 1}, {mib, 2 * mib}}));
  EXPECT_TRUE(DownloadTask::SplitParts(0).empty());
}

TEST_F(PerFileDownloadTest, BothMethodsFetchEveryArchiveFromZvserveAndNginx) {
  // One small file (one part), one of three parts, one of five; seven files exceed MaxDownload.
  PublishFiles({150, 3500000, 6 * 1048576, 10, 2000, 30000, 70});
  StartServer();
  zvtest::NginxCdn nginx(m_root / "nginx", cdn());
  std::vector<std::pair<std::string, std::string>> servers{{"zvserve", Host()}};
  if (!nginx.url.empty()) servers.emplace_back("nginx", nginx.url + "/res/");
  for (const auto& [server, base] : servers) {
    SCOPED_TRACE(server);
    fs::remove_all(zips());
    auto ranged = RunTask<DownloadFilesTask>(Files(base));
    EXPECT_EQ(ranged->failedList.Count(), 0u);
    for (std::size_t i = 0; i < archives.size(); ++i) ExpectInstalled(i);
    EXPECT_EQ(ranged->currentSize, ranged->allSize);
    EXPECT_FLOAT_EQ(ZvFramework::UpdateManager::Instance().percent, 1.0f);

    fs::remove_all(zips());
    auto single = RunTask<NexoDownloadFilesTask>(Files(base));
    EXPECT_EQ(single->failedList.Count(), 0u);
    for (std::size_t i = 0; i < archives.size(); ++i) ExpectInstalled(i);
    EXPECT_EQ(single->currentSize, single->allSize);
    // Nothing but the archives is left behind.
    EXPECT_EQ(ZipDirectory().size(), archives.size());
  }
  if (nginx.url.empty()) GTEST_LOG_(INFO) << "nginx is not installed: zvserve only";
  // The ranged method asked the second archive for exactly its three parts.
  const auto ranges = RangesAsked(archives[1].name);
  for (const char* part : {"bytes=0-", "bytes=1166", "bytes=2333"}) {
    bool seen = false;
    for (const auto& r : ranges) seen = seen || r.rfind(part, 0) == 0;
    EXPECT_TRUE(seen) << part;
  }
}

TEST_F(PerFileDownloadTest, RangedPartsFailClearlyOnBadAnswers) {
  PublishFiles({3500000});
  StartServer();
  DownloadTask::TIMEOUT = 2;
  struct Case {
    const char* faults;
    const char* error;
  };
  // The first request (no Range) asks for the length; the faults that spoil the parts match
  // only the ranged requests by skipping it (times counts every matching request).
  const Case cases[] = {
      {R"([{"path": "*.zip", "mode": "status", "status": 404}])", "HTTP 404"},
      {R"([{"path": "*.zip", "mode": "ignore-range"}])", "did not answer the range"},
      {R"([{"path": "*.zip", "mode": "stall", "stall_ms": 20000}])", ""},
      {R"([{"path": "*.zip", "mode": "reset"}])", ""},
      {R"([{"path": "*.zip", "mode": "truncate"}])", ""},
      // Only the parts misbehave ("range" skips the length request).
      {R"([{"path": "*.zip", "range": "bytes=*", "mode": "overlong"}])", "sent more than the"},
      {R"([{"path": "*.zip", "range": "bytes=*", "mode": "stall", "stall_ms": 20000}])", "timed out"},
      {R"([{"path": "*.zip", "range": "bytes=*", "mode": "reset"}])", ""},
      // The third part alone (the only range that starts with a 2).
      {R"([{"path": "*.zip", "range": "bytes=2*", "mode": "status", "status": 500}])", "status 500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    fs::remove_all(zips());  // each case from scratch, nothing to resume
    SetFaults(c.faults);
    auto task = RunTask<DownloadFilesTask>(Files(Host()));
    const auto failed = task->failedList.Snapshot();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0]->Error().find(c.error), std::string::npos) << failed[0]->Error();
    EXPECT_FALSE(failed[0]->Error().empty());
    // Nothing that failed is installed under the archive's name, and what the attempt kept
    // (never a byte outside a part's range) makes a whole file with the next one.
    EXPECT_FALSE(fs::exists(zips() / archives[0].name));
    SetFaults("[]");
    EXPECT_EQ(RunTask<DownloadFilesTask>(Files(Host()))->failedList.Count(), 0u);
    ExpectInstalled(0);
  }
}

TEST_F(PerFileDownloadTest, PartsAnsweredOutOfOrderOrWithoutALengthStillMakeTheFile) {
  PublishFiles({3500000});
  StartServer();
  const char* cases[] = {
      // The first part answers last: the others are written at their offsets before it.
      R"([{"path": "*.zip", "range": "bytes=0-*", "mode": "delay", "delay_ms": 1500}])",
      // Parts sent chunked: the bytes of the range are counted, not announced.
      R"([{"path": "*.zip", "range": "bytes=*", "mode": "no-length"}])",
  };
  for (const char* faults : cases) {
    SCOPED_TRACE(faults);
    fs::remove_all(zips());
    SetFaults(faults);
    auto task = RunTask<DownloadFilesTask>(Files(Host()));
    EXPECT_EQ(task->failedList.Count(), 0u);
    ExpectInstalled(0);
    EXPECT_EQ(ZipDirectory(), std::vector<std::string>{archives[0].name});
  }
}

TEST(DownloadTaskWriter, BatchesInAnyOrderLandAtTheirOffsets) {
  zvtest::TempDir dir;
  const fs::path archive = dir.path() / "a.zip";
  std::vector<std::uint8_t> bytes(10000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  auto task = std::make_shared<DownloadTask>();
  task->path = archive.string();
  task->length = static_cast<int64_t>(bytes.size());
  task->Expect(zvtest::LowerMd5(bytes));
  // Two parts, 0-4999 and 5000-9999, each in batches of 1000; the second part's batches first,
  // the first part's interleaved after them.
  auto batch = [&](int64_t from, int64_t to, int64_t at) {
    task->Write(from, to, at, {std::vector<std::uint8_t>(bytes.begin() + from + at, bytes.begin() + from + at + 1000)});
  };
  for (int64_t at = 0; at < 5000; at += 1000) batch(5000, 9999, at);
  for (int64_t at = 0; at < 5000; at += 1000) batch(0, 4999, at);
  task->subTaskFinish = true;
  task->ProcessWrite();
  EXPECT_TRUE(task->finish);
  EXPECT_EQ(task->Error(), "");
  EXPECT_EQ(zvtest::ReadBytes(archive), bytes);
  EXPECT_FALSE(fs::exists(DownloadTask::PartialPath(archive.string())));
}

// Answers every connection with a body of unknown length (no "content-length"), ended by the
// connection's close.
class NoLengthServer {
 public:
  NoLengthServer() {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_fd, 8);
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    m_thread = std::thread([this] {
      while (true) {
        const int client = accept(m_fd, nullptr, nullptr);
        if (client < 0 || m_stop) {
          if (client >= 0) close(client);
          return;
        }
        char buffer[4096];
        (void)recv(client, buffer, sizeof buffer, 0);
        const std::string answer = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(3000, 'x');
        (void)send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(client);
      }
    });
  }
  ~NoLengthServer() {
    m_stop = true;
    shutdown(m_fd, SHUT_RDWR);
    close(m_fd);
    m_thread.join();
  }
  int port = 0;

 private:
  int m_fd = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST_F(PerFileDownloadTest, AFileWithoutAnnouncedLengthIsNotSplitButFails) {
  PublishFiles({3000});
  NoLengthServer server;
  auto task = RunTask<DownloadFilesTask>(Files("http://127.0.0.1:" + std::to_string(server.port) + "/"));
  const auto failed = task->failedList.Snapshot();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0]->Error().find("no content-length"), std::string::npos) << failed[0]->Error();
  EXPECT_FALSE(fs::exists(zips() / archives[0].name));
}

TEST_F(PerFileDownloadTest, AFileThatCannotBeWrittenFailsAfterTheWriteRetries) {
  PublishFiles({5000});
  StartServer();
  auto files = Files(Host());
  // The archive's folder is a plain file: every write fails.
  fs::create_directories(zips());
  zvtest::WriteFile(zips() / "blocked", "x");
  files[0]->filePath = (zips() / "blocked" / files[0]->fileName).string();
  auto task = RunTask<DownloadFilesTask>(files);
  const auto failed = task->failedList.Snapshot();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0]->Error(), "该文件无法写入,可能已经被锁定了");
  EXPECT_TRUE(log->Contains("写入失败:"));

  // One at a time: every pass fails to write, and the file stays failed after the retries.
  ZvFramework::AppConst::dowloadRetryTimes = 2;
  const std::size_t asked = RangesAsked(archives[0].name).size();
  auto single = RunTask<NexoDownloadFilesTask>(files);
  const auto stillFailed = single->failedList.Snapshot();
  ASSERT_EQ(stillFailed.size(), 1u);
  EXPECT_NE(stillFailed[0]->error.find("写入失败"), std::string::npos) << stillFailed[0]->error;
  EXPECT_EQ(RangesAsked(archives[0].name).size(), asked + 3);
  EXPECT_TRUE(fs::is_regular_file(zips() / "blocked"));
}

TEST_F(PerFileDownloadTest, OneAtATimeRetriesInLaterPassesAndInstallsNothingBad) {
  PublishFiles({4000, 9000});
  StartServer();
  ZvFramework::AppConst::dowloadRetryTimes = 2;

  // A file the server never serves is tried three times and stays failed; the other arrives.
  SetFaults(R"([{"path": "*bundle_0.zip", "mode": "status", "status": 503}])");
  auto task = RunTask<NexoDownloadFilesTask>(Files(Host()));
  auto failed = task->failedList.Snapshot();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0]->path, (zips() / archives[0].name).string());
  EXPECT_EQ(RangesAsked(archives[0].name).size(), 3u);
  EXPECT_FALSE(fs::exists(zips() / archives[0].name));
  ExpectInstalled(1);
  EXPECT_TRUE(log->Contains("retryTimes = 2failedCount1"));

  // A body that does not match its MD5 is never installed; the next pass starts afresh.
  fs::remove_all(zips());
  const std::size_t before = RangesAsked(archives[1].name).size();
  SetFaults(R"([{"path": "*bundle_1.zip", "mode": "corrupt", "bytes": 3, "offset": 100, "times": 1}])");
  task = RunTask<NexoDownloadFilesTask>(Files(Host()));
  EXPECT_EQ(task->failedList.Count(), 0u);
  ExpectInstalled(0);
  ExpectInstalled(1);
  // Two whole requests: the spoilt body was not resumed.
  const auto asked = RangesAsked(archives[1].name);
  ASSERT_EQ(asked.size(), before + 2);
  EXPECT_EQ(asked[before], "");
  EXPECT_EQ(asked[before + 1], "");

  fs::remove_all(zips());
  SetFaults(R"([{"path": "*bundle_1.zip", "mode": "corrupt", "bytes": 3, "offset": 100}])");
  task = RunTask<NexoDownloadFilesTask>(Files(Host()));
  failed = task->failedList.Snapshot();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0]->error.find("md5 mismatch"), std::string::npos) << failed[0]->error;
  EXPECT_FALSE(fs::exists(zips() / archives[1].name));
  EXPECT_FALSE(fs::exists(NexoDownloadTask::PartialPath((zips() / archives[1].name).string())));
}

TEST_F(PerFileDownloadTest, AnInterruptedLargeDownloadContinuesFromTheBytesOnDisk) {
  PublishFiles({50 * 1048576});
  StartServer();
  ZvFramework::AppConst::dowloadRetryTimes = 0;
  const fs::path archive = zips() / archives[0].name;
  const fs::path partial = NexoDownloadTask::PartialPath(archive.string());
  const auto full = static_cast<int64_t>(archives[0].bytes.size());

  // The connection breaks after half of the body.
  SetFaults(R"([{"path": "*.zip", "mode": "reset", "times": 1}])");
  auto task = RunTask<NexoDownloadFilesTask>(Files(Host()), 60);
  ASSERT_EQ(task->failedList.Count(), 1u);
  EXPECT_FALSE(fs::exists(archive));
  ASSERT_TRUE(fs::exists(partial));
  const auto kept = static_cast<int64_t>(fs::file_size(partial));
  EXPECT_GT(kept, full / 4);
  EXPECT_LT(kept, full);

  // The next attempt asks only for the rest and checks the whole file.
  task = RunTask<NexoDownloadFilesTask>(Files(Host()), 60);
  EXPECT_EQ(task->failedList.Count(), 0u);
  const auto ranges = RangesAsked(archives[0].name);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[1], "bytes=" + std::to_string(kept) + "-");
  ExpectInstalled(0);
  EXPECT_FALSE(fs::exists(partial));

  // A server that ignores the range sends the whole file again: it replaces the kept bytes.
  fs::remove(archive);
  std::ofstream(partial, std::ios::binary).write(reinterpret_cast<const char*>(archives[0].bytes.data()), 1000);
  SetFaults(R"([{"path": "*.zip", "mode": "ignore-range"}])");
  task = RunTask<NexoDownloadFilesTask>(Files(Host()), 60);
  EXPECT_EQ(task->failedList.Count(), 0u);
  ExpectInstalled(0);

  // Kept bytes that are not the file's own fail the check and are thrown away.
  fs::remove(archive);
  std::vector<std::uint8_t> wrong(archives[0].bytes.begin(), archives[0].bytes.begin() + 1000);
  wrong[10] ^= 0xFF;
  std::ofstream(partial, std::ios::binary).write(reinterpret_cast<const char*>(wrong.data()), 1000);
  SetFaults("[]");
  task = RunTask<NexoDownloadFilesTask>(Files(Host()), 60);
  ASSERT_EQ(task->failedList.Count(), 1u);
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_FALSE(fs::exists(partial));
}

// The bytes of each part that the record beside the partial file says are on disk.
std::vector<int64_t> RecordedParts(const fs::path& record) {
  std::ifstream in(record);
  std::vector<int64_t> done;
  std::string key;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    int64_t from = 0, to = 0, bytes = 0;
    if (fields >> key >> from >> to >> bytes && key == "part") done.push_back(bytes);
  }
  return done;
}

TEST_F(PerFileDownloadTest, AnInterruptedSplitDownloadFetchesOnlyTheMissingBytesNextTime) {
  PublishFiles({50 * 1048576});
  StartServer();
  const fs::path archive = zips() / archives[0].name;
  const fs::path partial = DownloadTask::PartialPath(archive.string());
  const fs::path record = DownloadTask::PartsPath(archive.string());
  const auto full = static_cast<int64_t>(archives[0].bytes.size());

  // Every part's connection breaks after half of its range.
  SetFaults(R"([{"path": "*.zip", "range": "bytes=*", "mode": "reset"}])");
  auto task = RunTask<DownloadFilesTask>(Files(Host()), 60);
  ASSERT_EQ(task->failedList.Count(), 1u);
  EXPECT_FALSE(fs::exists(archive));
  ASSERT_TRUE(fs::exists(partial));
  const auto parts = RecordedParts(record);
  const auto split = DownloadTask::SplitParts(full);
  ASSERT_EQ(parts.size(), split.size());
  ASSERT_EQ(split.size(), 5u);
  int64_t kept = 0;
  for (std::size_t i = 0; i < split.size(); ++i) {
    const int64_t size = split[i].second - split[i].first + 1;
    EXPECT_GT(parts[i], size / 4) << i;
    EXPECT_LT(parts[i], size) << i;
    kept += parts[i];
  }

  // The next attempt asks each part for the rest only, and checks the whole file.
  SetFaults("[]");
  const auto sentBefore = m_server->CdnBytesSent();
  const std::size_t askedBefore = RangesAsked(archives[0].name).size();
  task = RunTask<DownloadFilesTask>(Files(Host()), 60);
  EXPECT_EQ(task->failedList.Count(), 0u);
  ExpectInstalled(0);
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_FALSE(fs::exists(record));
  const auto sent = m_server->CdnBytesSent();
  EXPECT_EQ(sent.ranged - sentBefore.ranged, static_cast<uint64_t>(full - kept)) << "the parts sent only the rest";
  const auto asked = RangesAsked(archives[0].name);
  ASSERT_EQ(asked.size(), askedBefore + 1 + split.size());  // the length request, then the parts
  for (std::size_t i = 0; i < split.size(); ++i) {
    const std::string rest =
        "bytes=" + std::to_string(split[i].first + parts[i]) + "-" + std::to_string(split[i].second);
    EXPECT_NE(std::find(asked.begin() + static_cast<std::ptrdiff_t>(askedBefore), asked.end(), rest), asked.end())
        << rest;
  }
}

TEST_F(PerFileDownloadTest, APartThatNeverFinishesTimesOutAndTheNextAttemptCompletesIt) {
  PublishFiles({3500000});
  StartServer();
  DownloadTask::TIMEOUT = 2;
  const auto split = DownloadTask::SplitParts(static_cast<int64_t>(archives[0].bytes.size()));
  ASSERT_EQ(split.size(), 3u);
  // The second part (the only range that starts with a 1) sends 100000 bytes, then nothing.
  SetFaults(R"([{"path": "*.zip", "range": "bytes=1*", "mode": "stall", "bytes": 100000, "stall_ms": 20000}])");
  auto task = RunTask<DownloadFilesTask>(Files(Host()));
  ASSERT_EQ(task->failedList.Count(), 1u);
  const auto parts = RecordedParts(DownloadTask::PartsPath((zips() / archives[0].name).string()));
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], split[0].second + 1);
  EXPECT_GT(parts[1], 90000);
  EXPECT_LE(parts[1], 100000);
  EXPECT_EQ(parts[2], split[2].second - split[2].first + 1);

  SetFaults("[]");
  const std::size_t before = RangesAsked(archives[0].name).size();
  task = RunTask<DownloadFilesTask>(Files(Host()));
  EXPECT_EQ(task->failedList.Count(), 0u);
  ExpectInstalled(0);
  // The complete parts are not asked again.
  const auto asked = RangesAsked(archives[0].name);
  ASSERT_EQ(asked.size(), before + 2);
  EXPECT_EQ(asked[before], "");
  EXPECT_EQ(asked[before + 1],
            "bytes=" + std::to_string(split[1].first + parts[1]) + "-" + std::to_string(split[1].second));
}

TEST_F(PerFileDownloadTest, KeptPartsThatDoNotBelongToTheFileAreNotResumed) {
  PublishFiles({3500000});
  StartServer();
  const fs::path archive = zips() / archives[0].name;
  const fs::path partial = DownloadTask::PartialPath(archive.string());
  const fs::path record = DownloadTask::PartsPath(archive.string());
  struct Case {
    const char* name;
    std::function<void()> spoil;
    bool fails;  // the spoilt bytes are only found by the check at the end
  };
  const Case cases[] = {
      {"a record of another version of the archive",
       [&] {
         std::string text = zvtest::ReadFile(record);
         text.replace(text.find(archives[0].md5), 32, std::string(32, '0'));
         zvtest::WriteFile(record, text);
       },
       false},
      {"a partial file of another length", [&] { fs::resize_file(partial, 1000); }, false},
      {"a record that does not parse", [&] { zvtest::WriteFile(record, "length x\n"); }, false},
      {"kept bytes that are not the file's",
       [&] {
         std::fstream file(partial, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(10);
         file.put(static_cast<char>(~archives[0].bytes[10]));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(zips());
    SetFaults(R"([{"path": "*.zip", "range": "bytes=*", "mode": "reset"}])");
    ASSERT_EQ(RunTask<DownloadFilesTask>(Files(Host()))->failedList.Count(), 1u);
    ASSERT_TRUE(fs::exists(record));
    c.spoil();
    SetFaults("[]");
    const std::size_t before = RangesAsked(archives[0].name).size();
    auto task = RunTask<DownloadFilesTask>(Files(Host()));
    const auto asked = RangesAsked(archives[0].name);
    if (c.fails) {
      const auto failed = task->failedList.Snapshot();
      ASSERT_EQ(failed.size(), 1u);
      EXPECT_NE(failed[0]->Error().find("md5 mismatch"), std::string::npos) << failed[0]->Error();
      EXPECT_FALSE(fs::exists(archive));
      // Nothing is kept for a later attempt, which starts afresh.
      EXPECT_FALSE(fs::exists(partial));
      EXPECT_FALSE(fs::exists(record));
      task = RunTask<DownloadFilesTask>(Files(Host()));
      EXPECT_EQ(task->failedList.Count(), 0u);
      ExpectInstalled(0);
      continue;
    }
    EXPECT_EQ(task->failedList.Count(), 0u);
    ExpectInstalled(0);
    // Started afresh: every part from its first byte.
    ASSERT_EQ(asked.size(), before + 4);
    for (const auto& [from, to] : DownloadTask::SplitParts(static_cast<int64_t>(archives[0].bytes.size()))) {
      const std::string whole = "bytes=" + std::to_string(from) + "-" + std::to_string(to);
      EXPECT_NE(std::find(asked.begin() + static_cast<std::ptrdiff_t>(before), asked.end(), whole), asked.end())
          << whole;
    }
  }
}

}  // namespace
