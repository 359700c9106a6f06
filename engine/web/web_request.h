#pragma once
// Engine web requests. For now they read files: a plain path or a "file://" URL. The request
// completes during the frame loop's web poll of a later frame, never inside Send, so callers
// always wait at least one frame as they would for a network request. The file is read
// synchronously at that poll (package files are small; HTTP will go to the network thread).
// In-flight requests are kept alive by the engine until they complete. Main thread only.
//
//   auto request = WebRequest::Get(path);
//   request->Send();
//   co_await *request;                       // inside a frame routine
//   if (!request->HasError()) use(request->text());

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class WebRequestResult {
  InProgress,
  Success,
  ConnectionError,      // nothing answered: unsupported scheme, unreadable file
  ProtocolError,        // an answer with an error code (404 for a missing file)
  DataProcessingError,
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  static std::shared_ptr<WebRequest> Get(std::string url);

  // Starts the request; a second Send is ignored with a warning.
  void Send();
  // Ends the request now as a connection error "Request aborted" (when not yet done).
  void Abort();

  const std::string& url() const { return m_url; }
  void SetRequestHeader(const std::string& name, const std::string& value) { m_headers[name] = value; }
  const std::map<std::string, std::string>& requestHeaders() const { return m_headers; }
  void SetTimeout(int seconds) { m_timeoutSeconds = seconds; }  // 0: none (used by HTTP)
  int timeout() const { return m_timeoutSeconds; }

  bool IsDone() const { return m_result != WebRequestResult::InProgress; }
  WebRequestResult result() const { return m_result; }
  bool HasError() const { return IsDone() && m_result != WebRequestResult::Success; }
  bool isNetworkError() const { return m_result == WebRequestResult::ConnectionError; }
  bool isHttpError() const { return m_result == WebRequestResult::ProtocolError; }
  const std::string& error() const { return m_error; }
  long responseCode() const { return m_responseCode; }
  float downloadProgress() const { return IsDone() ? 1.0f : 0.0f; }
  std::uint64_t downloadedBytes() const { return m_data.size(); }

  const std::vector<std::uint8_t>& data() const { return m_data; }
  std::string text() const { return std::string(m_data.begin(), m_data.end()); }

  // Frame loop: completes the requests sent before the current frame.
  static void PollAll();
  // Aborts every request in flight (Player::ResetForTests).
  static void AbortAll();
  static int InFlightCount();

  // File path a URL names: "file://" removed and %XX escapes decoded; plain paths as given.
  // Empty for URLs of other schemes.
  static std::string FilePathOf(const std::string& url);

 private:
  explicit WebRequest(std::string url) : m_url(std::move(url)) {}
  void Complete();
  void Finish(WebRequestResult result, long code, std::string error);

  std::string m_url;
  std::map<std::string, std::string> m_headers;
  int m_timeoutSeconds = 0;
  bool m_sent = false;
  int m_sendFrame = 0;
  WebRequestResult m_result = WebRequestResult::InProgress;
  long m_responseCode = 0;
  std::string m_error;
  std::vector<std::uint8_t> m_data;
};

}  // namespace engine
