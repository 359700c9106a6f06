// Bodies on their way to disk: archives cut out of a body that arrives in pieces, hashed and
// written as they come, named only once verified; and the downloader moving on by itself while
// the main thread steps no frame, its events reaching the main thread in order.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "download/archive_stream_writer.h"
#include "download/hot_res_downloader.h"
#include "engine/core/main_thread.h"
#include "shell/download/download_fixture.h"

using Download::HotResDownloader;
using VuRaRu::Download::ArchiveStreamWriter;
using zvtest::RecordingProgressSink;

namespace {

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 9));
  return bytes;
}

class StreamWriterTest : public zvtest::DownloadTest {
 protected:
  // Feeds `body` to the writer in pieces of the sizes given (cycled), as the network thread does:
  // a refused piece waits for the writer's resume and is offered again. Returns once the writer
  // has processed everything.
  static void Feed(ArchiveStreamWriter& writer, const std::vector<std::uint8_t>& body,
                   const std::vector<std::size_t>& pieces, int* refusals = nullptr) {
    std::mutex lock;
    std::condition_variable wake;
    bool resumed = false, done = false;
    writer.SetResume([&] {
      std::lock_guard guard(lock);
      resumed = true;
      wake.notify_all();
    });
    std::size_t at = 0;
    for (std::size_t k = 0; at < body.size(); ++k) {
      const std::size_t n = std::min(pieces[k % pieces.size()], body.size() - at);
      while (!writer.Offer(body.data() + at, n)) {
        if (refusals) ++*refusals;
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return resumed; });
        resumed = false;
      }
      at += n;
    }
    writer.Finish([&] {
      std::lock_guard guard(lock);
      done = true;
      wake.notify_all();
    });
    std::unique_lock guard(lock);
    wake.wait(guard, [&] { return done; });
  }
};

TEST_F(StreamWriterTest, ABodyInManySmallPiecesIsCutHashedAndWrittenPerArchive) {
  // Three archives around the chunk size, so boundaries fall inside pieces and chunks.
  const std::vector<std::size_t> sizes = {ArchiveStreamWriter::kChunkSize + 17, 1, 3 * ArchiveStreamWriter::kChunkSize};
  std::vector<std::vector<std::uint8_t>> parts;
  std::vector<std::uint8_t> body;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    parts.push_back(Pattern(sizes[i], static_cast<std::uint8_t>(i * 40)));
    body.insert(body.end(), parts.back().begin(), parts.back().end());
  }
  const std::vector<std::string> names = {"a.zip", "dir/b.zip", "c.zip"};
  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;
  };
  const std::vector<Case> cases = {
      {"uneven small pieces", {1, 7, 4096, 3, 16384, 1000}},
      {"pieces of curl's size", {16384}},
      {"pieces larger than a chunk", {ArchiveStreamWriter::kChunkSize * 2 + 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(zips());
    std::vector<ArchiveStreamWriter::Archive> list;
    for (std::size_t i = 0; i < sizes.size(); ++i)
      list.push_back({names[i], static_cast<std::int64_t>(sizes[i]), zvtest::LowerMd5(parts[i])});
    auto writer = std::make_shared<ArchiveStreamWriter>(list, zips().string() + "/");
    Feed(*writer, body, c.pieces);
    EXPECT_EQ(writer->BytesReceived(), static_cast<std::int64_t>(body.size()));
    EXPECT_TRUE(writer->DigestsMatch());
    // Written, but under no archive's name before the commit.
    for (const auto& name : names) EXPECT_FALSE(std::filesystem::exists(zips() / name)) << name;
    EXPECT_EQ(ZipDirectory().size(), names.size()) << "one temporary file per archive";
    writer->Commit();
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_TRUE(writer->Written(i));
      EXPECT_EQ(zvtest::ReadBytes(zips() / names[i]), parts[i]) << names[i];
    }
    EXPECT_EQ(ZipDirectory(), (std::vector<std::string>{"a.zip", "c.zip", "dir/b.zip"})) << "no temporary file left";
  }
}

TEST_F(StreamWriterTest, AWrongOrShortBodyLeavesNothingBehind) {
  const auto first = Pattern(5000, 1);
  const auto second = Pattern(ArchiveStreamWriter::kChunkSize + 3, 2);
  std::vector<std::uint8_t> body = first;
  body.insert(body.end(), second.begin(), second.end());
  struct Case {
    const char* name;
    std::size_t flip;    // byte to damage, or npos
    std::size_t length;  // bytes of the body that arrive
  };
  const std::vector<Case> cases = {
      {"first archive damaged", 10, body.size()},
      {"second archive damaged", 6000, body.size()},
      {"body cut short", std::string::npos, body.size() - 1},
      {"body cut inside the first archive", std::string::npos, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(zips());
    auto sent = body;
    if (c.flip != std::string::npos) sent[c.flip] ^= 0x40;
    sent.resize(c.length);
    auto writer = std::make_shared<ArchiveStreamWriter>(
        std::vector<ArchiveStreamWriter::Archive>{
            {"one.zip", 5000, zvtest::LowerMd5(first)},
            {"two.zip", static_cast<std::int64_t>(second.size()), zvtest::LowerMd5(second)}},
        zips().string() + "/");
    Feed(*writer, sent, {3000});
    EXPECT_FALSE(writer->DigestsMatch());
    writer->Discard();
    EXPECT_EQ(ZipDirectory(), std::vector<std::string>{});
  }
  // An attempt dropped without a verdict (its writer let go) removes its files as well.
  {
    auto writer = std::make_shared<ArchiveStreamWriter>(
        std::vector<ArchiveStreamWriter::Archive>{{"one.zip", 5000, zvtest::LowerMd5(first)}}, zips().string() + "/");
    Feed(*writer, first, {100});
    EXPECT_EQ(ZipDirectory().size(), 1u);
  }
  // A worker may still hold the writer's last write job: the files go when it lets go.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ZipDirectory().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ZipDirectory(), std::vector<std::string>{});
}

// What a killed player left in the zip directory goes at the next run; archives, other hidden files
// and this process's own temporary files stay.
TEST_F(StreamWriterTest, LeftoversOfAnotherProcessAreRemoved) {
  const std::string self = std::to_string(::getpid());
  const std::vector<std::string> gone = {".a.zip.1-1.part", "dir/.b.zip.4242-17.part"};
  const std::vector<std::string> kept = {"a.zip", ".a.zip.part",    ".a.zip.x-1.part",
                                         ".keep", "a.zip.1-1.part", ".a.zip." + self + "-3.part"};
  for (const auto& name : gone) zvtest::WriteFile(zips() / name, "partial");
  for (const auto& name : kept) zvtest::WriteFile(zips() / name, "x");
  EXPECT_EQ(ArchiveStreamWriter::RemoveLeftovers(zips().string()), 2);
  for (const auto& name : gone) EXPECT_FALSE(std::filesystem::exists(zips() / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(zips() / name)) << name;
  EXPECT_EQ(ArchiveStreamWriter::RemoveLeftovers((zips() / "missing").string()), 0);
}

TEST_F(StreamWriterTest, AFullQueueRefusesUntilTheWriterCaughtUpAndChunksAreReused) {
  const auto body = Pattern(40 * ArchiveStreamWriter::kChunkSize, 5);
  int refusals = 0;
  for (int round = 0; round < 3; ++round) {
    auto writer = std::make_shared<ArchiveStreamWriter>(
        std::vector<ArchiveStreamWriter::Archive>{
            {"big.zip", static_cast<std::int64_t>(body.size()), zvtest::LowerMd5(body)}},
        std::string());  // hashed only
    // Whole chunks at once fill the queue faster than one worker hashes them.
    Feed(*writer, body, {ArchiveStreamWriter::kChunkSize * 8}, &refusals);
    EXPECT_TRUE(writer->DigestsMatch());
    writer->Commit();
    EXPECT_FALSE(writer->Written(0)) << "no save path: nothing is written";
  }
  EXPECT_GT(refusals, 0) << "the queue never filled up";
  // The chunks of one writer at its limit came back to the pool for the next body.
  EXPECT_GE(ArchiveStreamWriter::PooledChunks(), ArchiveStreamWriter::kMaxQueuedChunks);
  EXPECT_EQ(ZipDirectory(), std::vector<std::string>{});
}

class StreamedRunTest : public zvtest::DownloadTest {};

TEST_F(StreamedRunTest, TheRunMovesOnWithoutFramesAndItsEventsReachTheMainThreadInOrder) {
  ZvFramework::AppConst::downloadMergeFile = 1;
  VuRaRu::Downloader::MaxMergeCount = 524288;
  // More units than requests in flight, so later requests can only start once earlier ones
  // were judged; a gap after every third archive keeps units apart.
  std::vector<std::size_t> payloads(24, 40000), gaps;
  for (std::size_t i = 0; i < payloads.size(); ++i) gaps.push_back(i % 3 == 2 ? 10 : 0);
  Publish(payloads, gaps);
  StartServer();
  // The first try of the first unit fails, so a retry is judged off the frame loop as well.
  SetFaults(R"([{"path": "*res_bundle_data.dat", "mode": "status", "status": 500, "times": 1}])");
  HotResDownloader* hot = HotResDownloader::Get();
  hot->SetDownloadFiles(Entities(), Host(), zips().string());
  hot->SetConcurrentCount(3);
  auto sink = std::make_shared<RecordingProgressSink>();
  hot->SetProgressSink(sink);
  std::vector<std::string> order;
  bool allOnMain = true;
  hot->StartWithCB([&](bool ok) {
    allOnMain = allOnMain && engine::IsMainThread();
    order.push_back(ok ? "complete true" : "complete false");
  });
  VuRaRu::Downloader* downloader = hot->downloader();
  const int units = static_cast<int>(downloader->Units().size());
  ASSERT_EQ(units, 8);

  // No frame: every unit is fetched, judged and written anyway.
  ASSERT_TRUE(WaitWithoutFrames([&] { return downloader->SuccessCount() == units; }, 30.0));
  EXPECT_EQ(DataRequests().size(), static_cast<std::size_t>(units + 1));
  for (const auto& archive : archives) EXPECT_EQ(zvtest::ReadBytes(zips() / archive.name), archive.bytes);
  EXPECT_EQ(ZipDirectory().size(), archives.size()) << "no temporary file left";
  // ...and nothing of it has reached the main thread yet.
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(sink->written, 0);
  EXPECT_TRUE(sink->bytes.empty());

  std::int64_t total = 0;
  for (const auto& archive : archives) total += static_cast<std::int64_t>(archive.bytes.size());
  int writtenAtComplete = -1;
  std::int64_t bytesAtComplete = -1;
  hot->OnComplete = [&, previous = hot->OnComplete](bool ok) {
    writtenAtComplete = sink->written;
    bytesAtComplete = sink->bytes.empty() ? -1 : sink->bytes.back();
    previous(ok);
  };
  ASSERT_TRUE(PumpUntil([&] { return !order.empty(); }));
  EXPECT_EQ(order, std::vector<std::string>{"complete true"});
  EXPECT_TRUE(allOnMain);
  EXPECT_EQ(writtenAtComplete, static_cast<int>(archives.size())) << "every archive is reported before the end";
  EXPECT_EQ(bytesAtComplete, total) << "the final count is shown before the end";
  for (std::size_t i = 1; i < sink->bytes.size(); ++i) EXPECT_LE(sink->bytes[i - 1], sink->bytes[i]);
  ASSERT_FALSE(sink->shown.empty());
  EXPECT_FLOAT_EQ(sink->shown.back().percent, 1.0f);
}

TEST_F(StreamedRunTest, BodiesThatFailForGoodLeaveNoFileInTheZipDirectory) {
  ZvFramework::AppConst::downloadMergeFile = 1;
  Publish({3000, 400000});
  StartServer();
  VuRaRu::Download::Request::TIMEOUT = 1;
  struct Case {
    const char* name;
    const char* faults;
  };
  const std::vector<Case> cases = {
      {"wrong body every time", R"([{"path": "*.dat", "mode": "corrupt", "bytes": 1, "offset": 350000}])"},
      {"reset mid-body every time", R"([{"path": "*.dat", "mode": "reset"}])"},
      {"short body every time", R"([{"path": "*.dat", "mode": "truncate"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(zips());
    SetFaults(c.faults);
    HotResDownloader* hot = HotResDownloader::Get();
    hot->SetDownloadFiles(Entities({1}), Host(), zips().string());
    std::vector<bool> results;
    hot->StartWithCB([&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }, 30.0));
    EXPECT_EQ(results, std::vector<bool>{false});
    // The writers of the last attempt may still be letting go on a worker.
    EXPECT_TRUE(WaitWithoutFrames([&] { return ZipDirectory().empty(); }, 5.0))
        << "left: " << (ZipDirectory().empty() ? "" : ZipDirectory().front());
  }
}

}  // namespace
