#pragma once
// Engine web requests: files (a plain path or a "file://" URL) and HTTP(S) ("http://",
// "https://"). A request is polled by the frame loop: it never completes inside Send, only in
// the web poll of a later frame (WebRequest::PollAll, phase 3 of a frame), so callers always
// wait at least one frame.
//
//  - Files are read synchronously at that poll (package files are small).
//  - HTTP(S) runs on the network thread (network_thread.h). Bytes that arrived are handed over
//    at each poll, to the download handler when one is set and to data() otherwise, so the
//    transfer itself never waits for a frame. Certificates and host names are verified
//    against the system store; redirects are followed between http and https only.
//
// In-flight requests are kept alive by the engine until they complete. Dispose (or Abort)
// stops one early; a request whose last reference goes away while its transfer still runs
// (after Dispose, or at ResetForTests) stops its transfer too. Main thread only.
//
//   auto request = WebRequest::Get(url);
//   request->SetRequestHeader("Range", "bytes=1000-1149");
//   request->SetTimeout(60);
//   request->Send();
//   co_await *request;                       // inside a frame routine
//   if (!request->HasError()) use(request->data());

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/web/download_handler.h"
#include "engine/web/form_encoding.h"

namespace engine {

namespace detail {
class Transfer;
}

enum class WebRequestResult {
  InProgress,
  Success,
  ConnectionError,      // nothing answered, the connection failed or broke, a time-out, a TLS failure
  ProtocolError,        // an answer with an error code, HTTP 400 and above (404 for a missing file)
  DataProcessingError,  // the download handler refused the data
  Aborted,              // Abort or Dispose before the end
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  static std::shared_ptr<WebRequest> Get(std::string url);
  // POST of form fields as "application/x-www-form-urlencoded".
  static std::shared_ptr<WebRequest> Post(std::string url, const FormFields& fields);
  // POST of a raw body.
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Starts the request; a second Send is ignored with a warning.
  void Send();
  // Ends the request now as Aborted "Request aborted" (when not yet done); the transfer stops.
  void Abort();
  // Abort when still running, then let go of the transfer and the download handler.
  void Dispose();

  const std::string& url() const { return m_url; }
  const std::string& method() const { return m_method; }
  void SetRequestHeader(const std::string& name, const std::string& value) { m_headers[name] = value; }
  const std::map<std::string, std::string>& requestHeaders() const { return m_headers; }
  // Whole-request time-out in seconds; 0: none.
  void SetTimeout(int seconds) { m_timeoutSeconds = seconds; }
  int timeout() const { return m_timeoutSeconds; }
  // Time-out of making the connection, in seconds; 0: the library's own (five minutes).
  void SetConnectTimeout(int seconds) { m_connectTimeoutSeconds = seconds; }
  int connectTimeout() const { return m_connectTimeoutSeconds; }
  // Set before Send. With a handler the body goes to it and data() stays empty.
  void SetDownloadHandler(std::shared_ptr<DownloadHandler> handler) { m_downloadHandler = std::move(handler); }
  const std::shared_ptr<DownloadHandler>& downloadHandler() const { return m_downloadHandler; }

  bool IsDone() const { return m_result != WebRequestResult::InProgress; }
  WebRequestResult result() const { return m_result; }
  bool HasError() const { return IsDone() && m_result != WebRequestResult::Success; }
  // An aborted request counts as a network failure for callers that only ask this.
  bool isNetworkError() const {
    return m_result == WebRequestResult::ConnectionError || m_result == WebRequestResult::Aborted;
  }
  bool isHttpError() const { return m_result == WebRequestResult::ProtocolError; }
  const std::string& error() const { return m_error; }
  long responseCode() const { return m_responseCode; }
  // Headers of the final answer, in the order received; lookup ignores case ("" when absent).
  std::string GetResponseHeader(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& responseHeaders() const { return m_responseHeaders; }
  // 1 when done; received / announced length while running; 0 while the length is unknown.
  float downloadProgress() const;
  // Body bytes handed over so far (to data() or the download handler).
  std::uint64_t downloadedBytes() const { return m_downloadedBytes; }

  const std::vector<std::uint8_t>& data() const { return m_data; }
  std::string text() const { return std::string(m_data.begin(), m_data.end()); }

  // Frame loop: hands over what arrived for the requests sent before the current frame and
  // completes those that ended; then polls the HTTP client's requests (http_client.h).
  static void PollAll();
  // Aborts every request in flight, the HTTP client's and the stream requests included, without
  // callbacks (Player::ResetForTests; stream handlers still hear Complete on the network thread).
  static void AbortAll();
  static int InFlightCount();

  // File path a URL names: "file://" removed and %XX escapes decoded; plain paths as given.
  // Empty for URLs of other schemes.
  static std::string FilePathOf(const std::string& url);

 private:
  WebRequest(std::string url, std::string method) : m_url(std::move(url)), m_method(std::move(method)) {}
  void Complete();
  void StartTransfer();
  void PollTransfer();
  bool Deliver(const std::uint8_t* bytes, std::size_t length);
  bool AnnounceLength(DownloadHandler& handler, std::uint64_t length);
  bool CompleteHandler(DownloadHandler& handler);
  void Finish(WebRequestResult result, long code, std::string error);

  std::string m_url;
  std::string m_method;
  std::string m_body;
  std::map<std::string, std::string> m_headers;
  int m_timeoutSeconds = 0;
  int m_connectTimeoutSeconds = 0;
  std::shared_ptr<DownloadHandler> m_downloadHandler;
  bool m_sent = false;
  int m_sendFrame = 0;
  WebRequestResult m_result = WebRequestResult::InProgress;
  long m_responseCode = 0;
  std::string m_statusLine;
  std::int64_t m_contentLength = -1;
  std::string m_error;
  std::vector<std::pair<std::string, std::string>> m_responseHeaders;
  std::uint64_t m_downloadedBytes = 0;
  std::vector<std::uint8_t> m_data;
  std::shared_ptr<detail::Transfer> m_transfer;
};

}  // namespace engine
