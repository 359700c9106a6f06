// The pieces of the download engine that need no server: the body buffer, digests, a unit's
// retry accounting and ranges, the request's Range header and time-out, and how the downloader
// groups archives into units.

#include <atomic>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download/download_data.h"
#include "download/downloader.h"
#include "download/file_check.h"
#include "download/file_writer_buffer.h"
#include "download/http_request.h"
#include "engine/core/main_thread.h"
#include "shell/download/download_fixture.h"

using namespace VuRaRu;
using namespace VuRaRu::Download;

namespace {

// Feeds each piece hand-made input and compares the state it exposes. Byte bodies come from
// Pattern, units from TwoArchives, and the grouping tests read the units a Downloader has built
// without ever starting it. The HttpRequest tests either look at a request that nobody has to
// answer or start the local CDN and wait for a callback. Those callbacks arrive on another thread,
// so their results are handed over under a mutex or through an atomic, and the waits step no
// frames.
constexpr std::size_t MiB = 1048576;

// The cast keeps the low 8 bits, so the values wrap: seed 1 gives 1, 8, 15 and so on. As 7 shares
// no factor with 256, the sequence repeats only after 256 bytes, and a chunk stored a few bytes
// off shows up. The same seed gives the same bytes again.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// --- FileWriterBuffer -------------------------------------------------------------------------

TEST(FileWriterBufferTest, GrowsInStepsAndTrimsToTheBytesWritten) {
  // The steps run on one buffer, so each builds on the total before it. After 10 bytes, MiB - 10
  // more fill the first MiB exactly and must not grow it; 1 further byte does, to 3 MiB. The next
  // chunk fills those 3 MiB exactly. The last one needs 8 MiB, reached by 3, 5, 7, 9.
  struct Step {
    std::size_t write;
    std::size_t capacityAfter;
  };
  // 1 MiB first, then longer by 2 MiB per step until the chunk fits.
  const std::vector<Step> steps = {
      {10, MiB}, {MiB - 10, MiB}, {1, 3 * MiB}, {2 * MiB - 1, 3 * MiB}, {5 * MiB, 9 * MiB}};
  FileWriterBuffer buffer;
  std::vector<std::uint8_t> expected;
  std::uint8_t seed = 1;
  for (const auto& step : steps) {
    const auto chunk = Pattern(step.write, seed++);
    buffer.Write(chunk.data(), 0, chunk.size());
    expected.insert(expected.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(buffer.Capacity(), step.capacityAfter) << "after writing " << step.write;
    EXPECT_EQ(buffer.Data(), nullptr) << "no data before WriteEnd";
  }
  // This byte makes 8 MiB + 1 written out of a capacity of 9 MiB, so the size check below can pass
  // only if WriteEnd cuts off the unused tail.
  buffer.Write(static_cast<std::uint8_t>(0x5A));
  expected.push_back(0x5A);
  buffer.WriteEnd();
  ASSERT_NE(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Data()->size(), expected.size());
  EXPECT_EQ(*buffer.Data(), expected);
}

// Whether Data stays null depends on the bytes written, not on the capacity taken. The request
// relies on telling an empty body apart in this way: EmptyAnswerIsBuffIsNull expects the reason
// "buff is null".
TEST(FileWriterBufferTest, NothingWrittenLeavesDataNull) {
  FileWriterBuffer empty;
  empty.WriteEnd();
  EXPECT_EQ(empty.Data(), nullptr);

  FileWriterBuffer sized;  // an array taken early for an announced length, then no body
  sized.ExpectLength(4 * MiB);
  sized.WriteEnd();
  EXPECT_EQ(sized.Data(), nullptr);
}

TEST(FileWriterBufferTest, ExpectedLengthTakesTheArrayInOneStep) {
  FileWriterBuffer buffer;
  // The usual steps from 1 MiB would go 3, 5, 7 MiB, so a capacity of 6 MiB + 3 can only come from
  // the announced length.
  buffer.ExpectLength(6 * MiB + 3);
  EXPECT_EQ(buffer.Capacity(), 6 * MiB + 3);
  const auto body = Pattern(6 * MiB + 3, 9);
  for (std::size_t at = 0; at < body.size(); at += 65536) {
    // 6 MiB is 96 chunks of 65536 bytes, which leaves a last chunk of 3 bytes. The capacity must
    // hold still up to that last byte, hence the check after each write.
    const std::size_t n = std::min<std::size_t>(65536, body.size() - at);
    buffer.Write(body.data() + at, 0, n);
    ASSERT_EQ(buffer.Capacity(), 6 * MiB + 3);
  }
  buffer.WriteEnd();
  ASSERT_NE(buffer.Data(), nullptr);
  EXPECT_EQ(*buffer.Data(), body);

  // A body longer than announced grows from there in the usual steps.
  FileWriterBuffer longer;
  // The first 100 bytes fill the announced length without growth. The next 50 do not fit, so one
  // step is added to the 100; growth does not go back to the 1 MiB start size.
  longer.ExpectLength(100);
  const auto more = Pattern(150, 4);
  longer.Write(more.data(), 0, 100);
  EXPECT_EQ(longer.Capacity(), 100u);
  longer.Write(more.data() + 100, 0, 50);
  EXPECT_EQ(longer.Capacity(), 100 + FileWriterBuffer::BUFF_EXPAND_STEP);
  longer.WriteEnd();
  EXPECT_EQ(*longer.Data(), more);
}

// --- FileCheck --------------------------------------------------------------------------------

TEST(FileCheckTest, DigestsRangesAndComparesCase) {
  // The x and y around "abc" make the offset and the length matter: only offset 1 with length 3
  // gives the known digest.
  const std::vector<std::uint8_t> abc = {'x', 'a', 'b', 'c', 'y'};
  const std::string upper = "900150983CD24FB0D6963F7D28E17F72";  // MD5 of "abc"
  std::string sb = "prefix:";
  // sb is a mutable string, so this picks the overload that appends the digest. The calls below
  // pass a literal or the const upper, which cannot bind to a mutable reference, and so get the
  // overload that compares and ignores case.
  FileCheck::CheckByMD5(abc, 1, 3, sb);
  EXPECT_EQ(sb, "prefix:" + upper);
  EXPECT_TRUE(FileCheck::CheckByMD5(abc, 1, 3, "900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_FALSE(FileCheck::CheckByMD5(abc, 0, 3, upper));
  // Offset 3 with length 3 would need the bytes 3 to 5, but the last index is 4. The answer is
  // false rather than a digest of the two bytes that exist.
  EXPECT_FALSE(FileCheck::CheckByMD5(abc, 3, 3, upper)) << "a range past the end never matches";

  std::string record = "900150983cd24fb0d6963f7d28e17f72";
  // record is both input and output. The lower-case text fails the exact comparison and is then
  // overwritten with the computed upper-case digest, which is why the same call succeeds the
  // second time.
  EXPECT_FALSE(FileCheck::CheckMD5(abc, 1, 3, record)) << "CheckMD5 compares exactly";
  EXPECT_EQ(record, upper);
  EXPECT_TRUE(FileCheck::CheckMD5(abc, 1, 3, record));
}

// --- DownloadData -----------------------------------------------------------------------------

// A unit of two archives of 100 and 50 bytes at 1000-1099 and 1100-1149.
struct TwoArchives {
  std::vector<std::uint8_t> first = Pattern(100, 3);
  std::vector<std::uint8_t> second = Pattern(50, 77);
  std::vector<std::uint8_t> Body() const {
    auto body = first;
    body.insert(body.end(), second.begin(), second.end());
    return body;
  }
  // retryCount is the number of tries in one tier, not in total. With digests set there are three
  // tiers, so the default of 3 allows nine.
  std::shared_ptr<DownloadData> Unit(int retryCount = 3) const {
    auto unit = std::make_shared<DownloadData>(retryCount);
    unit->SetMd5(std::vector<std::string>{zvtest::LowerMd5(first), zvtest::LowerMd5(second)});
    // End positions are inclusive: 1099 - 1000 + 1 = 100 bytes and 1149 - 1100 + 1 = 50. The
    // second archive starts right after the first, so the joined body matches the unit's range
    // byte for byte.
    unit->SetPos({1000, 1100}, {1099, 1149}, {"a.zip", "b.zip"});
    return unit;
  }
};

TEST(DownloadDataTest, AUnitAsksForItsWholeRangeAndChecksEachArchive) {
  TwoArchives two;
  auto unit = two.Unit();
  auto request = std::dynamic_pointer_cast<HttpRequest>(unit->CreateRequest("http://127.0.0.1:9/", "data.dat"));
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->Url(), "http://127.0.0.1:9/data.dat");
  // One range covers the unit, from the first archive's start to the last one's end.
  EXPECT_EQ(request->RangeHeader(), "bytes=1000-1149");
  EXPECT_EQ(unit->CdnFileName(), "data.dat");
  // The names are joined without a separator, so this text serves as a label and cannot be split
  // back reliably.
  EXPECT_EQ(unit->GetSaveFileStr(), "a.zipb.zip");

  // Lower-case digests match the computed upper-case ones.
  EXPECT_TRUE(unit->CheckMD5(two.Body()));
  auto damaged = two.Body();
  // Body offset 120 is byte 20 of the second archive, which covers 100 to 149. The first archive
  // still matches, so the check may not stop after it.
  damaged[120] ^= 0xFF;  // inside the second archive
  EXPECT_FALSE(unit->CheckMD5(damaged));
  auto shorter = two.Body();
  // With 149 bytes the second archive's range runs past the end of the body, which counts as a
  // mismatch.
  shorter.pop_back();
  EXPECT_FALSE(unit->CheckMD5(shorter));
  // The whole data file (a server that ignored the range) starts at the wrong byte.
  std::vector<std::uint8_t> whole(1000, 0);
  const auto body = two.Body();
  whole.insert(whole.end(), body.begin(), body.end());
  EXPECT_FALSE(unit->CheckMD5(whole));
}

TEST(DownloadDataTest, NoHostGivesNoRequest) {
  auto unit = TwoArchives().Unit();
  EXPECT_EQ(unit->CreateRequest("", "data.dat"), nullptr);
  // The reason carries no number, unlike those added by OnFailed, because no attempt was made.
  EXPECT_EQ(unit->FailedReason, "https host is null or empty");
  // Without SetPos the unit has no file names, and the label becomes the text "null" instead of an
  // empty string.
  auto unnamed = std::make_shared<DownloadData>(3);
  EXPECT_EQ(unnamed->GetSaveFileStr(), "null");
}

// A plain failure adds 1 to the count. A digest mismatch moves it to the next multiple of
// retryCount, giving up the rest of the tier. With 3 per tier, "FFMMF" runs 1, 2, 3, then from 3
// to 6, then 7; the total is 9, so the unit is still open.
TEST(DownloadDataTest, RetryTiers) {
  // 'F' a failed attempt, 'M' an answer whose digests do not match, 'S' a good answer.
  struct Case {
    const char* name;
    int retryCount;
    bool digests;
    std::string events;
    // Entry i is the count after event i, so this list needs one number per letter of events.
    std::vector<int> countsAfter;
    DownloadStatus status;
  };
  const std::vector<Case> cases = {
      {"md5 failure ends its tier", 3, true, "FFMMF", {1, 2, 3, 6, 7}, DownloadStatus::NONE},
      {"three md5 failures end the unit", 3, true, "MMM", {3, 6, 9}, DownloadStatus::FAILED},
      {"nine plain failures with digests", 3, true, "FFFFFFFFF", {1, 2, 3, 4, 5, 6, 7, 8, 9}, DownloadStatus::FAILED},
      {"six plain failures without digests", 3, false, "FFFFFF", {1, 2, 3, 4, 5, 6}, DownloadStatus::FAILED},
      {"md5 failure in the last tier", 3, true, "FFFFFFM", {1, 2, 3, 4, 5, 6, 9}, DownloadStatus::FAILED},
      {"success after failures", 3, true, "FMS", {1, 3, 3}, DownloadStatus::SUCCESS},
      {"R of 1 with digests", 1, true, "FM", {1, 2}, DownloadStatus::NONE},
  };
  TwoArchives two;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto unit = two.Unit(c.retryCount);
    if (!c.digests) {
      // SetMd5 is left out here, which takes away one tier: 3 * 2 = 6 tries instead of 9.
      unit = std::make_shared<DownloadData>(c.retryCount);
      unit->SetPos({1000, 1100}, {1099, 1149}, {"a.zip", "b.zip"});
    }
    EXPECT_EQ(unit->TotalRetryCount(), c.retryCount * (c.digests ? 3 : 2));
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      switch (c.events[i]) {
        case 'F':
          unit->OnFailed("response code 404");
          break;
        case 'M':
          // The length of 150 is right and only the content differs, so it is the digest
          // comparison that fails.
          unit->OnSuccess(std::make_shared<std::vector<std::uint8_t>>(Pattern(150, 1)));
          break;
        case 'S':
          unit->OnSuccess(std::make_shared<std::vector<std::uint8_t>>(two.Body()));
          break;
      }
      // A success leaves the count where it was: "FMS" stays at 3.
      EXPECT_EQ(unit->CurrentRetryCount(), c.countsAfter[i]) << "after event " << i;
    }
    EXPECT_EQ(unit->Status, c.status);
  }
}

TEST(DownloadDataTest, FailedReasonHasOneNumberedLinePerAttempt) {
  auto unit = TwoArchives().Unit();
  unit->OnFailed("response code 404");
  unit->OnFailed("response code 404");
  unit->OnSuccess(std::make_shared<std::vector<std::uint8_t>>(Pattern(150, 1)));
  // The number is the retry count after the attempt, not the attempt's ordinal. They agree here
  // because the mismatch comes third and moves the count from 2 to 3; as a first event it would
  // also read 3.
  EXPECT_EQ(unit->FailedReason, "1: response code 404\n2: response code 404\n3: md5 check failed");
}

// --- HttpRequest ------------------------------------------------------------------------------

class HttpRequestTest : public zvtest::DownloadTest {};

// The time-out depends on end - start, not on the end alone. 0-2097153 is one above the limit of
// 2097152 and gets 240 seconds; 10-2097162 has a larger end but a difference of exactly 2097152,
// so it stays at 60.
TEST_F(HttpRequestTest, RangeHeaderAndTimeout) {
  struct Case {
    std::uint32_t start, end;
    const char* range;  // nullptr: no Range header
    int timeout;
  };
  const std::vector<Case> cases = {
      {1000, 1149, "bytes=1000-1149", 60},
      {0, 2097153, "bytes=0-2097153", 240},
      {0, 2097152, "bytes=0-2097152", 60},
      {10, 2097162, "bytes=10-2097162", 60},
      {5, 0, nullptr, 60},                          // an end of 0 is sent unranged
      {0, 4000000000u, "bytes=0-4000000000", 240},  // past 2 GiB does not wrap to a short time-out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
    // Nothing listens on port 9 of loopback; the request is only inspected.
    auto request = std::make_shared<HttpRequest>("http://127.0.0.1:9/", "data.dat", c.start, c.end, std::any{});
    request->Start(false);
    ASSERT_NE(request->webRequest(), nullptr);
    // This refers to the web request's own headers, so the checks have to come before Dispose lets
    // go of it.
    const auto& headers = request->webRequest()->requestHeaders();
    if (c.range) {
      ASSERT_TRUE(headers.count("Range"));
      EXPECT_EQ(headers.at("Range"), c.range);
    } else {
      EXPECT_FALSE(headers.count("Range"));
    }
    EXPECT_EQ(request->webRequest()->timeout(), c.timeout);
    EXPECT_EQ(request->webRequest()->url(), "http://127.0.0.1:9/data.dat");
    request->Dispose();
    EXPECT_EQ(request->webRequest(), nullptr);
  }
}

// Start(true) marks a retry and appends a query that changes from call to call, so a cache cannot
// answer with the earlier response. Start(false) leaves the URL plain, as the test above shows.
TEST_F(HttpRequestTest, RetriesAskForADifferentUrlEachTime) {
  auto request = std::make_shared<HttpRequest>("http://127.0.0.1:9/", "data.dat", 0, 99, std::any{});
  request->Start(true);
  const std::string first = request->webRequest()->url();
  request->Start(true);
  const std::string second = request->webRequest()->url();
  request->Dispose();
  EXPECT_EQ(first.rfind("http://127.0.0.1:9/data.dat?", 0), 0u) << first;
  EXPECT_EQ(second.rfind("http://127.0.0.1:9/data.dat?", 0), 0u) << second;
  EXPECT_NE(first, second);
}

TEST_F(HttpRequestTest, ReportsArriveOffTheFrameLoopAfterTheRequestLetGo) {
  std::filesystem::create_directories(cdn() / "res");
  zvtest::WriteFile(cdn() / "res" / "data.dat", "0123456789");
  StartServer();
  // An end of 0 means no Range header, so the whole file of 10 bytes is asked for.
  auto request = std::make_shared<HttpRequest>(Host(), "data.dat", 0, 0, std::string("user"));
  // The receive callback adds to this without taking the lock, hence the atomic.
  std::atomic<std::int64_t> received{0};
  std::mutex lock;
  std::string body, path, user;
  // The start values are the ones the checks below reject, so a callback that forgot to set them
  // could not pass unnoticed.
  bool reported = false, hadTransferAtReport = true, onMain = true;
  request->OnReceiveData.Add(
      [&](const Request::Ptr&, const std::string&, std::int64_t n, const std::any&) { received += n; });
  request->OnSuccess.Add(
      [&](const Request::Ptr& r, const std::string& filePath, const ByteArray& buff, const std::any& userData) {
        std::lock_guard guard(lock);
        body.assign(buff->begin(), buff->end());
        path = filePath;
        user = std::any_cast<std::string>(userData);
        // The request gives up its transfer before it raises OnSuccess, so a listener must take
        // what it needs from the arguments and not from webRequest().
        hadTransferAtReport = std::static_pointer_cast<HttpRequest>(r)->webRequest() != nullptr;
        onMain = engine::IsMainThread();
        reported = true;
      });
  request->Start(false);
  // No frame is stepped: the report needs none.
  ASSERT_TRUE(WaitWithoutFrames([&] {
    std::lock_guard guard(lock);
    return reported;
  }));
  std::lock_guard guard(lock);
  EXPECT_EQ(body, "0123456789");
  EXPECT_EQ(path, "data.dat");
  EXPECT_EQ(user, "user");
  // The callback's counts are summed, so each is the number of newly arrived bytes and not a
  // running total.
  EXPECT_EQ(received, 10);
  EXPECT_FALSE(hadTransferAtReport);
  EXPECT_FALSE(onMain);
}

TEST_F(HttpRequestTest, EmptyAnswerIsBuffIsNull) {
  std::filesystem::create_directories(cdn() / "res");
  zvtest::WriteFile(cdn() / "res" / "empty.dat", "");
  StartServer();
  auto request = std::make_shared<HttpRequest>(Host(), "empty.dat", 0, 0, std::any{});
  std::mutex lock;
  std::string reason;
  request->OnFailed.Add([&](const Request::Ptr&, const std::string&, const std::string& r, const std::any&) {
    std::lock_guard guard(lock);
    reason = r;
  });
  request->Start(false);
  ASSERT_TRUE(WaitWithoutFrames([&] {
    std::lock_guard guard(lock);
    // A non-empty reason doubles as the signal that the callback ran.
    return !reason.empty();
  }));
  std::lock_guard guard(lock);
  EXPECT_EQ(reason, "buff is null");
}

TEST_F(HttpRequestTest, AStoppedRequestReportsNothing) {
  Publish({200000});
  StartServer();
  // The delay keeps the answer away until well after Stop, which follows Start at once.
  SetFaults(R"([{"path": "*res_bundle_data.dat", "mode": "delay", "delay_ms": 300}])");
  auto request =
      std::make_shared<HttpRequest>(Host(), "res_bundle_data.dat", archives[0].start, archives[0].end, std::any{});
  // Both outcomes are counted together, because stopping must not be reported as a failure either.
  std::atomic<int> reports{0};
  request->OnSuccess.Add(
      [&](const Request::Ptr&, const std::string&, const ByteArray&, const std::any&) { ++reports; });
  request->OnFailed.Add(
      [&](const Request::Ptr&, const std::string&, const std::string&, const std::any&) { ++reports; });
  request->Start(false);
  request->Stop();
  EXPECT_EQ(request->webRequest(), nullptr);
  // Long enough for the answer to have come, had the request not been stopped.
  WaitWithoutFrames([] { return false; }, 0.8);
  EXPECT_EQ(reports, 0);
}

// --- Grouping into units ----------------------------------------------------------------------

class GroupingTest : public zvtest::DownloadTest {
 protected:
  // The archive count of each unit the downloader builds for archives at the given ranges.
  std::vector<std::size_t> Units(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, bool merge) {
    std::vector<std::string> names, md5s;
    std::vector<std::uint32_t> starts, ends;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      names.push_back("f" + std::to_string(i));
      // The digests are not compared here, as nothing is downloaded. They are needed one per
      // archive so that their split over the units can be checked.
      md5s.push_back(std::string(32, '0'));
      starts.push_back(ranges[i].first);
      ends.push_back(ranges[i].second);
    }
    auto config = std::make_shared<DownloaderConfig>("http://127.0.0.1:9/", 3, names);
    config->SetMD5(md5s);
    config->startPositions = starts;
    config->endPositions = ends;
    config->isMergeFile = merge;
    // The constructor already does the grouping; Start is not called, so no request goes out.
    Downloader downloader(config);
    std::vector<std::size_t> counts;
    std::vector<std::string> order;
    for (const auto& unit : downloader.Units()) {
      counts.push_back(unit->SaveFiles().size());
      order.insert(order.end(), unit->SaveFiles().begin(), unit->SaveFiles().end());
      EXPECT_EQ(unit->Md5()->size(), unit->SaveFiles().size());
    }
    EXPECT_EQ(order, names) << "every archive once, in data-file order";
    return counts;
  }
};

TEST_F(GroupingTest, MergesArchivesThatFollowEachOtherUpToTheLimit) {
  // The limit is static and shared between tests; the fixture saves it in SetUp and puts it back
  // in TearDown.
  Downloader::MaxMergeCount = 524288;
  using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // An archive joins the current unit if its start is 0 or 1 above the previous end and the unit's
  // sum is still below the limit. With three of 300000 bytes, the second joins at 300000 and makes
  // 600000, which shuts out the third. An archive that reaches the limit by itself neither joins a
  // unit nor takes another in.
  struct Case {
    const char* name;
    Ranges ranges;
    std::vector<std::size_t> units;
  };
  const std::vector<Case> cases = {
      {"a gap of 101 bytes starts a unit", {{0, 99}, {100, 199}, {300, 399}}, {2, 1}},
      {"the sum is tested before adding", {{0, 299999}, {300000, 599999}, {600000, 899999}}, {2, 1}},
      {"an archive of exactly the limit stands alone", {{0, 524287}, {524288, 524387}, {524388, 524487}}, {1, 2}},
      {"a large archive closes the unit before it", {{0, 99}, {100, 524387}, {524388, 524487}}, {1, 1, 1}},
      {"a difference of 0 is tolerated", {{0, 99}, {99, 199}}, {2}},
      {"a gap of 2 bytes starts a unit", {{0, 99}, {101, 199}}, {1, 1}},
      {"an archive before the last end starts a unit", {{1000, 1099}, {0, 99}}, {1, 1}},
      {"one archive", {{0, 99}}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(c.ranges, true), c.units);
  }
}

TEST_F(GroupingTest, WithoutMergingEachArchiveIsAUnit) {
  // These ranges follow each other directly, so it is the flag and not a gap that keeps them
  // apart.
  EXPECT_EQ(Units({{0, 99}, {100, 199}, {200, 299}}, false), (std::vector<std::size_t>{1, 1, 1}));
}

}  // namespace
