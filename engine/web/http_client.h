#pragma once
// The HTTP client of the update and telemetry code: requests with form fields, time-outs,
// streamed bodies and progress, on the same network thread as the engine's web requests.
//
//   auto request = HttpRequest::Create(url + "?v=1", HTTPMethods::Get,
//       [](HttpRequest& request, HttpResponse* response) { ... });
//   request->AddField("cmd", "stop_notify");
//   request->SetConnectTimeout(4);
//   request->Send();
//
// Threads: a request is built and sent from any thread (reports are made from worker threads
// too). Every callback runs on the main thread, from the frame loop's web poll
// (WebRequest::PollAll, phase 3 of a frame), which delivers for each request what arrived
// since the previous frame: streamed fragments, then progress, then OnFinished once with the
// final state. The client keeps a sent request alive until OnFinished has run.
//
// Form fields: for GET and HEAD they are appended to the URL's query. For other methods the
// body is "application/x-www-form-urlencoded" when every field is text of at most 256
// characters (UTF-16 code units), and "multipart/form-data" when a text field is longer or a
// file part (AddBinaryData) is present.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
class Transfer;
}

enum class HTTPMethods { Get, Head, Post, Put, Delete, Patch };

enum class HTTPRequestStates {
  Initial,             // not sent yet
  Queued,              // sent, not yet taken up by the network thread
  Processing,          // on the network thread
  Finished,            // an answer arrived, whatever its status code
  Error,               // refused, lost or broken connection, short body, TLS failure, bad URL
  Aborted,             // Abort before OnFinished
  ConnectionTimedOut,  // no connection within the connect time-out
  TimedOut,            // connected, but the answer did not finish within the time-out
};

// "Initial", "Queued", ... as the states are named above.
const char* HTTPRequestStateName(HTTPRequestStates state);

class HttpResponse {
 public:
  int statusCode() const { return m_statusCode; }
  const std::string& message() const { return m_message; }  // the reason phrase ("Not Found")
  bool isSuccess() const { return m_statusCode >= 200 && m_statusCode < 300; }
  // Headers in the order received; names as the server wrote them.
  const std::vector<std::pair<std::string, std::string>>& headers() const { return m_headers; }
  // First value of a header, the name compared without case; "" when absent.
  std::string GetFirstHeaderValue(std::string_view name) const;
  // The body received (so far, on a failed transfer); empty when it was streamed.
  const std::vector<std::uint8_t>& data() const { return m_data; }
  std::string dataAsText() const { return std::string(m_data.begin(), m_data.end()); }
  bool isStreamed() const { return m_streamed; }

 private:
  friend class HttpRequest;
  int m_statusCode = 0;
  std::string m_message;
  std::vector<std::pair<std::string, std::string>> m_headers;
  std::vector<std::uint8_t> m_data;
  bool m_streamed = false;
};

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
 public:
  // `response` is null when no answer arrived (refused, timed out before a status line).
  using FinishedCallback = std::function<void(HttpRequest& request, HttpResponse* response)>;
  using StreamingCallback = std::function<void(HttpRequest& request, HttpResponse& response,
                                               const std::uint8_t* fragment, std::size_t length)>;
  // `total` is -1 while unknown.
  using ProgressCallback = std::function<void(HttpRequest& request, std::int64_t done, std::int64_t total)>;

  static constexpr double kDefaultConnectTimeout = 20.0;
  static constexpr double kDefaultTimeout = 60.0;
  static constexpr std::size_t kDefaultStreamFragmentSize = 4096;
  // Longest text field that still goes into a URL-encoded body.
  static constexpr std::size_t kMaxUrlEncodedFieldLength = 256;

  static std::shared_ptr<HttpRequest> Create(std::string url, HTTPMethods method = HTTPMethods::Get,
                                             FinishedCallback onFinished = {});
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest();

  // Set up before Send; later changes are not seen.
  void AddField(std::string name, std::string value);
  // A file part; the file name defaults to the field name, the type to
  // "application/octet-stream". Not sent with GET or HEAD (a warning says so).
  void AddBinaryData(std::string name, std::vector<std::uint8_t> bytes, std::string fileName = {},
                     std::string mimeType = {});
  // Replaces an earlier header of the same name.
  void SetHeader(std::string name, std::string value);
  // Seconds; 0 or less: no limit of our own.
  void SetConnectTimeout(double seconds) { m_connectTimeout = seconds; }
  double connectTimeout() const { return m_connectTimeout; }
  void SetTimeout(double seconds) { m_timeout = seconds; }
  double timeout() const { return m_timeout; }
  // Streaming is on when OnStreamingData is set: the body then comes in fragments of exactly
  // this many bytes, the last one shorter, and is not kept in the response.
  void SetStreamFragmentSize(std::size_t bytes) { m_fragmentSize = bytes > 0 ? bytes : 1; }
  std::size_t streamFragmentSize() const { return m_fragmentSize; }

  FinishedCallback OnFinished;
  StreamingCallback OnStreamingData;
  ProgressCallback OnUploadProgress;
  ProgressCallback OnDownloadProgress;

  // Hands the request to the client (HttpClient::Send). Any thread; once.
  void Send();
  // Any thread. Stops the transfer; OnFinished follows with Aborted at the next poll (at once
  // when called from one of this request's own callbacks). No effect once OnFinished has run.
  // Before Send it only marks the request Aborted, without a callback.
  void Abort();

  const std::string& url() const { return m_url; }
  HTTPMethods method() const { return m_method; }
  HTTPRequestStates state() const { return m_state.load(); }
  // The final state has been delivered (routines can await the request).
  bool IsDone() const;
  // Why a failed request failed ("" for Finished).
  const std::string& error() const { return m_error; }
  HttpResponse* response() const { return m_response.get(); }

 private:
  friend class HttpClient;
  struct Field {
    std::string name;
    std::string value;
    bool binary = false;
    std::string fileName;
    std::string mimeType;
  };

  HttpRequest(std::string url, HTTPMethods method) : m_url(std::move(url)), m_method(method) {}
  bool Prepare();
  bool Poll();
  void DeliverBody(const std::uint8_t* bytes, std::size_t length);
  void DeliverFragment(const std::uint8_t* bytes, std::size_t length);
  void Deliver(HTTPRequestStates state);
  void Drop();

  std::string m_url;
  HTTPMethods m_method;
  std::vector<Field> m_fields;
  std::vector<std::pair<std::string, std::string>> m_headers;
  double m_connectTimeout = kDefaultConnectTimeout;
  double m_timeout = kDefaultTimeout;
  std::size_t m_fragmentSize = kDefaultStreamFragmentSize;

  std::atomic<HTTPRequestStates> m_state{HTTPRequestStates::Initial};
  std::atomic<bool> m_abortRequested{false};
  std::mutex m_lock;  // guards m_transfer, which Abort may read on any thread
  std::shared_ptr<detail::Transfer> m_transfer;

  // Main thread, from the poll on.
  std::unique_ptr<HttpResponse> m_response;
  std::vector<std::uint8_t> m_fragment;
  std::int64_t m_downloadTotal = -1;
  std::uint64_t m_reportedDownloaded = 0;
  std::uint64_t m_reportedUploaded = 0;
  std::string m_error;
};

class HttpClient {
 public:
  // Any thread. Ignored with a warning for a request that was already sent or aborted.
  static void Send(std::shared_ptr<HttpRequest> request);
  // Frame loop (through WebRequest::PollAll): delivers what arrived to every sent request.
  static void PollAll();
  // Ends every request without callbacks (Player::ResetForTests).
  static void AbortAll();
  // Requests sent whose OnFinished has not run yet.
  static int ActiveCount();
};

}  // namespace engine
