/*
 * Runs one GET attempt at a time and turns its end into a success or failure call, or into silence
 * when the attempt was given up. Start hands the stream handler an attempt number and sends the
 * request; OnEnded comes back with that number, sorts the result and calls OnSuccessProc or
 * OnFailedProc. m_lock guards the writer, the current stream and m_attempt, and both outcome calls
 * are made outside it. Start, Stop and Dispose all pass through DisposeLocked, which makes earlier
 * numbers stale.
 */
#include "download/http_request.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

#include "core/app_const.h"
#include "engine/runtime/time.h"
#include "engine/threading/thread_pool.h"

namespace VuRaRu::Download {

namespace {
// Compared with end minus start, one less than the byte count: 0-2097152 asks for 2097153 bytes
// and still gets the plain time-out.
constexpr std::int64_t kLargeRange = 2097152;
}

HttpRequest::~HttpRequest() { Dispose(); }

int HttpRequest::Timeout() const {
  // 64-bit difference: a range beyond 2 GiB must not wrap to a short time-out.
  if (m_endPos != 0 && static_cast<std::int64_t>(m_endPos) - static_cast<std::int64_t>(m_startPos) > kLargeRange)
    return TIMEOUT * 4;
  return TIMEOUT;
}

std::string HttpRequest::RangeHeader() const {
  // An end of 0 means no range was asked for. Both ends are inclusive, so 0-99 asks for 100 bytes.
  if (m_endPos == 0) return {};
  return "bytes=" + std::to_string(m_startPos) + "-" + std::to_string(m_endPos);
}

std::string HttpRequest::RetryMark() {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  // The counter keeps two marks made within the same millisecond apart.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d_%u", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis), ++counter);
  return text;
}

void HttpRequest::SetBodyWriter(std::shared_ptr<ArchiveStreamWriter> writer) {
  std::lock_guard lock(m_lock);
  m_writer = std::move(writer);
}

std::shared_ptr<engine::StreamRequest> HttpRequest::webRequest() const {
  std::lock_guard lock(m_lock);
  return m_webRequest;
}

void HttpRequest::Start(bool isRetry) {
  std::lock_guard lock(m_lock);
  DisposeLocked();
  // Read after DisposeLocked has raised the number; read earlier, it would be stale and this
  // attempt's end would be dropped.
  const unsigned attempt = m_attempt;
  try {
    std::string url = m_url;
    // A fresh query makes the URL new to caches keyed by it, so a retry is not answered with the
    // stored body that failed.
    if (isRetry) url += "?" + RetryMark();
    auto request = engine::StreamRequest::Get(url);
    auto self = std::static_pointer_cast<HttpRequest>(weak_from_this().lock());
    // Widened before the subtraction so that adding 1 cannot wrap. 100-199 gives 100; a reversed
    // range gives 0, like no range.
    const std::size_t rangeLength =
        m_endPos != 0 && m_endPos >= m_startPos ? static_cast<std::size_t>(m_endPos) - m_startPos + 1 : 0;
    auto handler = std::make_shared<HttpDownloadHandler>(self, rangeLength, m_writer, attempt);
    if (m_writer) {
      // Weak, because the handler already holds the writer: a strong pointer back to the stream
      // would close an ownership cycle.
      std::weak_ptr<engine::StreamRequest> weak = request;
      m_writer->SetResume([weak] {
        if (auto stream = weak.lock()) stream->Resume();
      });
    }
    request->SetHandler(std::move(handler));
    if (m_endPos != 0) request->SetRequestHeader("Range", RangeHeader());
    request->SetTimeout(Timeout());
    request->SetStallTimeout(ZvFramework::AppConst::DownloadStallSeconds);
    // Stored before Send, so whoever takes the lock next finds a stream to abort.
    m_webRequest = request;
    request->Send();
    m_sendTime = static_cast<float>(engine::Time::time());
  } catch (const std::exception& e) {
    m_webRequest.reset();
    // Reported from a worker, like every other end: the caller may hold a lock its listeners need.
    std::string reason = std::string("create web request failed. ") + e.what();
    auto self = std::static_pointer_cast<HttpRequest>(weak_from_this().lock());
    if (self) {
      engine::ThreadPool::Instance().Queue([self, attempt, reason] {
        {
          std::lock_guard guard(self->m_lock);
          // A Stop or new Start between queueing and running has changed the number, which cancels
          // this report.
          if (attempt != self->m_attempt) return;
          ++self->m_attempt;
        }
        self->OnFailedProc(reason);
      });
    }
  }
}

bool HttpRequest::OnEnded(unsigned attempt, const Ending& ending) {
  {
    std::lock_guard lock(m_lock);
    // A stopped, disposed or restarted attempt reports nothing.
    if (attempt != m_attempt) return false;
    // Uses up the number as well, so a second end of the same attempt is refused above.
    DisposeLocked();
  }
  using engine::WebRequestResult;
  const long codeValue = ending.responseCode;
  const std::string code = std::to_string(codeValue);
  if (ending.result == WebRequestResult::ConnectionError || ending.result == WebRequestResult::Aborted ||
      ending.result == WebRequestResult::DataProcessingError) {
    // A request that stalled says so; other errors keep their plain text.
    const bool stalled = ending.error.rfind("no byte arrived", 0) == 0;
    OnFailedProc("web request error: " + code + (stalled ? " (" + ending.error + ")" : std::string()));
  } else if (ending.result == WebRequestResult::ProtocolError) {
    OnFailedProc("web request httperror error: " + code + ending.error);
  } else if (codeValue != 200 && codeValue != 206) {
    OnFailedProc("response code " + code);
  } else if (codeValue == 206 && m_endPos == 0) {
    // A partial body is no answer to a request for the whole file.
    OnFailedProc("response code " + code);
  } else if (ending.bodyBytes == 0 || (!ending.streamed && !ending.body)) {
    // A streamed body is never in memory, so only its byte count can show that it was empty.
    OnFailedProc("buff is null");
  } else {
    // Taken as an answer like any other: the digests judge it. The unit names the cause.
    m_ignoredRange = codeValue == 200 && m_endPos != 0;
    OnSuccessProc(ending.body);
  }
  return true;
}

void HttpRequest::Stop() { Dispose(); }

void HttpRequest::Dispose() {
  std::lock_guard lock(m_lock);
  DisposeLocked();
}

void HttpRequest::DisposeLocked() {
  // Whatever this attempt still reports is dropped from here on.
  ++m_attempt;
  if (m_webRequest) m_webRequest->Abort();
  m_webRequest.reset();
}

}  // namespace VuRaRu::Download
