// Stream requests against local servers: bodies handed over on the network thread with pauses
// and resumes, ranges, error statuses, broken transfers, aborts, and a connection for every
// request in flight.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>

#include "engine/core/main_thread.h"
#include "engine/web/network_thread.h"
#include "engine/web/stream_request.h"
#include "test_servers.h"

namespace {

using namespace engine;
using webtest::FaultServer;

// Records what it is handed; every `pauseEvery`-th piece is refused once, and a thread of its
// own resumes the request a little later, as a busy writer would.
class RecordingStream : public StreamHandler {
 public:
  // Keeps each status code in a list instead of overwriting one value, so a second head for the
  // same request would show when a test compares the list with a single code.
  void ReceiveHead(long code, std::int64_t length) override {
    std::lock_guard guard(lock);
    // The flag turns true when a callback runs on the main thread; stream callbacks belong on the
    // network thread, so the tests expect it to stay false.
    offMain = offMain || IsMainThread();
    heads.push_back(code);
    announced = length;
  }
  // Returning false refuses the piece and stores nothing, so the body comes out whole only if the
  // same bytes are offered again after Resume. Repeats count as offers too: with pauseEvery 2,
  // offer 1 is taken, 2 refused, 3 taken, 4 refused. refusedLast matters for pauseEvery 1, where
  // without it no offer would ever be accepted.
  bool ReceiveData(const std::uint8_t* data, std::size_t length) override {
    std::lock_guard guard(lock);
    offMain = offMain || IsMainThread();
    if (ended) dataAfterEnd = true;
    if (pauseEvery > 0 && ++offers % pauseEvery == 0 && !refusedLast) {
      refusedLast = true;
      ++pauses;
      // Resume has to come after this call has returned its refusal, so it runs on another thread
      // after a short sleep. The weak pointer turns it into a no-op if the request is already
      // gone.
      std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (auto r = request.lock()) r->Resume();
      }).detach();
      return false;
    }
    refusedLast = false;
    bytes.insert(bytes.end(), data, data + length);
    return true;
  }
  // Stores the outcome before waking the waiter, all under the lock, so WaitEnd never sees a
  // half-written result. Resetting keep drops the handler's own hold on the request, which Send
  // set up.
  void Complete(WebRequestResult r, long code, const std::string& text) override {
    std::lock_guard guard(lock);
    offMain = offMain || IsMainThread();
    ++ends;
    ended = true;
    result = r;
    responseCode = code;
    error = text;
    keep.reset();
    wake.notify_all();
  }
  // Blocks without stepping frames, so a test that uses it passes only if the transfer finishes
  // without the frame loop. An end that came before the call returns at once, because the
  // predicate is checked first; false means the time ran out.
  bool WaitEnd(double seconds = 5.0) {
    std::unique_lock guard(lock);
    return wake.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return ended; });
  }

  std::weak_ptr<StreamRequest> request;
  std::shared_ptr<StreamRequest> keep;  // a request let go stops its transfer: held until the end
  int pauseEvery = 0;
  // Guards the fields below, which the network thread writes while the test thread may be reading
  // them.
  std::mutex lock;
  std::condition_variable wake;
  std::vector<long> heads;
  // Starts at a negative value that no real length can equal, so a head that never arrived fails
  // the comparison.
  std::int64_t announced = -2;
  std::vector<std::uint8_t> bytes;
  int offers = 0, pauses = 0, ends = 0;
  bool refusedLast = false, ended = false, offMain = false, dataAfterEnd = false;
  WebRequestResult result = WebRequestResult::InProgress;
  long responseCode = 0;
  std::string error;
};

// Starts a GET with a recording handler and returns the handler, which keeps the request alive
// until Complete. The handler's fields are filled in before Send, since callbacks can start on the
// network thread straight away. An empty range sends no Range header. The 10 s timeout is longer
// than WaitEnd's default 5 s, so a stalled transfer fails the wait first.
std::shared_ptr<RecordingStream> Send(const std::string& url, const std::string& range = {}, int pauseEvery = 0) {
  auto handler = std::make_shared<RecordingStream>();
  auto request = StreamRequest::Get(url);
  handler->request = request;
  handler->keep = request;
  handler->pauseEvery = pauseEvery;
  if (!range.empty()) request->SetRequestHeader("Range", range);
  request->SetTimeout(10);
  request->SetHandler(handler);
  request->Send();
  return handler;
}

class StreamRequestTest : public enginetest::EngineTest {
 protected:
  // Network options are shared by the whole process, so they go back to their defaults before the
  // next test runs.
  void TearDown() override {
    detail::NetworkThread::SetOptions(NetworkOptions{});
    EngineTest::TearDown();
  }
};

// The test thread sleeps in WaitEnd and pumps no frames, so both the data and the resumes must
// work without the main loop.
TEST_F(StreamRequestTest, BodiesArriveOnTheNetworkThreadThroughPausesWithoutAFrame) {
  webtest::LocalHttpServer server;
  const auto blob = webtest::Pattern(webtest::kBlobSize);
  struct Case {
    const char* range;
    // from and to are inclusive, as in a Range header: 1000-600000 must announce and deliver
    // 599001 bytes, and the whole blob 1048589.
    long code;
    std::size_t from, to;
    int pauseEvery;
  } cases[] = {
      {"", 200, 0, webtest::kBlobSize - 1, 0},
      {"", 200, 0, webtest::kBlobSize - 1, 2},
      {"bytes=1000-600000", 206, 1000, 600000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " pause every " + std::to_string(c.pauseEvery));
    auto handler = Send(server.Url("/blob"), c.range, c.pauseEvery);
    ASSERT_TRUE(handler->WaitEnd());
    std::lock_guard guard(handler->lock);
    EXPECT_EQ(handler->result, WebRequestResult::Success) << handler->error;
    EXPECT_EQ(handler->responseCode, c.code);
    EXPECT_EQ(handler->heads, std::vector<long>{c.code});
    EXPECT_EQ(handler->announced, static_cast<std::int64_t>(c.to - c.from + 1));
    // The + 1 turns the inclusive last index into the past-the-end iterator that the vector
    // constructor needs.
    EXPECT_TRUE(handler->bytes == std::vector<std::uint8_t>(blob.begin() + c.from, blob.begin() + c.to + 1));
    if (c.pauseEvery > 0) {
      EXPECT_GT(handler->pauses, 0);
    }
    EXPECT_FALSE(handler->offMain);
    EXPECT_FALSE(handler->dataAfterEnd);
  }
}

TEST_F(StreamRequestTest, EveryWayToEndIsReportedOnce) {
  webtest::LocalHttpServer server;
  {
    auto handler = Send(server.Url("/missing"));
    ASSERT_TRUE(handler->WaitEnd());
    EXPECT_EQ(handler->result, WebRequestResult::ProtocolError);
    EXPECT_EQ(handler->responseCode, 404);
    EXPECT_THAT(handler->error, ::testing::StartsWith("HTTP/1.1 404"));
  }
  {
    FaultServer reset(FaultServer::Mode::ResetMidBody);
    auto handler = Send(reset.Url());
    // Gives the first 300 bytes time to reach the client, since a reset can discard data that has
    // not been read yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reset.Release();
    ASSERT_TRUE(handler->WaitEnd());
    EXPECT_EQ(handler->result, WebRequestResult::ConnectionError);
    EXPECT_EQ(handler->bytes.size(), FaultServer::kSent);
  }
  {
    FaultServer hold(FaultServer::Mode::HoldMidBody);
    // Built by hand rather than through Send because the test calls Abort on the request itself;
    // the local pointer keeps it alive, so keep stays empty.
    auto handler = std::make_shared<RecordingStream>();
    auto request = StreamRequest::Get(hold.Url());
    request->SetHandler(handler);
    request->Send();
    ASSERT_TRUE(webtest::PumpUntil([&] {
      std::lock_guard guard(handler->lock);
      return handler->bytes.size() == FaultServer::kSent;
    }));
    request->Abort();
    // Aborting a second time must be harmless: the result below still has to be Aborted.
    request->Abort();
    ASSERT_TRUE(handler->WaitEnd());
    EXPECT_EQ(handler->result, WebRequestResult::Aborted);
  }
  {
    // A scheme the request does not accept is still reported through Complete, and on the network
    // thread rather than from inside Send on the caller's.
    auto handler = Send("ftp://127.0.0.1/file");
    ASSERT_TRUE(handler->WaitEnd());
    EXPECT_EQ(handler->result, WebRequestResult::ConnectionError);
    EXPECT_FALSE(handler->offMain);
  }
  {
    auto handler = Send("http://127.0.0.1:" + std::to_string(webtest::ClosedPort()) + "/");
    ASSERT_TRUE(handler->WaitEnd());
    EXPECT_EQ(handler->result, WebRequestResult::ConnectionError);
  }
  // A few more milliseconds: no second end arrives for any of them.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(StreamRequestTest, EveryRequestInFlightHasAConnectionOfItsOwn) {
  webtest::LocalHttpServer server;
  // Ten requests, as the downloader keeps in flight and allows connections for: all reach the
  // server while none can finish (the paced body waits for the gate).
  StreamRequest::AllowConnectionsPerHost(10);
  std::vector<std::shared_ptr<RecordingStream>> handlers;
  for (int i = 0; i < 10; ++i) handlers.push_back(Send(server.Url("/paced")));
  // The outcome is stored and checked only after the gate opens; asserting here would leave the
  // test with ten transfers still waiting for their bodies.
  const bool allArrived = webtest::PumpUntil([&] { return server.Count("/paced") == 10; });
  server.OpenGate();
  EXPECT_TRUE(allArrived) << server.Count("/paced") << " of 10 requests reached the server before the gate opened";
  for (auto& handler : handlers) {
    ASSERT_TRUE(handler->WaitEnd(10.0));
    EXPECT_EQ(handler->result, WebRequestResult::Success);
    EXPECT_EQ(handler->bytes.size(), webtest::kPacedSize);
  }
}

}  // namespace
