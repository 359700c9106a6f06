// The multi-file downloader against the local CDN: order of retries, requests in flight, the end
// of a run with a unit that fails for good, the running byte count, and stopping.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download/downloader.h"
#include "engine/web/network_thread.h"
#include "shell/download/download_fixture.h"

using namespace VuRaRu;
using namespace VuRaRu::Download;

namespace {

// Runs a Downloader against published archives and checks what its listeners, its counters and the
// server's journal saw. Config turns the archives into a configuration whose listeners fill
// completions, completed and errors; Run then steps frames, calling Update before each, until a
// completion is recorded. Publish has to come before Config, which copies the archive list, and
// StartServer before Host, which asks the server for its address. Faults set on the server decide
// which attempts fail or stay open.
class DownloaderTest : public zvtest::DownloadTest {
 protected:
  std::shared_ptr<DownloaderConfig> Config(const std::string& host, bool merge) {
    std::vector<std::string> names, md5s;
    std::vector<std::uint32_t> starts, ends;
    for (const auto& a : archives) {
      names.push_back(a.name);
      md5s.push_back(a.md5);
      starts.push_back(a.start);
      ends.push_back(a.end);
    }
    // The 3 is the retry count per tier. With the digests set below, a unit gets up to nine tries.
    auto config = std::make_shared<DownloaderConfig>(host, 3, names);
    config->SetMD5(md5s);
    config->startPositions = starts;
    config->endPositions = ends;
    config->integrationFileName = "res_bundle_data.dat";
    config->isMergeFile = merge;
    config->OnComplete.Add([this](bool ok) { completions.push_back(ok); });
    config->OnFileComplete.Add(
        [this](const std::string&, const ByteArray& buff, const std::shared_ptr<DownloadData>& d) {
          completed.push_back(d->GetSaveFileStr());
          // This compares pointers, not contents: the listener is handed the unit's own buffer.
          EXPECT_EQ(buff, d->Buff);
        });
    config->OnFileError.Add([this](const std::string& url, const std::string& file, const std::string& reason,
                                   const std::shared_ptr<DownloadData>& d) {
      errors.push_back({url, file, reason, d->GetSaveFileStr()});
    });
    return config;
  }

  // True means that the run ended, not that it succeeded, so callers also have to look at
  // completions.
  bool Run(Downloader& downloader, double seconds = 15.0) {
    return PumpUntil([&] { return !completions.empty(); }, seconds, [&] { downloader.Update(); });
  }

  // file is the data file that the units share; names tells which archives the failed unit held.
  struct Error {
    std::string url, file, reason, names;
  };
  std::vector<bool> completions;
  std::vector<std::string> completed;
  std::vector<Error> errors;
};

TEST_F(DownloaderTest, RetriesGoBeforeUnitsNotYetTried) {
  Publish({3000, 3000, 3000});
  StartServer();
  // With "times" at 1 only the first request fails, so the retry of the same unit gets its data.
  SetFaults(R"([{"path": "*res_bundle_data.dat", "mode": "status", "status": 500, "times": 1}])");
  Downloader downloader(Config(Host(), false));
  // With one request at a time, the order in the journal is the order in which the downloader
  // picked its units.
  downloader.SetConcurrentCount(1);
  downloader.Start();
  ASSERT_TRUE(Run(downloader));
  EXPECT_EQ(completions, std::vector<bool>{true});

  const auto requests = DataRequests();
  // Three archives and one retry.
  ASSERT_EQ(requests.size(), 4u);
  auto range = [&](std::size_t i) {
    return "bytes=" + std::to_string(archives[i].start) + "-" + std::to_string(archives[i].end);
  };
  EXPECT_EQ(requests[0]["range"], range(0));
  EXPECT_EQ(requests[1]["range"], range(0)) << "the failed unit is asked for again first";
  EXPECT_NE(requests[1]["target"].get<std::string>().find('?'), std::string::npos)
      << "a retry is not served from a cache";
  EXPECT_EQ(requests[2]["range"], range(1));
  EXPECT_EQ(requests[2]["target"].get<std::string>().find('?'), std::string::npos);
  EXPECT_EQ(requests[3]["range"], range(2));
  EXPECT_EQ(downloader.Units()[0]->FailedReason.rfind("1: web request httperror error: 500", 0), 0u)
      << downloader.Units()[0]->FailedReason;
}

TEST_F(DownloaderTest, KeepsTenRequestsInFlight) {
  Publish(std::vector<std::size_t>(25, 2000));
  StartServer();
  // The delay holds requests open long enough for the limit to be reached; 25 units are more than
  // twice that limit.
  SetFaults(R"([{"path": "*res_bundle_data.dat", "mode": "delay", "delay_ms": 150}])");
  Downloader downloader(Config(Host(), false));
  downloader.SetConcurrentCount(Downloader::ConcurrentCount);
  downloader.Start();
  int most = 0;
  int mostEngine = 0;
  ASSERT_TRUE(PumpUntil([&] { return !completions.empty(); }, 15.0,
                        [&] {
                          // The count is sampled before Update in each frame, which Run has no
                          // place for, so PumpUntil is called directly.
                          most = std::max(most, downloader.InFlightCount());
                          mostEngine = std::max(mostEngine, engine::detail::NetworkThread::Instance().RunningCount());
                          downloader.Update();
                        }));
  EXPECT_EQ(most, 10);
  // Only an upper bound: the network thread's count is read a moment after the downloader's and
  // may already have dropped.
  EXPECT_LE(mostEngine, 10);
  EXPECT_EQ(completions, std::vector<bool>{true});
  EXPECT_EQ(completed.size(), 25u);
  EXPECT_EQ(DataRequests().size(), 25u);
}

TEST_F(DownloaderTest, AUnitFailingForGoodEndsTheRunWithFalseAfterAllOthers) {
  Publish(std::vector<std::size_t>(12, 2000));
  // This has to happen before Config copies the digests. The bytes arrive intact, yet each answer
  // for this unit fails its check.
  archives[4].md5 = std::string(32, 'a');  // the manifest's digest does not fit the published archive
  StartServer();
  auto config = Config(Host(), false);
  int successAtEnd = -1, errorsAtEnd = -1;
  // The listener needs the downloader, which is built from the config afterwards, so it goes
  // through this pointer, set before Start.
  Downloader* running = nullptr;
  config->OnComplete.Add([&](bool) {
    // Read inside the callback, the counters show the state at the moment the run ends: 11 + 1 =
    // 12, so no unit was still open.
    successAtEnd = running->SuccessCount();
    errorsAtEnd = running->ErrorCount();
  });
  Downloader downloader(config);
  running = &downloader;
  downloader.Start();
  ASSERT_TRUE(Run(downloader));
  // A few more frames: OnComplete is raised once only.
  for (int i = 0; i < 10; ++i) {
    downloader.Update();
    StepFrames(1);
  }
  EXPECT_EQ(completions, std::vector<bool>{false});
  EXPECT_EQ(successAtEnd, 11);
  EXPECT_EQ(errorsAtEnd, 1);
  EXPECT_EQ(completed.size(), 11u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].url, Host() + "res_bundle_data.dat");
  EXPECT_EQ(errors[0].file, "res_bundle_data.dat");
  EXPECT_EQ(errors[0].names, "bundle_4.zip");
  // Each mismatch uses up a tier of three, so three answers exhaust the nine tries and the numbers
  // go 3, 6, 9.
  EXPECT_EQ(errors[0].reason, "3: md5 check failed\n6: md5 check failed\n9: md5 check failed");
  EXPECT_TRUE(log->Contains("bundle_4.zip  Data OnFailed max"));
}

TEST_F(DownloaderTest, ByteCountKeepsOnlyTheSuccessfulAttempt) {
  Publish({20000});
  StartServer();
  // The first two answers are cut short and the third is whole, which makes the three requests
  // counted below.
  SetFaults(R"([{"path": "*res_bundle_data.dat", "mode": "truncate", "times": 2}])");
  auto config = Config(Host(), true);
  std::vector<std::int64_t> progress;
  config->OnProgress.Add([&](std::int64_t n) { progress.push_back(n); });
  Downloader downloader(config);
  downloader.Start();
  ASSERT_TRUE(Run(downloader));
  EXPECT_EQ(completions, std::vector<bool>{true});
  EXPECT_EQ(DataRequests().size(), 3u);
  const auto size = static_cast<std::int64_t>(archives[0].bytes.size());
  // Bytes received in the two short attempts are taken out again; otherwise the count would exceed
  // the archive's size.
  EXPECT_EQ(downloader.DownloadSize(), size);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), size);
  // A short body is a wrong body: each costs the rest of its tier.
  EXPECT_EQ(downloader.Units()[0]->FailedReason, "3: md5 check failed\n6: md5 check failed");
}

TEST_F(DownloaderTest, NoHostEndsTheRunAtStart) {
  Publish({100, 100});
  Downloader downloader(Config("", false));
  // The message is logged by the constructor, before Start.
  EXPECT_TRUE(log->Contains("httpurl and fileNames can not be empty or null!"));
  downloader.Start();
  // No frame is stepped and Update is not called: Start itself reports an error for each unit and
  // then the end of the run.
  EXPECT_EQ(completions, std::vector<bool>{false});
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].url, "");
  EXPECT_EQ(errors[0].reason, "https host is null or empty");
}

TEST_F(DownloaderTest, StopEndsTheRunQuietly) {
  Publish(std::vector<std::size_t>(15, 2000));
  StartServer();
  SetFaults(R"([{"path": "*res_bundle_data.dat", "mode": "delay", "delay_ms": 100}])");
  Downloader downloader(Config(Host(), false));
  downloader.Start();
  // One Update and one frame let the first requests get under way, so Stop has transfers to end.
  downloader.Update();
  StepFrames(1);
  downloader.Stop();
  EXPECT_FALSE(downloader.IsDownloading());
  // Give the server time to see the requests; nothing new may start.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  // PumpUntil serves as a timer here. Update keeps being called for 400 ms, four times the
  // server's delay, so a late answer or a new request would show.
  PumpUntil([&] { return std::chrono::steady_clock::now() > until; }, 2.0, [&] { downloader.Update(); });
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(completed.empty());
  // 15 units were published, so more than 10 requests would mean that some started after Stop.
  // Fewer are fine, as a stopped transfer may not have reached the server.
  EXPECT_LE(DataRequests().size(), 10u);
  // Transfers end on the network thread some time after Stop returns, hence the wait instead of a
  // direct check.
  EXPECT_TRUE(WaitWithoutFrames([] { return engine::detail::NetworkThread::Instance().RunningCount() == 0; }, 5.0))
      << "the stopped transfers still run";
}

TEST_F(DownloaderTest, ListenerExceptionsAreLoggedAndTheRunGoesOn) {
  Publish({1000, 1000});
  StartServer();
  auto config = Config(Host(), false);
  // This listener is added after the recording one from Config and throws for both files. The run
  // must still end with true, so an exception here does not count as a failed unit.
  config->OnFileComplete.Add([](const std::string&, const ByteArray&, const std::shared_ptr<DownloadData>&) {
    throw std::runtime_error("listener broke");
  });
  Downloader downloader(config);
  downloader.Start();
  ASSERT_TRUE(Run(downloader));
  EXPECT_EQ(completions, std::vector<bool>{true});
  EXPECT_EQ(completed.size(), 2u);
  EXPECT_TRUE(log->Contains("listener broke"));
}

}  // namespace
