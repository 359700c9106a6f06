// Engine web requests over HTTP(S) against local servers: bodies, ranges, error statuses,
// download handlers, progress, posts, faults, abort and release, redirects and TLS checks.

#include <ostream>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>

#include "engine/core/main_thread.h"
#include "engine/web/network_thread.h"
#include "engine/web/web_request.h"
#include "test_servers.h"

namespace engine {
// Failure messages name the result instead of dumping its bytes.
static void PrintTo(WebRequestResult result, std::ostream* os) {
  // Indexed by the enum's numeric value, so the names must stay in the order of the
  // WebRequestResult enumerators. The function sits in namespace engine because GoogleTest finds
  // PrintTo through the argument's namespace.
  static const char* names[] = {"InProgress",          "Success", "ConnectionError", "ProtocolError",
                                "DataProcessingError", "Aborted"};
  *os << names[static_cast<int>(result)];
}
}  // namespace engine

namespace {

using namespace engine;
using webtest::FaultServer;
using webtest::PumpUntil;

class WebRequestHttp : public enginetest::EngineTest {
 protected:
  // The HTTPS test points the shared network options at its own certificates; resetting them here
  // keeps that trust from leaking into later tests.
  void TearDown() override {
    detail::NetworkThread::SetOptions(NetworkOptions{});
    EngineTest::TearDown();
  }
  // Steps frames while it waits, because a WebRequest moves on and calls its handler from the
  // frame loop. Returns false if the request is still running after the given wall-clock seconds.
  static bool WaitDone(const std::shared_ptr<WebRequest>& request, double seconds = 5.0) {
    return PumpUntil([&] { return request->IsDone(); }, seconds);
  }
  // Both ends are inclusive, matching HTTP ranges: Slice(bytes, 0, 0) is one byte. The caller must
  // keep to below bytes.size().
  static std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, size_t from, size_t to) {
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(from),
                                     bytes.begin() + static_cast<long>(to) + 1);
  }
};

// Records what the engine hands it, and on which thread.
class RecordingHandler : public DownloadHandler {
 public:
  // Records the piece before throwing or refusing, so pieces and bytes also count the one that
  // ended the request. Here offMain means a call away from the main thread, where these callbacks
  // belong.
  bool ReceiveData(const std::uint8_t* data, std::size_t length) override {
    offMain = offMain || !IsMainThread();
    if (completed) dataAfterComplete = true;
    bytes.insert(bytes.end(), data, data + length);
    ++pieces;
    if (throws) throw std::runtime_error("handler broke");
    return accept;
  }
  void ReceiveContentLength(std::uint64_t length) override {
    offMain = offMain || !IsMainThread();
    // The length has to be known before the first byte, so a handler can prepare for the body; a
    // late call sets this flag.
    if (!bytes.empty()) lengthAfterData = true;
    lengths.push_back(length);
  }
  void CompleteContent() override {
    offMain = offMain || !IsMainThread();
    ++completions;
    completed = true;
  }
  // Set to false to refuse the first piece; throws, when set, takes effect before this value is
  // returned.
  bool accept = true;
  bool throws = false;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint64_t> lengths;
  int pieces = 0;
  int completions = 0;
  bool completed = false;
  bool offMain = false;
  bool lengthAfterData = false;
  bool dataAfterComplete = false;
};

TEST_F(WebRequestHttp, AGetAnswersWithBodyCodeAndHeadersOnALaterFrame) {
  webtest::LocalHttpServer server;
  auto request = WebRequest::Get(server.Url("/text"));
  request->SetRequestHeader("X-Token", "abc");
  // The value holds a line break that would start a second header on the wire. The whole header
  // must be dropped, not just cut at the break.
  request->SetRequestHeader("X-Bad", "a\r\nX-Injected: 1");
  request->Send();
  // Send only starts the request; even a fast local answer shows up on a later frame.
  EXPECT_FALSE(request->IsDone());
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_FALSE(request->HasError());
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "hello from the server");
  // Looked up in lower case although the server sends "X-Served-By", since header names ignore
  // case.
  EXPECT_EQ(request->GetResponseHeader("x-served-by"), "test-server");
  // "hello from the server" is 21 characters, the same figure downloadedBytes must reach.
  EXPECT_EQ(request->GetResponseHeader("Content-Length"), "21");
  EXPECT_EQ(request->GetResponseHeader("X-Absent"), "");
  EXPECT_EQ(request->downloadedBytes(), 21u);
  EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
  EXPECT_EQ(WebRequest::InFlightCount(), 0);

  // The line-break header never reached the server; the good one did.
  ASSERT_EQ(server.seen().size(), 1u);
  // One request was recorded, so it is the one sent above. Neither the refused header nor the one
  // hidden in its value may appear.
  const auto seen = server.seen()[0];
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.headers.count("X-Token"), 1u);
  EXPECT_EQ(seen.headers.count("X-Bad"), 0u);
  EXPECT_EQ(seen.headers.count("X-Injected"), 0u);
  EXPECT_EQ(log().Count(LogType::Warning, "X-Bad"), 1);
}

// The cases cover a single byte at the start, 150 bytes inside, 65536 bytes from offset 4096, and
// the last 19 bytes of the blob. Both ends are inclusive, so {0, 0} asks for one byte.
TEST_F(WebRequestHttp, RangesAnswer206WithExactlyTheRequestedBytes) {
  webtest::LocalHttpServer server;
  const auto blob = webtest::Pattern(webtest::kBlobSize);
  struct Case {
    size_t from, to;
  } cases[] = {{0, 0}, {1000, 1149}, {4096, 4096 + 65535}, {webtest::kBlobSize - 19, webtest::kBlobSize - 1}};
  for (const auto& c : cases) {
    auto request = WebRequest::Get(server.Url("/blob"));
    request->SetRequestHeader("Range", "bytes=" + std::to_string(c.from) + "-" + std::to_string(c.to));
    request->Send();
    ASSERT_TRUE(WaitDone(request)) << c.from;
    EXPECT_EQ(request->result(), WebRequestResult::Success) << request->error();
    EXPECT_EQ(request->responseCode(), 206) << c.from;
    EXPECT_EQ(request->data(), Slice(blob, c.from, c.to)) << c.from << "-" << c.to;
  }
  // Without a Range header the same route answers 200 with the full body, which shows that the 206
  // above came from the header.
  auto whole = WebRequest::Get(server.Url("/blob"));
  whole->Send();
  ASSERT_TRUE(WaitDone(whole));
  EXPECT_EQ(whole->responseCode(), 200);
  EXPECT_EQ(whole->data(), blob);
}

// A status of 404 or 500 is a complete answer, so it counts as an HTTP error and not a network
// error, and the body the server sent stays readable.
TEST_F(WebRequestHttp, ErrorStatusesAreProtocolErrorsThatKeepTheirBody) {
  webtest::LocalHttpServer server;
  struct Case {
    const char* path;
    long code;
    const char* body;
  } cases[] = {{"/missing", 404, "no such file"}, {"/broken", 500, "server fault"}};
  for (const auto& c : cases) {
    auto request = WebRequest::Get(server.Url(c.path));
    request->Send();
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(request->result(), WebRequestResult::ProtocolError) << c.path;
    EXPECT_TRUE(request->isHttpError());
    EXPECT_FALSE(request->isNetworkError());
    EXPECT_EQ(request->responseCode(), c.code);
    EXPECT_THAT(request->error(), ::testing::HasSubstr(std::to_string(c.code)));
    EXPECT_EQ(request->text(), c.body);
  }
}

TEST_F(WebRequestHttp, ADownloadHandlerGetsEveryByteOnTheMainThreadInOrder) {
  webtest::LocalHttpServer server;
  auto handler = std::make_shared<RecordingHandler>();
  auto request = WebRequest::Get(server.Url("/blob"));
  request->SetDownloadHandler(handler);
  request->Send();
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_EQ(handler->bytes, webtest::Pattern(webtest::kBlobSize));
  // Exactly one length call, with the full size, however many pieces the body came in.
  EXPECT_THAT(handler->lengths, ::testing::ElementsAre(webtest::kBlobSize));
  EXPECT_EQ(handler->completions, 1);
  EXPECT_FALSE(handler->offMain);
  EXPECT_FALSE(handler->lengthAfterData);
  EXPECT_FALSE(handler->dataAfterComplete);
  // With a handler set, the request keeps no copy of the body, yet it still counts the bytes.
  EXPECT_TRUE(request->data().empty());  // the handler has the body
  EXPECT_EQ(request->downloadedBytes(), webtest::kBlobSize);

  // A file request feeds a handler the same way.
  WriteFile(package() / "v.txt", "1.0.7");
  auto fileHandler = std::make_shared<RecordingHandler>();
  // A plain path instead of a URL; the handler gets the same sequence of length, data and
  // completion, with 5 as the length of "1.0.7".
  auto file = WebRequest::Get((package() / "v.txt").string());
  file->SetDownloadHandler(fileHandler);
  file->Send();
  ASSERT_TRUE(WaitDone(file));
  EXPECT_EQ(std::string(fileHandler->bytes.begin(), fileHandler->bytes.end()), "1.0.7");
  EXPECT_THAT(fileHandler->lengths, ::testing::ElementsAre(5u));
  EXPECT_EQ(fileHandler->completions, 1);
}

TEST_F(WebRequestHttp, ProgressMovesWhileTheBodyArrives) {
  webtest::LocalHttpServer server;
  auto request = WebRequest::Get(server.Url("/paced"));
  request->Send();
  // Waits for the part sent before the gate opens. The checks that follow can be exact because the
  // server sends nothing more until then.
  ASSERT_TRUE(PumpUntil([&] { return request->downloadedBytes() >= webtest::kPacedFirstPart; }));
  // The server holds the rest back until the gate opens: the request is visibly half-way.
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->downloadedBytes(), webtest::kPacedFirstPart);
  // 65536 of 262144 bytes is a progress of 0.25.
  EXPECT_FLOAT_EQ(request->downloadProgress(), static_cast<float>(webtest::kPacedFirstPart) / webtest::kPacedSize);
  // The bytes received so far can be read before the request is done.
  EXPECT_EQ(request->data().size(), webtest::kPacedFirstPart);
  server.OpenGate();
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
  EXPECT_EQ(request->data(), webtest::Pattern(webtest::kPacedSize));
}

TEST_F(WebRequestHttp, PostsCarryFormFieldsOrARawBody) {
  webtest::LocalHttpServer server;
  // The value contains a space, quotes, & and =, and a non-ASCII character. Sent without URL
  // encoding, the & would split it into two fields, so reading it back unchanged proves the
  // encoding.
  auto form = WebRequest::Post(server.Url("/echo"), {{"cmd", "loading"}, {"param", "{\"msg\":\"a b&c=d 打\"}"}});
  form->Send();
  auto raw = WebRequest::Post(server.Url("/echo"), "{\"k\":[1,2]}", "application/json");
  raw->Send();
  ASSERT_TRUE(WaitDone(form));
  ASSERT_TRUE(WaitDone(raw));
  EXPECT_EQ(form->result(), WebRequestResult::Success);
  EXPECT_EQ(raw->result(), WebRequestResult::Success);
  ASSERT_EQ(server.seen().size(), 2u);
  // Both posts are in flight together and may arrive in either order, so the content type tells
  // them apart rather than the position.
  for (const auto& seen : server.seen()) {
    EXPECT_EQ(seen.method, "POST");
    if (seen.contentType == "application/json") {
      EXPECT_EQ(seen.body, "{\"k\":[1,2]}");
    } else {
      EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
      EXPECT_EQ(seen.params.find("cmd")->second, "loading");
      EXPECT_EQ(seen.params.find("param")->second, "{\"msg\":\"a b&c=d 打\"}");
    }
  }
}

TEST_F(WebRequestHttp, NetworkFaultsAreConnectionErrorsWithWhatArrived) {
  // Silence and a black hole end by their time-outs; a reset and an early close keep the
  // bytes that came before.
  {
    FaultServer silent(FaultServer::Mode::Silent);
    auto request = WebRequest::Get(silent.Url());
    // Limits the whole request: the connection succeeds here, but no answer follows. One second
    // stays well inside WaitDone's five.
    request->SetTimeout(1);
    request->Send();
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_THAT(request->error(), ::testing::HasSubstr("timed out"));
  }
  {
    webtest::BlackholePort hole;
    auto request = WebRequest::Get(hole.Url());
    // Limits only the connect phase, which never completes against this port; no response arrives,
    // so the code stays 0.
    request->SetConnectTimeout(1);
    request->Send();
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->responseCode(), 0);
  }
  {
    auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(webtest::ClosedPort()) + "/x");
    request->Send();
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_FALSE(request->error().empty());
  }
  // Both modes announce 1000 bytes and deliver 300, so the transfer ends short: the result is a
  // connection error, although the head with its 200 had already arrived.
  for (auto mode : {FaultServer::Mode::ResetMidBody, FaultServer::Mode::CloseEarly}) {
    FaultServer server(mode);
    auto request = WebRequest::Get(server.Url());
    request->Send();
    // The reset waits until the first bytes are in, so they cannot be lost on the way.
    ASSERT_TRUE(PumpUntil([&] { return request->downloadedBytes() == FaultServer::kSent || request->IsDone(); }));
    // Triggers the reset in ResetMidBody. An early close may already have ended the request, which
    // is why the wait above also accepts IsDone.
    server.Release();
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError) << static_cast<int>(mode);
    EXPECT_EQ(request->responseCode(), 200);
    // The partial body stays readable after the failure, exactly the 300 bytes that were sent.
    EXPECT_EQ(request->text(), std::string(FaultServer::kSent, 'z'));
    EXPECT_FALSE(request->error().empty());
  }
}

TEST_F(WebRequestHttp, AbortAndDisposeStopTheTransfer) {
  FaultServer server(FaultServer::Mode::HoldMidBody);
  {
    auto request = WebRequest::Get(server.Url());
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->downloadedBytes() == FaultServer::kSent; }));
    request->Abort();
    // Abort takes effect at once on the calling side, with no frame in between; closing the
    // connection follows on its own time, so that part is awaited below.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->result(), WebRequestResult::Aborted);
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_EQ(request->error(), "Request aborted");
    EXPECT_EQ(WebRequest::InFlightCount(), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.clientClosed(); }));
    EXPECT_EQ(request->result(), WebRequestResult::Aborted);  // later polls change nothing
  }
  // Disposed and released while its transfer runs: the network thread lets go of the handle
  // and goes on serving other requests.
  FaultServer second(FaultServer::Mode::HoldMidBody);
  // A weak pointer shows whether anything still owns the request once the test's own pointer is
  // gone.
  std::weak_ptr<WebRequest> gone;
  {
    auto request = WebRequest::Get(second.Url());
    gone = request;
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->downloadedBytes() == FaultServer::kSent; }));
    request->Dispose();
  }
  // Checked before any further frame is pumped, so nothing in the engine may still share ownership
  // of the request, even though its connection may not have closed yet.
  EXPECT_TRUE(gone.expired());
  ASSERT_TRUE(PumpUntil([&] { return second.clientClosed(); }));
  // A closed socket on the server side does not prove that the client has finished its
  // bookkeeping, so the network thread's running count is awaited too before it is given new work.
  ASSERT_TRUE(PumpUntil([] { return detail::NetworkThread::Instance().RunningCount() == 0; }));
  webtest::LocalHttpServer server2;
  auto after = WebRequest::Get(server2.Url("/text"));
  after->Send();
  ASSERT_TRUE(WaitDone(after));
  EXPECT_EQ(after->text(), "hello from the server");
}

TEST_F(WebRequestHttp, AHandlerThatRefusesDataEndsTheRequest) {
  // This server never finishes its body, so the request can end only through the handler's
  // refusal, not by completing normally.
  FaultServer server(FaultServer::Mode::HoldMidBody);
  auto handler = std::make_shared<RecordingHandler>();
  handler->accept = false;
  auto request = WebRequest::Get(server.Url());
  request->SetDownloadHandler(handler);
  request->Send();
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request->result(), WebRequestResult::DataProcessingError);
  // Nothing more is delivered after a refusal, and CompleteContent is not called, so a handler
  // must not rely on it for cleanup.
  EXPECT_EQ(handler->pieces, 1);
  EXPECT_EQ(handler->completions, 0);
  ASSERT_TRUE(PumpUntil([&] { return server.clientClosed(); }));

  // A handler that throws is logged and refuses in the same way; the frame loop goes on.
  webtest::LocalHttpServer http;
  auto thrower = std::make_shared<RecordingHandler>();
  thrower->throws = true;
  auto second = WebRequest::Get(http.Url("/text"));
  second->SetDownloadHandler(thrower);
  second->Send();
  ASSERT_TRUE(WaitDone(second));
  // A throwing handler gives the same result as one that returns false; the exception is logged
  // once and does not escape into the frame loop.
  EXPECT_EQ(second->result(), WebRequestResult::DataProcessingError);
  EXPECT_EQ(thrower->completions, 0);
  EXPECT_EQ(log().Count(LogType::Exception, "handler broke"), 1);
}

TEST_F(WebRequestHttp, RedirectsAreFollowedWithinTheWebOnly) {
  webtest::LocalHttpServer server;
  auto request = WebRequest::Get(server.Url("/redirect"));
  request->Send();
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_EQ(request->text(), "hello from the server");
  // The redirect target was fetched once, and the caller sees its answer rather than the 302.
  EXPECT_EQ(server.Count("/text"), 1);

  // A server cannot send the request to a local file.
  WriteFile(dir() / "secret.txt", "local secret");
  // The file exists and holds a known text, so an empty or missing file cannot be the reason that
  // the text is absent from the result.
  auto toFile = WebRequest::Get(server.Url("/redirect-file?to=file://" + (dir() / "secret.txt").string()));
  toFile->Send();
  ASSERT_TRUE(WaitDone(toFile));
  EXPECT_EQ(toFile->result(), WebRequestResult::ConnectionError);
  // The 302 is the last answer that arrived; refusing its target turns the request into a
  // connection error but leaves that code in place.
  EXPECT_EQ(toFile->responseCode(), 302);
  EXPECT_THAT(toFile->text(), ::testing::Not(::testing::HasSubstr("local secret")));
}

TEST_F(WebRequestHttp, HttpsVerifiesTheCertificateAndTheHostName) {
  const auto ip = webtest::MakeCertificate(dir(), "ip", "IP:127.0.0.1");
  const auto other = webtest::MakeCertificate(dir(), "other", "DNS:elsewhere.invalid");
  struct Case {
    const char* what;
    const webtest::TestCertificate* served;
    const webtest::TestCertificate* trusted;  // null: the system store
    WebRequestResult expected;
  } cases[] = {
      {"self-signed, not trusted", &ip, nullptr, WebRequestResult::ConnectionError},
      {"trusted, name matches", &ip, &ip, WebRequestResult::Success},
      {"trusted, other name", &other, &other, WebRequestResult::ConnectionError},
  };
  for (const auto& c : cases) {
    webtest::LocalHttpServer server(*c.served);
    NetworkOptions options;
    // With no trusted certificate, the path keeps its default and the system store decides.
    if (c.trusted != nullptr) options.caBundlePath = c.trusted->certificate.string();
    // Options are set before the request is sent, and anew for each case, so the trust given in
    // one case does not carry over to the next.
    detail::NetworkThread::SetOptions(options);
    auto request = WebRequest::Get(server.Url("/text"));
    request->Send();
    ASSERT_TRUE(WaitDone(request)) << c.what;
    EXPECT_EQ(request->result(), c.expected) << c.what << ": " << request->error();
    if (c.expected == WebRequestResult::Success) {
      EXPECT_EQ(request->text(), "hello from the server");
    } else {
      // A failed check must stop the exchange during the handshake, before the request line or
      // headers are sent, so the server records nothing.
      EXPECT_EQ(server.Count("/text"), 0) << c.what;
    }
  }
}

}  // namespace
