/*
 * Carries the body of one attempt either to the shared archive writer or into a memory buffer,
 * then hands the outcome to the request. ReceiveHead must come first, since it decides whether the
 * bytes are kept at all. The request is held weakly, so an attempt that outlives it simply finds
 * nobody to report to.
 */
#include "download/http_download_handler.h"

#include <algorithm>

#include "download/http_request.h"

namespace VuRaRu::Download {

HttpDownloadHandler::HttpDownloadHandler(std::weak_ptr<HttpRequest> request, std::size_t rangeLength,
                                         std::shared_ptr<ArchiveStreamWriter> writer, unsigned attempt)
    : m_request(std::move(request)), m_rangeLength(rangeLength), m_writer(std::move(writer)), m_attempt(attempt) {}

void HttpDownloadHandler::ReceiveHead(long responseCode, std::int64_t contentLength) {
  m_keepBody = responseCode == 200 || responseCode == 206;
  if (m_writer || !m_keepBody || m_rangeLength == 0 || contentLength <= 0) return;
  // The smaller length wins: 5000 announced for a range of 1000 bytes reserves 1000.
  m_buffer.ExpectLength(static_cast<std::size_t>(std::min<std::uint64_t>(contentLength, m_rangeLength)));
}

bool HttpDownloadHandler::ReceiveData(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr || length == 0) return true;
  if (m_keepBody) {
    if (m_writer) {
      // Returns before anything is counted, so a piece that is offered again is not added twice.
      if (!m_writer->Offer(data, length)) return false;  // offered again once the writer caught up
    } else {
      m_buffer.Write(data, 0, length);
    }
    m_bodyBytes += static_cast<std::int64_t>(length);
  }
  if (auto request = m_request.lock()) request->OnReceiveDataProc(static_cast<std::int64_t>(length));
  return true;
}

void HttpDownloadHandler::Complete(engine::WebRequestResult result, long responseCode, const std::string& error) {
  if (!m_writer) {
    // Must precede Report: Data stays null until WriteEnd.
    m_buffer.WriteEnd();
    Report(result, responseCode, error);
    return;
  }
  // The end is judged once the last piece is hashed and written.
  m_writer->Finish(
      [self = shared_from_this(), result, responseCode, error] { self->Report(result, responseCode, error); });
}

void HttpDownloadHandler::Report(engine::WebRequestResult result, long responseCode, const std::string& error) {
  auto request = m_request.lock();
  // A streamed body is passed as null with the streamed flag set, so the request judges it by its
  // byte count.
  const bool reported =
      request && request->OnEnded(m_attempt, {result, responseCode, error, m_bodyBytes,
                                              m_writer ? nullptr : m_buffer.Data(), m_writer != nullptr});
  // Nobody judges a stopped attempt: its files go now.
  if (!reported && m_writer) m_writer->Discard();
}

}  // namespace VuRaRu::Download
