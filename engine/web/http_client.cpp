/*
 * Takes HTTP requests from Initial through Queued and Processing to one final state. Sending
 * claims the request, builds and starts a curl transfer, then puts the request in a shared
 * registry. PollAll later polls each registered request, which takes what its transfer has
 * gathered and runs the user's callbacks on the polling thread. Aborting a sent request sets a
 * flag and cancels the transfer; the next poll reports the end. The registry's shared references
 * keep a request alive after its caller lets go.
 */
#include "engine/web/http_client.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "engine/core/log.h"
#include "engine/web/form_encoding.h"
#include "engine/web/transfer.h"

namespace engine {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal with three iterators would read past a shorter
  // b. The casts matter too: tolower is undefined for negative chars.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsFinal(HTTPRequestStates state) {
  // Lists the states that are not final, so a newly added state counts as final until it is named
  // here.
  return state != HTTPRequestStates::Initial && state != HTTPRequestStates::Queued &&
         state != HTTPRequestStates::Processing;
}

const char* MethodName(HTTPMethods method) {
  switch (method) {
    case HTTPMethods::Get:
      return "GET";
    case HTTPMethods::Head:
      return "HEAD";
    case HTTPMethods::Post:
      return "POST";
    case HTTPMethods::Put:
      return "PUT";
    case HTTPMethods::Delete:
      return "DELETE";
    case HTTPMethods::Patch:
      return "PATCH";
  }
  return "GET";
}

// "HTTP/1.1 404 Not Found" -> "Not Found"; HTTP/2 status lines have no phrase.
std::string ReasonPhrase(const std::string& statusLine) {
  // In the example the spaces are at 8 and 12, so the phrase starts at 13.
  const std::size_t first = statusLine.find(' ');
  if (first == std::string::npos) return {};
  const std::size_t second = statusLine.find(' ', first + 1);
  if (second == std::string::npos) return {};
  return statusLine.substr(second + 1);
}

// Callbacks are user code: an exception ends at this boundary as a logged exception.
template <class F>
void Guarded(const std::string& what, const std::string& url, F&& call) {
  // An exception let through here would end PollAll's pass and leave the remaining requests
  // unpolled.
  try {
    call();
  } catch (const std::exception& e) {
    Log::Exception("HttpRequest: " + what + " of " + url + " threw: " + e.what());
  } catch (...) {
    Log::Exception("HttpRequest: " + what + " of " + url + " threw");
  }
}

// The lock covers the list, not the requests in it; those are called with the lock released.
struct Registry {
  std::mutex lock;
  std::vector<std::shared_ptr<HttpRequest>> requests;
};

Registry& Requests() {
  static Registry registry;
  return registry;
}

}  // namespace

const char* HTTPRequestStateName(HTTPRequestStates state) {
  switch (state) {
    case HTTPRequestStates::Initial:
      return "Initial";
    case HTTPRequestStates::Queued:
      return "Queued";
    case HTTPRequestStates::Processing:
      return "Processing";
    case HTTPRequestStates::Finished:
      return "Finished";
    case HTTPRequestStates::Error:
      return "Error";
    case HTTPRequestStates::Aborted:
      return "Aborted";
    case HTTPRequestStates::ConnectionTimedOut:
      return "ConnectionTimedOut";
    case HTTPRequestStates::TimedOut:
      return "TimedOut";
  }
  return "Unknown";
}

std::string HttpResponse::GetFirstHeaderValue(std::string_view name) const {
  // For a header that occurs several times the first value wins. An absent header and an empty one
  // both give an empty string.
  for (const auto& [key, value] : m_headers) {
    if (EqualsNoCase(key, name)) return value;
  }
  return {};
}

std::shared_ptr<HttpRequest> HttpRequest::Create(std::string url, HTTPMethods method, FinishedCallback onFinished) {
  // Send relies on shared_from_this, which needs an object already owned by a shared_ptr.
  std::shared_ptr<HttpRequest> request(new HttpRequest(std::move(url), method));
  request->OnFinished = std::move(onFinished);
  return request;
}

HttpRequest::~HttpRequest() {
  if (m_transfer) m_transfer->Cancel();
}

void HttpRequest::AddField(std::string name, std::string value) {
  m_fields.push_back({std::move(name), std::move(value), false, {}, {}});
}

void HttpRequest::AddBinaryData(std::string name, std::vector<std::uint8_t> bytes, std::string fileName,
                                std::string mimeType) {
  // Must come before name is moved into the field below.
  if (fileName.empty()) fileName = name;
  if (mimeType.empty()) mimeType = "application/octet-stream";
  m_fields.push_back(
      {std::move(name), std::string(bytes.begin(), bytes.end()), true, std::move(fileName), std::move(mimeType)});
}

void HttpRequest::SetHeader(std::string name, std::string value) {
  // One value per name, whatever the case; a replaced header keeps its place and its first
  // spelling.
  for (auto& header : m_headers) {
    if (EqualsNoCase(header.first, name)) {
      header.second = std::move(value);
      return;
    }
  }
  m_headers.emplace_back(std::move(name), std::move(value));
}

bool HttpRequest::IsDone() const { return IsFinal(m_state.load()); }

void HttpRequest::Send() { HttpClient::Send(shared_from_this()); }

void HttpRequest::Abort() {
  HTTPRequestStates expected = HTTPRequestStates::Initial;
  // A request not yet sent ends here at once, without OnFinished, and Prepare will refuse it. When
  // the exchange fails, expected holds the actual state, which the next test uses.
  if (m_state.compare_exchange_strong(expected, HTTPRequestStates::Aborted)) return;
  if (IsFinal(expected)) return;
  // Set before m_transfer is read, while Prepare stores m_transfer before it reads the flag.
  // Whichever comes first, one of the two sees the other and cancels.
  m_abortRequested.store(true);
  std::shared_ptr<detail::Transfer> transfer;
  {
    std::lock_guard lock(m_lock);
    transfer = m_transfer;
  }
  if (transfer) transfer->Cancel();
}

bool HttpRequest::Prepare() {
  HTTPRequestStates expected = HTTPRequestStates::Initial;
  // The exchange lets one caller win, so a request is started at most once even if two threads
  // send it.
  if (!m_state.compare_exchange_strong(expected, HTTPRequestStates::Queued)) return false;

  auto transfer = std::make_shared<detail::Transfer>();
  CURL* e = transfer->easy();
  if (e != nullptr) {
    std::string url = m_url;
    const bool bodyless = m_method == HTTPMethods::Get || m_method == HTTPMethods::Head;
    if (bodyless) {
      FormFields query;
      for (const auto& field : m_fields) {
        if (field.binary) {
          Log::Warning("HttpRequest: the file part \"" + field.name + "\" of " + m_url +
                       " was not sent; a GET or HEAD request has no body, use POST for files");
        } else {
          query.emplace_back(field.name, field.value);
        }
      }
      // A field q of "a b" turns "/list?page=2" into "/list?page=2&q=a%20b".
      url = AppendQuery(std::move(url), EncodeFormFields(query));
      if (m_method == HTTPMethods::Head) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
      } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
      }
    } else {
      // One file or one overlong text value turns the whole form into multipart. The length is in
      // UTF-16 units, not bytes.
      const bool multipart = std::any_of(m_fields.begin(), m_fields.end(), [](const Field& f) {
        return f.binary || TextLength(f.value) > kMaxUrlEncodedFieldLength;
      });
      if (multipart) {
        detail::CurlMime mime(curl_mime_init(e));
        for (const auto& field : m_fields) {
          curl_mimepart* part = curl_mime_addpart(mime.get());
          curl_mime_name(part, field.name.c_str());
          // The explicit size keeps zero bytes inside binary data.
          curl_mime_data(part, field.value.data(), field.value.size());
          if (field.binary) {
            curl_mime_filename(part, field.fileName.c_str());
            curl_mime_type(part, field.mimeType.c_str());
          }
        }
        // curl reads the form while sending, so the transfer must own it; it would otherwise be
        // freed at the end of this block.
        transfer->SetMime(std::move(mime));
      } else if (!m_fields.empty() || m_method == HTTPMethods::Post) {
        // A POST without fields still gets an empty form body; the other body methods then send
        // none.
        FormFields form;
        for (const auto& field : m_fields) form.emplace_back(field.name, field.value);
        transfer->SetBody(EncodeFormFields(form));
        const bool typed = std::any_of(m_headers.begin(), m_headers.end(),
                                       [](const auto& h) { return EqualsNoCase(h.first, "Content-Type"); });
        // Added when the caller set no type of its own. Multipart skips this, as its type must
        // carry the boundary curl creates.
        if (!typed) m_headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
      }
      // This changes just the method word of the request; the body set up above stays.
      if (m_method != HTTPMethods::Post) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, MethodName(m_method));
    }
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    if (m_connectTimeout > 0) {
      // To curl 0 means its default limit, not an instant one. 0.0004 s would truncate to 0 ms, so
      // it becomes 1.
      curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, static_cast<long>(m_connectTimeout * 1000.0)));
    }
    // Here 0 would mean no limit at all, hence the same minimum of 1 ms.
    if (m_timeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(m_timeout * 1000.0)));

    detail::CurlSlist headers;
    // A caller's own Expect header is kept. Otherwise "Expect:" with nothing after the colon makes
    // curl leave that header out.
    bool expectSet = false;
    for (const auto& [name, value] : m_headers) {
      expectSet = expectSet || EqualsNoCase(name, "Expect");
      if (!detail::AppendRequestHeader(headers, name, value)) {
        Log::Warning("HttpRequest: header \"" + name + "\" of " + m_url +
                     " was not sent; header names and values must be single lines");
      }
    }
    // No "Expect: 100-continue" round trip before a larger body.
    if (!expectSet) headers.Append("Expect:");
    transfer->SetHeaders(std::move(headers));
  }
  {
    std::lock_guard lock(m_lock);
    m_transfer = transfer;
  }
  // An Abort that came in while the transfer was being built found no transfer to cancel.
  if (m_abortRequested.load()) transfer->Cancel();
  // Started even when just cancelled: Poll looks at the abort flag before the transfer's end and
  // reports Aborted.
  transfer->Start();
  return true;
}

// The bytes lie in m_fragment, which is cleared right after the call, so a callback that wants to
// keep them must copy.
void HttpRequest::DeliverFragment(const std::uint8_t* bytes, std::size_t length) {
  Guarded("OnStreamingData", m_url, [&] { OnStreamingData(*this, *m_response, bytes, length); });
}

void HttpRequest::DeliverBody(const std::uint8_t* bytes, std::size_t length) {
  // Without a streaming callback the body collects in the response; with one, m_data gets nothing
  // from here.
  if (!OnStreamingData) {
    m_response->m_data.insert(m_response->m_data.end(), bytes, bytes + length);
    return;
  }
  m_response->m_streamed = true;
  // Whole fragments only; the rest waits for more bytes or for the end.
  std::size_t offset = 0;
  // A callback may abort, so the flag is read again before each fragment.
  while (offset < length && !m_abortRequested.load()) {
    // With a fragment size of 4 and 3 bytes held, 6 new bytes are taken as 1, 4 and 1: two
    // fragments go out and one byte waits. The loop relies on a fragment size of at least 1 to
    // advance.
    const std::size_t take = std::min(length - offset, m_fragmentSize - m_fragment.size());
    m_fragment.insert(m_fragment.end(), bytes + offset, bytes + offset + take);
    offset += take;
    if (m_fragment.size() == m_fragmentSize) {
      DeliverFragment(m_fragment.data(), m_fragment.size());
      m_fragment.clear();
    }
  }
}

void HttpRequest::Deliver(HTTPRequestStates state) {
  // Stored before the callback, so IsDone is already true inside OnFinished.
  m_state.store(state);
  {
    std::lock_guard lock(m_lock);
    m_transfer.reset();
  }
  // The response pointer is null when the transfer ended before any response head arrived.
  if (OnFinished) Guarded("OnFinished", m_url, [&] { OnFinished(*this, m_response.get()); });
}

// Returns true once the request is final and can leave the registry. One update may carry head,
// body and end together, so they are handled in that order.
bool HttpRequest::Poll() {
  if (IsDone()) return true;
  std::shared_ptr<detail::Transfer> transfer;
  {
    std::lock_guard lock(m_lock);
    transfer = m_transfer;
  }
  if (!transfer) return false;
  // Callbacks may drop the caller's last reference.
  std::shared_ptr<HttpRequest> self = shared_from_this();
  detail::TransferUpdate update = transfer->Take();
  if (update.started && m_state.load() == HTTPRequestStates::Queued) m_state.store(HTTPRequestStates::Processing);
  if (update.head) {
    m_response = std::make_unique<HttpResponse>();
    m_response->m_statusCode = static_cast<int>(update.head->status);
    m_response->m_message = ReasonPhrase(update.head->statusLine);
    m_response->m_headers = std::move(update.head->headers);
    // Kept in a member because the head comes with one update while later progress reports still
    // need the total.
    m_downloadTotal = update.head->contentLength;
  }
  if (!update.bytes.empty() && m_response && !m_abortRequested.load()) {
    DeliverBody(update.bytes.data(), update.bytes.size());
  }
  // Reported when the count has changed, not on every poll. The flag is checked again since the
  // streaming callback may have aborted.
  if (!m_abortRequested.load() && OnDownloadProgress && update.downloaded != m_reportedDownloaded) {
    m_reportedDownloaded = update.downloaded;
    Guarded("OnDownloadProgress", m_url,
            [&] { OnDownloadProgress(*this, static_cast<std::int64_t>(update.downloaded), m_downloadTotal); });
  }
  if (!m_abortRequested.load() && OnUploadProgress && update.uploaded != m_reportedUploaded) {
    m_reportedUploaded = update.uploaded;
    Guarded("OnUploadProgress", m_url,
            [&] { OnUploadProgress(*this, static_cast<std::int64_t>(update.uploaded), update.uploadTotal); });
  }
  // Tested before the transfer's end, so an abort wins even over an answer that completed in the
  // same update.
  if (m_abortRequested.load()) {
    m_error = "Request aborted";
    Deliver(HTTPRequestStates::Aborted);
    return true;
  }
  if (update.end == detail::TransferEnd::Running) return false;
  // What arrived before the end is delivered whatever the end: the tail of a stream too.
  if (!m_fragment.empty()) {
    // A 10-byte body with fragments of 4 arrives as 4, 4 and then these last 2.
    DeliverFragment(m_fragment.data(), m_fragment.size());
    m_fragment.clear();
    // The callback for the tail may itself have aborted.
    if (m_abortRequested.load()) {
      m_error = "Request aborted";
      Deliver(HTTPRequestStates::Aborted);
      return true;
    }
  }
  m_error = update.error;
  // The HTTP status code plays no part in this choice; callers read it from the response.
  switch (update.end) {
    case detail::TransferEnd::Completed:
      Deliver(HTTPRequestStates::Finished);
      break;
    case detail::TransferEnd::Failed:
      Deliver(HTTPRequestStates::Error);
      break;
    case detail::TransferEnd::ConnectTimedOut:
      Deliver(HTTPRequestStates::ConnectionTimedOut);
      break;
    case detail::TransferEnd::TimedOut:
      Deliver(HTTPRequestStates::TimedOut);
      break;
    case detail::TransferEnd::Cancelled:
      Deliver(HTTPRequestStates::Aborted);
      break;
    // Already returned above; listed to keep the switch complete.
    case detail::TransferEnd::Running:
      break;
  }
  return true;
}

// Ends the request without OnFinished, unlike an Abort after sending. The flag goes up first so
// that a poll under way makes no further callbacks once it next checks.
void HttpRequest::Drop() {
  m_abortRequested.store(true);
  std::shared_ptr<detail::Transfer> transfer;
  {
    std::lock_guard lock(m_lock);
    transfer.swap(m_transfer);
  }
  if (transfer) transfer->Cancel();
  m_state.store(HTTPRequestStates::Aborted);
}

void HttpClient::Send(std::shared_ptr<HttpRequest> request) {
  if (!request) return;
  // Prepared before it is registered, so polling finds its transfer in place.
  if (!request->Prepare()) {
    Log::Warning("HttpClient::Send: " + request->url() +
                 " was already sent or aborted; create a new request to send again");
    return;
  }
  Registry& registry = Requests();
  std::lock_guard lock(registry.lock);
  registry.requests.push_back(std::move(request));
}

void HttpClient::PollAll() {
  Registry& registry = Requests();
  std::vector<std::shared_ptr<HttpRequest>> snapshot;
  {
    std::lock_guard lock(registry.lock);
    // Polling works on a copy with the lock released, because a callback may call Send, which
    // takes the same non-recursive mutex. A request sent that way is first polled in the next
    // pass.
    snapshot = registry.requests;
  }
  bool anyDone = false;
  // Poll stands left of the || so that it runs for each request, even after one is done.
  for (const auto& request : snapshot) anyDone = request->Poll() || anyDone;
  if (!anyDone) return;
  std::lock_guard lock(registry.lock);
  // Filters the current list instead of writing back the copy, which would lose requests added
  // during the callbacks.
  std::erase_if(registry.requests, [](const std::shared_ptr<HttpRequest>& r) { return r->IsDone(); });
}

void HttpClient::AbortAll() {
  Registry& registry = Requests();
  std::vector<std::shared_ptr<HttpRequest>> all;
  {
    std::lock_guard lock(registry.lock);
    // The registry is empty before any request is dropped. A PollAll pass still holding its copy
    // then sees them as done.
    all.swap(registry.requests);
  }
  for (const auto& request : all) request->Drop();
}

int HttpClient::ActiveCount() {
  Registry& registry = Requests();
  std::lock_guard lock(registry.lock);
  // Finished requests count until PollAll removes them, so inside OnFinished the request itself is
  // still included.
  return static_cast<int>(registry.requests.size());
}

}  // namespace engine
