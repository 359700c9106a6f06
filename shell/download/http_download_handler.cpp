#include "download/http_download_handler.h"

#include <algorithm>

#include "download/http_request.h"

namespace VuRaRu::Download {

HttpDownloadHandler::HttpDownloadHandler(std::weak_ptr<HttpRequest> request, std::size_t rangeLength)
    : m_request(std::move(request)), m_rangeLength(rangeLength) {}

bool HttpDownloadHandler::ReceiveData(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr || length == 0) return true;
  m_buffer.Write(data, 0, length);
  if (auto request = m_request.lock()) request->OnReceiveDataProc(static_cast<std::int64_t>(length));
  return true;
}

void HttpDownloadHandler::ReceiveContentLength(std::uint64_t contentLength) {
  if (m_rangeLength == 0 || contentLength == 0) return;
  m_buffer.ExpectLength(static_cast<std::size_t>(std::min<std::uint64_t>(contentLength, m_rangeLength)));
}

void HttpDownloadHandler::CompleteContent() { m_buffer.WriteEnd(); }

}  // namespace VuRaRu::Download
