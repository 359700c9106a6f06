/*
 * Runs one web request from Send to a final result, driven by a poll once a frame. Send puts the
 * request in a process-wide list and, for an HTTP(S) URL, starts a transfer on the network thread;
 * PollAll later drains that transfer, or reads the file in one go when there is none. Both paths
 * offer the download handler the length, the bytes and the completion in that order, and end in
 * Finish, which makes IsDone true. Handler callbacks may abort the request they serve, so IsDone
 * is tested again after each of them before anything else is recorded.
 */
#include "engine/web/web_request.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/web/http_client.h"
#include "engine/web/stream_request.h"
#include "engine/web/transfer.h"

namespace engine {
namespace {

// The list's references keep a sent request alive even if its caller drops it. It has no lock, so
// it relies on main-thread use.
std::vector<std::shared_ptr<WebRequest>>& InFlight() {
  static std::vector<std::shared_ptr<WebRequest>> requests;
  return requests;
}

bool HasScheme(const std::string& url) {
  size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass and doesn't rescan its output: "%2541" becomes "%41", since 2 * 16 + 5 = 37
// is '%' and the "41" after it is copied as is. A '%' without two hex digits behind it stays in
// the text, so "100%" comes through unchanged.
std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The size test must come first, because this form of std::equal reads as many characters from b
// as a has.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const char* kRefusedByHandler = "Data processing error: the download handler refused the data";

// Download handlers are user code: an exception ends at this boundary, logged, and counts as a
// refusal of the data.
template <class F>
bool CallHandler(const std::string& url, const char* what, F&& call) {
  try {
    return call();
  } catch (const std::exception& e) {
    Log::Exception(std::string("WebRequest: ") + what + " of the download handler of " + url + " threw: " + e.what());
  } catch (...) {
    Log::Exception(std::string("WebRequest: ") + what + " of the download handler of " + url + " threw");
  }
  return false;
}

}  // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "GET"));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const FormFields& fields) {
  return Post(std::move(url), EncodeFormFields(fields), "application/x-www-form-urlencoded");
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
  std::shared_ptr<WebRequest> request(new WebRequest(std::move(url), "POST"));
  request->m_body = std::move(body);
  // With an empty type no header is set here, and curl then sends its own default for a POST body.
  if (!contentType.empty()) request->m_headers["Content-Type"] = std::move(contentType);
  return request;
}

WebRequest::~WebRequest() {
  // The network thread keeps its own reference while the transfer runs; this only asks it to
  // take the handle out of the multi handle.
  if (m_transfer) m_transfer->Cancel();
}

std::string WebRequest::FilePathOf(const std::string& url) {
  static const std::string kFileScheme = "file://";
  if (url.compare(0, kFileScheme.size(), kFileScheme) == 0) {
    std::string rest = url.substr(kFileScheme.size());
    // "file://localhost/path" names the local "/path".
    if (rest.compare(0, 10, "localhost/") == 0) rest.erase(0, 9);
    return PercentDecode(rest);
  }
  if (HasScheme(url)) return {};
  return url;
}

void WebRequest::Send() {
  if (m_sent) {
    Log::Warning("WebRequest::Send: " + m_url + " was already sent; create a new request to send again");
    return;
  }
  m_sent = true;
  // PollAll compares this frame number with the current one, which is what keeps a request from
  // completing in the frame that sent it.
  m_sendFrame = Time::frameCount();
  InFlight().push_back(shared_from_this());
  // Other URLs get no transfer; PollAll takes a null m_transfer as the sign to call Complete,
  // which also reports unsupported schemes.
  if (detail::IsHttpUrl(m_url)) StartTransfer();
}

void WebRequest::Abort() {
  if (IsDone()) return;
  if (m_transfer) m_transfer->Cancel();
  // The response code is kept, so a request aborted after its head arrived still shows the
  // server's status.
  Finish(WebRequestResult::Aborted, m_responseCode, "Request aborted");
  std::erase_if(InFlight(), [this](const std::shared_ptr<WebRequest>& r) { return r.get() == this; });
}

void WebRequest::Dispose() {
  Abort();
  m_transfer.reset();
  m_downloadHandler.reset();
}

// Returns the first match when a header was received more than once; responseHeaders() has them
// all. File requests have no headers to find.
std::string WebRequest::GetResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : m_responseHeaders) {
    if (EqualsNoCase(key, name)) return value;
  }
  return {};
}

float WebRequest::downloadProgress() const {
  if (IsDone()) return 1.0f;
  // Covers both an unknown length (-1) and an announced length of 0, which must not become a
  // divisor. With 512 of 2048 bytes the result is 0.25.
  if (m_contentLength <= 0) return 0.0f;
  const double ratio = static_cast<double>(m_downloadedBytes) / static_cast<double>(m_contentLength);
  return std::min(1.0f, static_cast<float>(ratio));
}

// Reads the method, body, headers and time-outs once, so changing them after Send doesn't affect a
// running transfer.
void WebRequest::StartTransfer() {
  m_transfer = std::make_shared<detail::Transfer>();
  CURL* e = m_transfer->easy();
  if (e != nullptr) {
    curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
    if (m_method == "POST") {
      m_transfer->SetBody(m_body);
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (m_timeoutSeconds > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeoutSeconds) * 1000L);
    if (m_connectTimeoutSeconds > 0) {
      curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeoutSeconds) * 1000L);
    }
    detail::CurlSlist headers;
    for (const auto& [name, value] : m_headers) {
      if (!detail::AppendRequestHeader(headers, name, value)) {
        Log::Warning("WebRequest: header \"" + name + "\" of " + m_url +
                     " was not sent; header names and values must be single lines");
      }
    }
    // No "Expect: 100-continue" round trip before a body.
    if (m_headers.find("Expect") == m_headers.end()) headers.Append("Expect:");
    m_transfer->SetHeaders(std::move(headers));
  }
  // Also called without a curl handle: Start then records a failed end, which the next poll turns
  // into a ConnectionError like any other failure.
  m_transfer->Start();
}

bool WebRequest::Deliver(const std::uint8_t* bytes, std::size_t length) {
  // Counted before the handler is asked, so a refused piece is included in downloadedBytes().
  m_downloadedBytes += length;
  if (!m_downloadHandler) {
    m_data.insert(m_data.end(), bytes, bytes + length);
    return true;
  }
  return CallHandler(m_url, "ReceiveData", [&] { return m_downloadHandler->ReceiveData(bytes, length); });
}

bool WebRequest::AnnounceLength(DownloadHandler& handler, std::uint64_t length) {
  // The callback returns nothing, so only an exception can count as a refusal here.
  return CallHandler(m_url, "ReceiveContentLength", [&] {
    handler.ReceiveContentLength(length);
    return true;
  });
}

bool WebRequest::CompleteHandler(DownloadHandler& handler) {
  return CallHandler(m_url, "CompleteContent", [&] {
    handler.CompleteContent();
    return true;
  });
}

// One Take can bring the head, the bytes and the end of a short answer together, so they are
// handled in that order: the handler learns the length before the data, and no bytes are lost when
// the end is already known.
void WebRequest::PollTransfer() {
  detail::TransferUpdate update = m_transfer->Take();
  // Keep the handler alive through its own callbacks, which may Dispose this request.
  std::shared_ptr<DownloadHandler> handler = m_downloadHandler;
  std::shared_ptr<WebRequest> self = shared_from_this();
  if (update.head) {
    m_responseCode = update.head->status;
    m_statusLine = std::move(update.head->statusLine);
    m_responseHeaders = std::move(update.head->headers);
    m_contentLength = update.head->contentLength;
    const bool announced =
        !handler || m_contentLength < 0 || AnnounceLength(*handler, static_cast<std::uint64_t>(m_contentLength));
    // A callback that aborted the request has already set its result; going on would overwrite
    // Aborted.
    if (IsDone()) return;
    if (!announced) {
      // Without this the network thread would go on receiving a body nobody wants.
      m_transfer->Cancel();
      Finish(WebRequestResult::DataProcessingError, m_responseCode, kRefusedByHandler);
      return;
    }
  }
  if (!update.bytes.empty()) {
    const bool accepted = Deliver(update.bytes.data(), update.bytes.size());
    if (IsDone()) return;
    if (!accepted) {
      m_transfer->Cancel();
      Finish(WebRequestResult::DataProcessingError, m_responseCode, kRefusedByHandler);
      return;
    }
  }
  switch (update.end) {
    case detail::TransferEnd::Running:
      return;
    case detail::TransferEnd::Completed: {
      // Runs for error statuses too, since the transfer itself was complete. A 404 page therefore
      // reaches data() or the handler before the request ends as ProtocolError with the status
      // line as its error.
      const bool completed = !handler || CompleteHandler(*handler);
      if (IsDone()) return;
      if (!completed) {
        Finish(WebRequestResult::DataProcessingError, m_responseCode, kRefusedByHandler);
        return;
      }
      if (m_responseCode >= 400) {
        Finish(WebRequestResult::ProtocolError, m_responseCode, m_statusLine);
      } else {
        Finish(WebRequestResult::Success, m_responseCode, {});
      }
      return;
    }
    case detail::TransferEnd::Cancelled:
      Finish(WebRequestResult::Aborted, m_responseCode, "Request aborted");
      return;
    case detail::TransferEnd::Failed:
    case detail::TransferEnd::ConnectTimedOut:
    case detail::TransferEnd::TimedOut:
      // Bytes that came before the break were delivered above, but CompleteContent isn't called.
      // The code may still be 200 if the connection broke in mid-body, so callers must look at the
      // result and not just the code.
      Finish(WebRequestResult::ConnectionError, m_responseCode, std::move(update.error));
      return;
  }
}

// Overwrites whatever was there, so callers make sure the request isn't done yet. It leaves the
// in-flight list alone, which lets PollAll call it while walking.
void WebRequest::Finish(WebRequestResult result, long code, std::string error) {
  m_result = result;
  m_responseCode = code;
  m_error = std::move(error);
}

// Gives a file the same outcome an HTTP answer would have, within a single poll. The method, body,
// request headers and time-outs play no part.
void WebRequest::Complete() {
  const std::string path = FilePathOf(m_url);
  if (path.empty()) {
    Finish(WebRequestResult::ConnectionError, 0,
           "Unsupported URL scheme: " + m_url + " (files, http and https can be requested)");
    return;
  }
  std::error_code ec;
  // The error_code overload doesn't throw; a directory or a path that can't be examined also ends
  // as 404.
  if (!std::filesystem::is_regular_file(path, ec)) {
    Finish(WebRequestResult::ProtocolError, 404, "HTTP/1.1 404 Not Found");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Finish(WebRequestResult::ConnectionError, 0, "Cannot read " + path);
    return;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Finish(WebRequestResult::ConnectionError, 0, "Cannot read " + path);
    return;
  }
  // Set before the callbacks so that a handler looking at the request sees the status, as it would
  // for HTTP.
  m_responseCode = 200;
  m_contentLength = static_cast<std::int64_t>(bytes.size());
  std::shared_ptr<DownloadHandler> handler = m_downloadHandler;
  std::shared_ptr<WebRequest> self = shared_from_this();
  bool accepted = !handler || AnnounceLength(*handler, bytes.size());
  if (IsDone()) return;
  // An empty file skips ReceiveData, but its handler still gets a length of 0 and CompleteContent.
  if (accepted && !bytes.empty()) {
    accepted = Deliver(bytes.data(), bytes.size());
    if (IsDone()) return;
  }
  if (accepted && handler) {
    accepted = CompleteHandler(*handler);
    if (IsDone()) return;
  }
  if (!accepted) {
    Finish(WebRequestResult::DataProcessingError, 200, kRefusedByHandler);
    return;
  }
  Finish(WebRequestResult::Success, 200, {});
}

void WebRequest::PollAll() {
  // Download handlers may send, abort or dispose requests: walk a copy, then drop the ended.
  const int frame = Time::frameCount();
  const std::vector<std::shared_ptr<WebRequest>> snapshot = InFlight();
  for (const auto& request : snapshot) {
    // An earlier handler in this walk may have ended a later request in the copy. The frame test
    // makes a request sent in frame 10 wait until frame 11.
    if (request->IsDone() || request->m_sendFrame >= frame) continue;
    if (request->m_transfer) {
      request->PollTransfer();
    } else {
      request->Complete();
    }
  }
  std::erase_if(InFlight(), [](const std::shared_ptr<WebRequest>& r) { return r->IsDone(); });
  HttpClient::PollAll();
}

void WebRequest::AbortAll() {
  std::vector<std::shared_ptr<WebRequest>> all;
  // Emptying the list first leaves the loop with its own references. Abort isn't used here because
  // it would search the shared list for every request.
  all.swap(InFlight());
  for (auto& request : all) {
    if (request->IsDone()) continue;
    if (request->m_transfer) request->m_transfer->Cancel();
    request->Finish(WebRequestResult::Aborted, request->m_responseCode, "Request aborted");
  }
  HttpClient::AbortAll();
  StreamRequest::AbortAll();
}

int WebRequest::InFlightCount() { return static_cast<int>(InFlight().size()); }

}  // namespace engine
