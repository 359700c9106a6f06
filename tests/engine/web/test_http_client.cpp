// The HTTP client against local servers: query fields, URL-encoded and multipart bodies,
// streamed fragments, progress, final states of faults, abort, and sending from workers.

#include <atomic>
#include <cstdlib>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>

#include "engine/core/main_thread.h"
#include "engine/web/http_client.h"
#include "engine/web/network_thread.h"
#include "test_servers.h"

namespace engine {
// Failure messages name the state instead of dumping its bytes.
static void PrintTo(HTTPRequestStates state, std::ostream* os) { *os << HTTPRequestStateName(state); }
}  // namespace engine

namespace {

using namespace engine;
using webtest::FaultServer;
using webtest::PumpUntil;

// What OnFinished saw.
struct Outcome {
  // Counts the calls rather than noting that one came, so a second OnFinished for the same request
  // shows up.
  int calls = 0;
  // Sticky: once a call has come off the main thread, a later one on it does not clear the flag.
  bool offMain = false;
  HTTPRequestStates state = HTTPRequestStates::Initial;
  bool hadResponse = false;
  int status = 0;
  std::string body;
};

class HttpClientTest : public enginetest::EngineTest {
 protected:
  // The options are set through a static call and outlast a test, so the defaults go back in here;
  // otherwise a proxy or CA bundle set by one test would reach the next.
  void TearDown() override {
    detail::NetworkThread::SetOptions(NetworkOptions{});
    EngineTest::TearDown();
  }
  // The callback keeps a reference to `outcome`, so the Outcome has to outlive any call of
  // OnFinished. The tests declare it before the request for that reason. All checks on the
  // response read what the callback copied here.
  static std::shared_ptr<HttpRequest> Make(const std::string& url, HTTPMethods method, Outcome& outcome) {
    return HttpRequest::Create(url, method, [&outcome](HttpRequest& request, HttpResponse* response) {
      ++outcome.calls;
      outcome.offMain = outcome.offMain || !IsMainThread();
      outcome.state = request.state();
      outcome.hadResponse = response != nullptr;
      if (response != nullptr) {
        outcome.status = response->statusCode();
        outcome.body = response->dataAsText();
      }
    });
  }
  // Runs engine frames until the request is done; false means the time ran out first. Callers
  // assert on the result, since the outcome of an unfinished request is still at its initial
  // values.
  static bool WaitDone(const std::shared_ptr<HttpRequest>& request, double seconds = 5.0) {
    return PumpUntil([&] { return request->IsDone(); }, seconds);
  }
  static std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }
};

TEST_F(HttpClientTest, AGetCarriesItsFieldsInTheQueryAndFinishesOnTheMainThread) {
  webtest::LocalHttpServer server;
  Outcome outcome;
  // The URL already has a query, so the fields must be added to it rather than start a new one: v,
  // cmd and param make the three parameters checked below.
  auto request = Make(server.Url("/echo?v=1"), HTTPMethods::Get, outcome);
  request->AddField("cmd", "stop_notify");
  request->AddField("param", "");
  request->SetConnectTimeout(4);
  EXPECT_EQ(request->state(), HTTPRequestStates::Initial);
  request->Send();
  EXPECT_EQ(request->state(), HTTPRequestStates::Queued);
  EXPECT_EQ(outcome.calls, 0);  // never inside Send
  // A request counts as active from Send on, while it is still queued, and stops counting once it
  // is done.
  EXPECT_EQ(HttpClient::ActiveCount(), 1);
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.offMain);
  EXPECT_EQ(outcome.state, HTTPRequestStates::Finished);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.body, "ok");
  ASSERT_NE(request->response(), nullptr);
  EXPECT_TRUE(request->response()->isSuccess());
  EXPECT_EQ(request->response()->message(), "OK");
  // The server sends this header as Content-Type, so the lookup has to ignore case.
  EXPECT_EQ(request->response()->GetFirstHeaderValue("content-type"), "text/plain");
  EXPECT_EQ(HttpClient::ActiveCount(), 0);
  // Three more frames give a repeated OnFinished the chance to show itself.
  Step(3);
  EXPECT_EQ(outcome.calls, 1);

  // Fatal, because the next line indexes the first entry. It also shows that the request went out
  // just once.
  ASSERT_EQ(server.seen().size(), 1u);
  const auto seen = server.seen()[0];
  EXPECT_EQ(seen.method, "GET");
  EXPECT_TRUE(seen.body.empty());
  EXPECT_EQ(seen.params.size(), 3u);
  EXPECT_EQ(seen.params.find("v")->second, "1");
  EXPECT_EQ(seen.params.find("cmd")->second, "stop_notify");
  EXPECT_EQ(seen.params.find("param")->second, "");
}

// The limit is counted in UTF-16 units, not bytes: 256 times 打 is 768 bytes and still goes
// URL-encoded, while 129 characters of two units each make 258 and go multipart.
TEST_F(HttpClientTest, PostBodiesAreUrlEncodedUpTo256CharactersAndMultipartBeyondOrWithFiles) {
  webtest::LocalHttpServer server;
  struct Case {
    std::string what;
    std::string param;
    bool multipart;
  } cases[] = {
      {"short json", "{\"step\":200,\"msg\":\"a b&c=d+e 打点\"}", false},
      {"256 characters", std::string(256, 'x'), false},
      {"257 characters", std::string(257, 'x'), true},
      {"256 wide characters (768 bytes)", Repeat("打", 256), false},
      {"257 wide characters", Repeat("打", 257), true},
      {"128 characters outside the basic plane (256 units)", Repeat("\xF0\x9F\x98\x80", 128), false},
      {"129 characters outside the basic plane (258 units)", Repeat("\xF0\x9F\x98\x80", 129), true},
  };
  for (const auto& c : cases) {
    Outcome outcome;
    auto request = Make(server.Url("/echo"), HTTPMethods::Post, outcome);
    request->AddField("cmd", "loading");
    // The limit holds for a single text, not for the sum: with the 7 characters of "loading"
    // beside it, a param of 256 makes 263 in all and is still sent URL-encoded.
    request->AddField("param", c.param);
    request->Send();
    ASSERT_TRUE(WaitDone(request)) << c.what;
    EXPECT_EQ(outcome.state, HTTPRequestStates::Finished) << c.what;
    // seen() returns a copy of the list, so the entry is copied out of that temporary before it is
    // destroyed.
    const auto seen = server.seen().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.multipart, c.multipart) << c.what << " sent as " << seen.contentType;
    if (c.multipart) {
      EXPECT_THAT(seen.contentType, ::testing::StartsWith("multipart/form-data")) << c.what;
      EXPECT_EQ(seen.parts.at("cmd").content, "loading") << c.what;
      EXPECT_EQ(seen.parts.at("param").content, c.param) << c.what;
      // A text field must arrive without a file name; that is what sets it apart from a file part,
      // which gets one even if the caller names none.
      EXPECT_EQ(seen.parts.at("param").fileName, "") << c.what;
    } else {
      EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded") << c.what;
      EXPECT_EQ(seen.params.find("cmd")->second, "loading") << c.what;
      EXPECT_EQ(seen.params.find("param")->second, c.param) << c.what;
    }
  }

  // A file part makes it multipart whatever the text fields are.
  std::vector<std::uint8_t> bytes = {0x00, 0xFF, '\r', '\n', '-', '-', 0x00, 'z'};
  Outcome outcome;
  auto upload = Make(server.Url("/echo"), HTTPMethods::Post, outcome);
  upload->AddField("cmd", "upload_log");
  upload->AddField("param", "{}");
  // The bytes include NUL, 0xFF and a CR LF followed by two dashes, which is how a multipart
  // delimiter begins. They have to arrive unchanged, neither cut at the NUL nor taken for a
  // boundary.
  upload->AddBinaryData("data", bytes, "data.dat", "application/octet-stream");
  // Without a file name and type, the part takes its field name as file name and
  // application/octet-stream as type, as the last two checks show.
  upload->AddBinaryData("plain", {'a'});
  upload->Send();
  ASSERT_TRUE(WaitDone(upload));
  EXPECT_EQ(outcome.state, HTTPRequestStates::Finished);
  const auto seen = server.seen().back();
  ASSERT_TRUE(seen.multipart);
  EXPECT_EQ(seen.parts.at("cmd").content, "upload_log");
  EXPECT_EQ(seen.parts.at("param").content, "{}");
  EXPECT_EQ(seen.parts.at("data").content, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(seen.parts.at("data").fileName, "data.dat");
  EXPECT_EQ(seen.parts.at("data").contentType, "application/octet-stream");
  EXPECT_EQ(seen.parts.at("plain").fileName, "plain");
  EXPECT_EQ(seen.parts.at("plain").contentType, "application/octet-stream");
}

// A GET with a file part is still sent: its text field goes into the query, the file is left out
// and a warning names it. The PUT carries no file, so exactly one warning is expected.
TEST_F(HttpClientTest, OtherMethodsSendTheirNameAndAFileIsNeverPutInAQuery) {
  webtest::LocalHttpServer server;
  Outcome put;
  auto request = Make(server.Url("/echo"), HTTPMethods::Put, put);
  request->AddField("k", "v");
  request->Send();
  Outcome get;
  auto withFile = Make(server.Url("/echo"), HTTPMethods::Get, get);
  withFile->AddField("k", "v");
  withFile->AddBinaryData("data", {1, 2, 3});
  withFile->Send();
  ASSERT_TRUE(WaitDone(request));
  ASSERT_TRUE(WaitDone(withFile));
  ASSERT_EQ(server.seen().size(), 2u);
  // Both requests are under way together and may arrive in either order, so the methods are
  // compared as a set.
  std::set<std::string> methods;
  for (const auto& seen : server.seen()) {
    methods.insert(seen.method);
    // The server collects query parameters and URL-encoded body fields in the same container, so
    // this finds the field whichever way it travelled.
    ASSERT_EQ(seen.params.count("k"), 1u) << seen.method;
    EXPECT_EQ(seen.params.count("data"), 0u) << seen.method;
    EXPECT_TRUE(seen.parts.empty()) << seen.method;
  }
  EXPECT_EQ(methods, (std::set<std::string>{"GET", "PUT"}));
  EXPECT_EQ(log().Count(LogType::Warning, "file part \"data\""), 1);
}

TEST_F(HttpClientTest, StreamedBodiesComeInFragmentsOfTheSetSize) {
  webtest::LocalHttpServer server;
  Outcome outcome;
  auto request = Make(server.Url("/blob"), HTTPMethods::Get, outcome);
  std::vector<std::size_t> sizes;
  std::vector<std::uint8_t> body;
  bool offMain = false;
  // Starts at -1 so that a finish that never came differs from one that came before any fragment.
  int fragmentsAtFinish = -1;
  request->SetStreamFragmentSize(1000);
  request->OnStreamingData = [&](HttpRequest&, HttpResponse& response, const std::uint8_t* data, std::size_t length) {
    offMain = offMain || !IsMainThread();
    EXPECT_EQ(response.statusCode(), 200);
    sizes.push_back(length);
    // The bytes are copied inside the callback; the test does not rely on the pointer after it
    // returns.
    body.insert(body.end(), data, data + length);
  };
  // Make has already installed the callback that fills `outcome`. It is kept and called from the
  // wrapper, since assigning OnFinished replaces it.
  auto finished = request->OnFinished;
  request->OnFinished = [&](HttpRequest& r, HttpResponse* response) {
    fragmentsAtFinish = static_cast<int>(sizes.size());
    finished(r, response);
  };
  request->Send();
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(outcome.state, HTTPRequestStates::Finished);
  EXPECT_FALSE(offMain);
  EXPECT_EQ(body, webtest::Pattern(webtest::kBlobSize));
  // Division rounded up: a body of 2500 bytes would give (2500 + 999) / 1000 = 3 fragments, of
  // 1000, 1000 and 500 bytes.
  ASSERT_EQ(sizes.size(), (webtest::kBlobSize + 999) / 1000);
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) ASSERT_EQ(sizes[i], 1000u) << "fragment " << i;
  // Holds only while the blob size is no multiple of 1000; for a multiple the last fragment would
  // be full but the remainder 0.
  EXPECT_EQ(sizes.back(), webtest::kBlobSize % 1000);
  // All fragments, the short last one included, are delivered before OnFinished runs.
  EXPECT_EQ(fragmentsAtFinish, static_cast<int>(sizes.size()));
  ASSERT_NE(request->response(), nullptr);
  EXPECT_TRUE(request->response()->isStreamed());
  // Streamed bytes go to the callback alone; the response does not keep a second copy of them.
  EXPECT_TRUE(request->response()->data().empty());
}

TEST_F(HttpClientTest, ProgressRisesToTheTotals) {
  webtest::LocalHttpServer server;
  Outcome down;
  auto download = Make(server.Url("/paced"), HTTPMethods::Get, down);
  std::vector<std::pair<std::int64_t, std::int64_t>> downloads;
  download->OnDownloadProgress = [&](HttpRequest&, std::int64_t done, std::int64_t total) {
    downloads.emplace_back(done, total);
  };
  download->Send();
  const auto firstPart = static_cast<std::int64_t>(webtest::kPacedFirstPart);
  // The server stops after the first part until the gate opens, so progress comes to rest at a
  // known value that can be compared exactly, with the full size already known as the total.
  ASSERT_TRUE(PumpUntil([&] { return !downloads.empty() && downloads.back().first >= firstPart; }));
  EXPECT_EQ(downloads.back(), std::make_pair(static_cast<std::int64_t>(webtest::kPacedFirstPart),
                                             static_cast<std::int64_t>(webtest::kPacedSize)));
  server.OpenGate();
  ASSERT_TRUE(WaitDone(download));
  EXPECT_EQ(downloads.back(), std::make_pair(static_cast<std::int64_t>(webtest::kPacedSize),
                                             static_cast<std::int64_t>(webtest::kPacedSize)));
  // Strictly greater: no report may repeat a byte count, even though many frames pass without new
  // data while the gate is shut.
  for (std::size_t i = 1; i < downloads.size(); ++i) EXPECT_GT(downloads[i].first, downloads[i - 1].first);

  Outcome up;
  auto upload = Make(server.Url("/echo"), HTTPMethods::Post, up);
  // The size is 2097152 bytes of file data.
  upload->AddBinaryData("data", std::vector<std::uint8_t>(2 * 1048576, 7), "data.dat");
  std::vector<std::pair<std::int64_t, std::int64_t>> uploads;
  upload->OnUploadProgress = [&](HttpRequest&, std::int64_t done, std::int64_t total) {
    uploads.emplace_back(done, total);
  };
  upload->Send();
  ASSERT_TRUE(WaitDone(upload));
  EXPECT_EQ(up.state, HTTPRequestStates::Finished);
  ASSERT_FALSE(uploads.empty());
  EXPECT_GT(uploads.back().second, 2 * 1048576);  // the file and the multipart framing
  // The last report has to reach the total, framing included, and not stop at the size of the
  // file.
  EXPECT_EQ(uploads.back().first, uploads.back().second);
  EXPECT_EQ(server.seen().back().parts.at("data").content.size(), 2u * 1048576);
}

TEST_F(HttpClientTest, FaultsEndInTheirOwnStates) {
  {
    // This server accepts the connection and reads the request but never answers. As a connection
    // exists, the time-out ends in TimedOut and not in ConnectionTimedOut.
    FaultServer silent(FaultServer::Mode::Silent);
    Outcome outcome;
    auto request = Make(silent.Url(), HTTPMethods::Get, outcome);
    request->SetTimeout(0.5);
    request->Send();
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(outcome.state, HTTPRequestStates::TimedOut);
    EXPECT_FALSE(outcome.hadResponse);
    EXPECT_EQ(silent.accepted(), 1);
  }
  {
    // Here the TCP handshake never completes, so it is the connect time-out that runs out.
    webtest::BlackholePort hole;
    Outcome outcome;
    auto request = Make(hole.Url(), HTTPMethods::Get, outcome);
    request->SetConnectTimeout(0.3);
    request->Send();
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(outcome.state, HTTPRequestStates::ConnectionTimedOut) << request->error();
    EXPECT_FALSE(outcome.hadResponse);
  }
  {
    // The whole time-out running out before any connection is a connection time-out too.
    webtest::BlackholePort hole;
    Outcome outcome;
    auto request = Make(hole.Url(), HTTPMethods::Post, outcome);
    request->SetTimeout(0.3);
    request->Send();
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(outcome.state, HTTPRequestStates::ConnectionTimedOut) << request->error();
  }
  // A refused connection, an unsupported scheme and a text that is no URL all fail the same way:
  // through OnFinished with state Error and an error text, not by an exception out of Send.
  for (const std::string& url : {"http://127.0.0.1:" + std::to_string(webtest::ClosedPort()) + "/x",
                                 std::string("ftp://127.0.0.1/x"), std::string("not a url")}) {
    Outcome outcome;
    auto request = Make(url, HTTPMethods::Get, outcome);
    request->Send();
    ASSERT_TRUE(WaitDone(request)) << url;
    EXPECT_EQ(outcome.state, HTTPRequestStates::Error) << url;
    EXPECT_FALSE(outcome.hadResponse) << url;
    EXPECT_FALSE(request->error().empty()) << url;
  }
  for (auto mode : {FaultServer::Mode::ResetMidBody, FaultServer::Mode::CloseEarly}) {
    // Each combination gets its own server, since the fault uses up the connection and Release
    // cannot be undone.
    for (bool streamed : {false, true}) {
      FaultServer server(mode);
      Outcome outcome;
      auto request = Make(server.Url(), HTTPMethods::Get, outcome);
      std::string fragments;
      if (streamed) {
        request->SetStreamFragmentSize(128);
        request->OnStreamingData = [&](HttpRequest&, HttpResponse&, const std::uint8_t* data, std::size_t length) {
          fragments.append(reinterpret_cast<const char*>(data), length);
        };
      }
      std::int64_t received = 0;
      request->OnDownloadProgress = [&](HttpRequest&, std::int64_t done, std::int64_t) { received = done; };
      request->Send();
      const auto sent = static_cast<std::int64_t>(FaultServer::kSent);
      // The fault has to wait until the client has reported every byte sent: a reset may throw
      // away data that the client has not read yet, and the body would come out short. In the
      // CloseEarly mode the server closes without waiting, so the request may be done already when
      // this looks.
      ASSERT_TRUE(PumpUntil([&] { return received == sent || request->IsDone(); }));
      server.Release();
      ASSERT_TRUE(WaitDone(request));
      EXPECT_EQ(outcome.state, HTTPRequestStates::Error) << static_cast<int>(mode) << streamed;
      // The headers arrived before the fault, so the callback gets a response with status 200
      // although the state is Error.
      ASSERT_TRUE(outcome.hadResponse);
      EXPECT_EQ(outcome.status, 200);
      const std::string expected(FaultServer::kSent, 'z');
      // What came in before the fault is still handed over, through the fragments when streaming
      // and in the response otherwise.
      EXPECT_EQ(streamed ? fragments : outcome.body, expected) << static_cast<int>(mode) << streamed;
    }
  }
}

TEST_F(HttpClientTest, AbortEndsARequestAsAbortedOnce) {
  // While running: the transfer stops and OnFinished says Aborted at the next poll.
  FaultServer server(FaultServer::Mode::HoldMidBody);
  Outcome outcome;
  auto request = Make(server.Url(), HTTPMethods::Get, outcome);
  std::int64_t received = 0;
  request->OnDownloadProgress = [&](HttpRequest&, std::int64_t done, std::int64_t) { received = done; };
  request->Send();
  // The server now holds the connection open in the middle of the body, so the request cannot
  // finish by itself and the abort is sure to hit a running transfer.
  ASSERT_TRUE(PumpUntil([&] { return received == static_cast<std::int64_t>(FaultServer::kSent); }));
  EXPECT_EQ(request->state(), HTTPRequestStates::Processing);
  request->Abort();
  // Abort only marks the request; the callback comes with the next frame and never from inside the
  // call.
  EXPECT_EQ(outcome.calls, 0);
  Step();
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.state, HTTPRequestStates::Aborted);
  // Shows that the connection was really dropped, and not just that the state changed.
  ASSERT_TRUE(PumpUntil([&] { return server.clientClosed(); }));
  // A second Abort on a request that has ended must not call OnFinished again.
  request->Abort();
  Step();
  EXPECT_EQ(outcome.calls, 1);

  // From its own OnFinished, once finished: no effect.
  webtest::LocalHttpServer http;
  Outcome finished;
  auto done = Make(http.Url("/text"), HTTPMethods::Get, finished);
  auto report = done->OnFinished;
  done->OnFinished = [&](HttpRequest& r, HttpResponse* response) {
    // Abort comes before the report, so if it had any effect `outcome` would record Aborted here.
    r.Abort();
    report(r, response);
  };
  done->Send();
  ASSERT_TRUE(WaitDone(done));
  EXPECT_EQ(finished.state, HTTPRequestStates::Finished);
  EXPECT_EQ(done->state(), HTTPRequestStates::Finished);

  // From a stream callback: no fragment after it, Aborted in the same poll.
  Outcome streamOutcome;
  auto stream = Make(http.Url("/blob"), HTTPMethods::Get, streamOutcome);
  int fragments = 0;
  stream->SetStreamFragmentSize(1000);
  stream->OnStreamingData = [&](HttpRequest& r, HttpResponse&, const std::uint8_t*, std::size_t) {
    // Aborts during the third fragment. Data that has already been received must then be dropped,
    // so the count stays at 3.
    if (++fragments == 3) r.Abort();
  };
  stream->Send();
  ASSERT_TRUE(WaitDone(stream));
  EXPECT_EQ(fragments, 3);
  EXPECT_EQ(streamOutcome.calls, 1);
  EXPECT_EQ(streamOutcome.state, HTTPRequestStates::Aborted);

  // Before Send: marked Aborted without a callback, and it cannot be sent afterwards.
  Outcome never;
  auto unsent = Make(http.Url("/text"), HTTPMethods::Get, never);
  unsent->Abort();
  EXPECT_EQ(unsent->state(), HTTPRequestStates::Aborted);
  unsent->Send();
  // Three frames would be enough for a wrongly queued request to show its callback.
  Step(3);
  EXPECT_EQ(never.calls, 0);
  EXPECT_EQ(log().Count(LogType::Warning, "already sent or aborted"), 1);
  // The one hit comes from the request that aborted itself in its own OnFinished; the unsent one
  // never reached the server.
  EXPECT_EQ(http.Count("/text"), 1);
}

TEST_F(HttpClientTest, RequestsSentFromWorkerThreadsFinishOnTheMainThread) {
  webtest::LocalHttpServer server;
  constexpr int kWorkers = 4;
  constexpr int kEach = 5;
  // The callbacks should run on the main thread, but the test must also stay well defined if one
  // does not, hence the atomics.
  std::atomic<int> finished{0};
  std::atomic<bool> offMain{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    // The worker number is captured by value because `w` changes while the threads are already
    // running.
    workers.emplace_back([&, w] {
      for (int i = 0; i < kEach; ++i) {
        auto request =
            HttpRequest::Create(server.Url("/echo"), HTTPMethods::Post, [&](HttpRequest& r, HttpResponse* response) {
              if (!IsMainThread()) offMain = true;
              if (r.state() == HTTPRequestStates::Finished && response != nullptr && response->statusCode() == 200) {
                ++finished;
              }
            });
        request->AddField("worker", std::to_string(w));
        request->AddField("n", std::to_string(i));
        request->Send();  // the worker drops its reference at once; the client keeps it
      }
    });
  }
  // Joining before any frame runs also shows that Send does not wait for the main thread; if it
  // did, this would hang.
  for (auto& t : workers) t.join();
  // With 4 workers and 5 requests each, 20 callbacks have to arrive, each with state Finished and
  // status 200.
  ASSERT_TRUE(PumpUntil([&] { return finished.load() == kWorkers * kEach; }));
  EXPECT_FALSE(offMain.load());
  EXPECT_EQ(server.Count("/echo"), kWorkers * kEach);
  EXPECT_EQ(HttpClient::ActiveCount(), 0);
}

TEST_F(HttpClientTest, ACallbackThatThrowsIsLoggedAndTheOthersStillRun) {
  webtest::LocalHttpServer server;
  auto thrower = HttpRequest::Create(server.Url("/text"), HTTPMethods::Get,
                                     [](HttpRequest&, HttpResponse*) { throw std::runtime_error("listener broke"); });
  Outcome outcome;
  auto other = Make(server.Url("/text"), HTTPMethods::Get, outcome);
  thrower->Send();
  other->Send();
  // The request counts as done although its callback threw.
  ASSERT_TRUE(WaitDone(thrower));
  ASSERT_TRUE(WaitDone(other));
  EXPECT_EQ(outcome.state, HTTPRequestStates::Finished);
  // The exception is caught and logged once; it does not get out of the frame that runs the
  // callbacks.
  EXPECT_EQ(log().Count(LogType::Exception, "listener broke"), 1);
  // A throwing callback must not leave its request behind in the active list.
  EXPECT_EQ(HttpClient::ActiveCount(), 0);
}

TEST_F(HttpClientTest, AProxyIsUsedOnlyWhenTheOptionsNameOne) {
  webtest::LocalHttpServer server;
  // The silent server stands in as proxy: it counts connections and never answers, so it shows
  // whether the client went to it.
  FaultServer proxy(FaultServer::Mode::Silent);
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
  // The environment's proxy is ignored (set while no transfer runs).
  ::setenv("http_proxy", proxyUrl.c_str(), 1);
  ::setenv("ALL_PROXY", proxyUrl.c_str(), 1);
  Outcome direct;
  auto request = Make(server.Url("/text"), HTTPMethods::Get, direct);
  request->Send();
  // The result is stored rather than asserted here, because a fatal failure would leave the test
  // with the proxy variables still set for those that follow.
  const bool done = WaitDone(request);
  ::unsetenv("http_proxy");
  ::unsetenv("ALL_PROXY");
  ASSERT_TRUE(done);
  EXPECT_EQ(direct.state, HTTPRequestStates::Finished);
  EXPECT_EQ(proxy.accepted(), 0);

  NetworkOptions options;
  options.proxy = proxyUrl;
  detail::NetworkThread::SetOptions(options);
  Outcome proxied;
  auto viaProxy = Make(server.Url("/text"), HTTPMethods::Get, proxied);
  // The proxy never answers, so without a short time-out the request would outlast the wait below.
  viaProxy->SetTimeout(0.3);
  viaProxy->Send();
  ASSERT_TRUE(WaitDone(viaProxy));
  EXPECT_EQ(proxied.state, HTTPRequestStates::TimedOut);  // the silent proxy took the request
  EXPECT_EQ(proxy.accepted(), 1);
  // Still only the direct request: when the proxy fails to answer, the client does not fall back
  // to a direct connection.
  EXPECT_EQ(server.Count("/text"), 1);
}

TEST_F(HttpClientTest, HttpsToAnUntrustedServerIsAnError) {
  const auto ip = webtest::MakeCertificate(dir(), "ip", "IP:127.0.0.1");
  webtest::LocalHttpServer server(ip);
  Outcome untrusted;
  auto request = Make(server.Url("/text"), HTTPMethods::Get, untrusted);
  request->Send();
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(untrusted.state, HTTPRequestStates::Error);
  // The TLS handshake fails before any HTTP request is sent, so the server has nothing to record.
  EXPECT_EQ(server.Count("/text"), 0);

  NetworkOptions options;
  // The certificate is its own issuer, so naming it as CA bundle completes the chain. Only the
  // options differ from the first request; URL and server are the same.
  options.caBundlePath = ip.certificate.string();
  detail::NetworkThread::SetOptions(options);
  Outcome trusted;
  auto again = Make(server.Url("/text"), HTTPMethods::Get, trusted);
  again->Send();
  ASSERT_TRUE(WaitDone(again));
  EXPECT_EQ(trusted.state, HTTPRequestStates::Finished) << again->error();
  EXPECT_EQ(trusted.body, "hello from the server");
}

}  // namespace
