#include "download/http_request.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

#include "engine/runtime/time.h"

namespace VuRaRu::Download {

namespace {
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
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d_%u", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis), ++counter);
  return text;
}

void HttpRequest::Start(bool isRetry) {
  Dispose();
  try {
    std::string url = m_url;
    if (isRetry) url += "?" + RetryMark();
    auto request = engine::WebRequest::Get(url);
    auto self = std::static_pointer_cast<HttpRequest>(weak_from_this().lock());
    const std::size_t rangeLength =
        m_endPos != 0 && m_endPos >= m_startPos ? static_cast<std::size_t>(m_endPos) - m_startPos + 1 : 0;
    m_handler = std::make_shared<HttpDownloadHandler>(self, rangeLength);
    request->SetDownloadHandler(m_handler);
    if (m_endPos != 0) request->SetRequestHeader("Range", RangeHeader());
    request->SetTimeout(Timeout());
    request->Send();
    m_webRequest = std::move(request);
    m_sendTime = static_cast<float>(engine::Time::time());
  } catch (const std::exception& e) {
    OnFailedProc(std::string("create web request failed. ") + e.what());
    Dispose();
  }
}

void HttpRequest::Fail(const std::string& reason) { OnFailedProc(reason); }

void HttpRequest::Update() {
  if (!m_webRequest) return;
  const engine::WebRequest& request = *m_webRequest;
  const std::string code = std::to_string(request.responseCode());
  if (request.isNetworkError() || request.result() == engine::WebRequestResult::DataProcessingError) {
    // A body the handler gave up on is as incomplete as a broken connection.
    Fail("web request error: " + code);
  } else if (request.isHttpError()) {
    Fail("web request httperror error: " + code + request.error());
  } else if (!request.IsDone()) {
    return;
  } else if (request.responseCode() != 200 && request.responseCode() != 206) {
    Fail("response code " + code);
  } else if (request.responseCode() == 206 && m_endPos == 0) {
    Fail("response code " + code);
  } else {
    ByteArray body = m_handler ? m_handler->GetData() : nullptr;
    if (!body) {
      Fail("buff is null");
    } else {
      OnSuccessProc(body);
    }
  }
  Dispose();
}

void HttpRequest::Dispose() {
  if (m_webRequest) m_webRequest->Dispose();
  m_webRequest.reset();
  m_handler.reset();
}

}  // namespace VuRaRu::Download
